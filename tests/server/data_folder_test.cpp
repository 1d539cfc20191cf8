// The data folder holds e-mail addresses, password hashes, reset codes and the TLS key: what
// the server keeps there is for its own user alone, whatever the umask it was started with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "client.h"

namespace {

using servertest::Client;
using testsupport::LiveServer;

class DataFolder : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(DataFolder);

unsigned modeOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST_P(DataFolder, IsTheOwnersAloneWhateverTheUmask) {
    testsupport::TempDir dir;
    const auto data = dir.path() / "data";
    // What an older server left behind under umask 022.
    std::filesystem::create_directories(data / "outbox");
    for (const auto& file : {data / "access.log", data / "varnholt.db"}) {
        std::ofstream{file};
        ::chmod(file.c_str(), 0644);
    }
    ::chmod(data.c_str(), 0755);
    ::chmod((data / "outbox").c_str(), 0755);

    const mode_t umask = ::umask(022);
    LiveServer server(on(testsupport::inDataDir(data)));
    ::umask(umask);
    Client c(server);
    ASSERT_EQ(c.https("/register.php?name=m@e.com*Modes*secret1*Male*13-27*1*Varnholt").body, "ok");
    ASSERT_EQ(c.https("/games/Varnholt/forgotpass.php?name=m%40e.com").body, "sent");

    std::vector<std::pair<std::filesystem::path, unsigned>> expected{
        {data, 0700},         {data / "access.log", 0600},      {data / "outbox", 0700},
        {data / "tls", 0700}, {data / "tls" / "key.pem", 0600},
    };
    for (const auto& mail : std::filesystem::directory_iterator(data / "outbox")) {
        expected.emplace_back(mail.path(), 0600);
    }
    if (GetParam() == servertest::Backend::sqlite) {
        // While the server runs, the write-ahead log and its index exist beside the file.
        for (const char* file : {"varnholt.db", "varnholt.db-wal", "varnholt.db-shm"}) {
            expected.emplace_back(data / file, 0600);
        }
    }
    ASSERT_GT(expected.size(), 5u) << "a mail is in the outbox";
    for (const auto& [path, mode] : expected) {
        EXPECT_EQ(modeOf(path), mode) << path << " is " << std::oct << modeOf(path);
    }
}

TEST(ContentFolder, IsForOwnerAndGroupWhateverTheUmask) {
    // The README's step for a folder that several processes share, under the widest umask,
    // below a folder for everyone that exists already, as /tmp and /srv may be.
    testsupport::TempDir dir;
    ::chmod(dir.path().c_str(), 01777);
    const auto shared = dir.path() / "srv" / "varnholt";
    const auto [status, out] =
        servertest::shell("umask 000; '" + std::string(VARNHOLT_SERVER_BIN) +
                          "' generate-content --data-dir '" + shared.string() + "'");
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(modeOf(dir.path()), 01777u)
        << "a folder the server did not make is not its to narrow";
    EXPECT_EQ(modeOf(dir.path() / "srv"), 0750u);
    EXPECT_EQ(modeOf(shared), 0750u);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shared)) {
        EXPECT_EQ(modeOf(entry.path()), entry.is_directory() ? 0750u : 0640u)
            << entry.path() << " is " << std::oct << modeOf(entry.path());
        files += entry.is_regular_file();
    }
    EXPECT_GE(files, 75u);
    // A folder that is already narrower stays so: a server's own data folder is not widened.
    ::chmod(shared.c_str(), 0700);
    ASSERT_EQ(servertest::shell("umask 000; '" + std::string(VARNHOLT_SERVER_BIN) +
                                "' generate-content --data-dir '" + shared.string() + "'")
                  .first,
              0);
    EXPECT_EQ(modeOf(shared), 0700u);
}

}  // namespace
