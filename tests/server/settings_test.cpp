// Where the server takes its settings from: flags first, then VARNHOLT_SERVER_* variables,
// then the defaults; and a certificate of the operator's own instead of the generated one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

#include "client.h"
#include "server/passwords.h"

namespace {

using servertest::Client;
using testsupport::LiveServer;

class Settings : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(Settings);

/// Sets a variable for the servers started while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name_); }

private:
    const char* name_;
};

TEST_P(Settings, FlagsBeatVariablesBeatDefaults) {
    ScopedVariable names("VARNHOLT_SERVER_NAMES", "FromVariable*B");
    ScopedVariable key("VARNHOLT_SERVER_SHARED_KEY", "Otherkey");
    ScopedVariable newbox("VARNHOLT_SERVER_NEWBOX", "no");
    LiveServer server(on(testsupport::withArgs({"--names", "FromFlag*C", "--beards", "3*2*1*"})));
    Client c(server);
    EXPECT_EQ(c.https("/game/Varnholt/models/names.php").body, "FromFlag*C");
    EXPECT_EQ(c.https("/games/Varnholt/shootout_plexa_newbox.php").body, "no");
    EXPECT_EQ(c.https("/games/Varnholt/models/slots.php").body, "1*2*3*2*1*3*2*1*2");
    EXPECT_EQ(c.https("/games/Varnholt/models/beard.php").body, "3*2*1*")
        << "a list may end in a star";
    // The test endpoint now checks hashes against the key from the variable only.
    const auto withDefault = server::md5Hex("Probe2Varnholtkey");
    const auto withVariable = server::md5Hex("Probe2Otherkey");
    EXPECT_EQ(c.http("/plexa_test/addscore.php?name=Probe&score=2&hash=" + withDefault).status,
              403);
    EXPECT_EQ(c.http("/plexa_test/addscore.php?name=Probe&score=2&hash=" + withVariable).body,
              "ok");
}

TEST_P(Settings, BadValuesStopTheStartWithAMessage) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--slots", "1*x*3"}, "--slots"},
        {{"--newbox", "maybe"}, "--newbox"},
        {{"--https-port", "70000"}, "--https-port"},
        {{"--database", "mysql://localhost/varnholt"}, "--database"},
        {{"--database-pool", "0"}, "--database-pool"},
        {{"--tls-cert", "/nonexistent.pem"}, "--tls-key"},
        {{"--tls-cert", "/nonexistent.pem", "--tls-key", "/nonexistent-key.pem"},
         "/nonexistent.pem"},
        {{"--bind", "999.1.1.1"}, "--bind 999.1.1.1 is not an IPv4 or IPv6 address"},
        {{"--bind", "192.0.2.1"}, "bind 192.0.2.1:0: "},  // not an address of this machine
    };
    for (const auto& [args, message] : cases) {
        try {
            LiveServer server(on(testsupport::withArgs(args)));
            ADD_FAILURE() << "started with " << args[0] << " " << args[1];
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST_P(Settings, APortInUseIsNamedWithItsAddress) {
    LiveServer first(on());
    try {
        LiveServer second(
            on(testsupport::withArgs({"--https-port", std::to_string(first.httpsPort())})));
        ADD_FAILURE() << "two servers on one port";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "varnholt-server: bind 127.0.0.1:" + std::to_string(first.httpsPort()) +
                      ": Address already in use\n"),
                  std::string::npos)
            << e.what();
    }
}

TEST(LocalServerScript, SaysAtOnceWhyItsServerStopped) {
    // Something else holds the port: a listener that never answers.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken, 4), 0);
    socklen_t size = sizeof addr;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &size);
    const auto port = std::to_string(ntohs(addr.sin_port));
    testsupport::TempDir dir;
    const auto err = dir.path() / "stderr";
    const auto command =
        "VARNHOLT_SERVER_DATA_DIR='" + (dir.path() / "data").string() +
        "' VARNHOLT_SERVER_HTTPS_PORT=" + port + " VARNHOLT_SERVER_HTTP_PORT=0 " +
        "VARNHOLT_SERVER_CONTENT_DIR='" + LiveServer::sharedContent(VARNHOLT_SERVER_BIN).string() +
        "' VARNHOLT_SERVER_BIN='" + VARNHOLT_SERVER_BIN + "' timeout 60 '" + VARNHOLT_SOURCE_DIR +
        "/scripts/local-server' >/dev/null 2>'" + err.string() + "'";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    ::close(taken);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    const auto said = testsupport::readFile(err);
    EXPECT_NE(said.find("stopped at once"), std::string::npos) << said;
    EXPECT_NE(said.find("bind 127.0.0.1:" + port + ": Address already in use"), std::string::npos)
        << said;
}

TEST_P(Settings, AGivenCertificateIsUsedInsteadOfAGeneratedOne) {
    LiveServer first(on());  // only to make a certificate and key
    const auto cert = first.dataDir() / "tls" / "cert.pem",
               key = first.dataDir() / "tls" / "key.pem";
    LiveServer server(
        on(testsupport::withArgs({"--tls-cert", cert.string(), "--tls-key", key.string()})));
    EXPECT_FALSE(std::filesystem::exists(server.dataDir() / "tls"));
    EXPECT_EQ(
        servertest::get(server.httpsUrl() + "/games/Varnholt/shootout_plexa_newbox.php", cert).body,
        "yes");
}

}  // namespace
