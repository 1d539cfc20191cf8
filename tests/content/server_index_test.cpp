// Where the five servers are: compiled-in hosts, moved by flags and the
// environment, most specific first, with bad values refused whole.
#include "content/server_index.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace game;

namespace {

// The tests set several of these variables, and the fixture clears only what is listed here. A
// variable left out would carry over from one test, or from the calling shell, into the next.
const char* const kVariables[] = {"VARNHOLT_HTTPS_BASE",      "VARNHOLT_HTTP_BASE",
                                  "VARNHOLT_CA_FILE",         "VARNHOLT_CONTENT_HOST",
                                  "VARNHOLT_ACCOUNT_HOST",    "VARNHOLT_LEADERBOARD_HOST",
                                  "VARNHOLT_UPLOAD_LOG_HOST", "VARNHOLT_LOCAL_TEST_HOST"};

// The environment and the configured index both outlive a single test, so the fixture cleans up on
// both sides. The constructor removes whatever the shell had set. The destructor clears the
// variables before it configures with empty options, since the other order would read the test's
// own values back in.
struct ServerIndexTest : ::testing::Test {
    ServerIndexTest() {
        for (const char* name : kVariables) ::unsetenv(name);
    }
    ~ServerIndexTest() override {
        for (const char* name : kVariables) ::unsetenv(name);
        configureServerIndex({});
    }
    // Gives the bases in a fixed order: content, account, leaderboard, upload log, local test. The
    // expected lists below are compared by position and must keep that order.
    std::vector<std::string> bases() const {
        std::vector<std::string> out;
        for (auto role : {ServerRole::content, ServerRole::account, ServerRole::leaderboard,
                          ServerRole::uploadLog, ServerRole::localTest})
            out.push_back(serverBase(role));
        return out;
    }
};

TEST_F(ServerIndexTest, DefaultsToTheLocalServer) {
    ASSERT_EQ(configureServerIndex({}), "");
    // Content and account take the HTTPS base, the other three the plain HTTP one.
    EXPECT_EQ(bases(), (std::vector<std::string>{"https://127.0.0.1:8443", "https://127.0.0.1:8443",
                                                 "http://127.0.0.1:8080", "http://127.0.0.1:8080",
                                                 "http://127.0.0.1:8080"}));
    EXPECT_EQ(serverUrl(ServerRole::content, "/games/Varnholt/shootout.php"),
              "https://127.0.0.1:8443/games/Varnholt/shootout.php");
    EXPECT_EQ(httpOptions().caFile, "");
}

TEST_F(ServerIndexTest, FlagsBeatTheEnvironmentAndOneRoleBeatsItsScheme) {
    // Two readable files stand in for certificate files.
    const std::string envCa = std::string(VARNHOLT_SOURCE_DIR) + "/README.md";
    // The two paths must differ, or the caFile checks could not tell which source won.
    const std::string flagCa = std::string(VARNHOLT_SOURCE_DIR) + "/CMakeLists.txt";
    ::setenv("VARNHOLT_HTTPS_BASE", "https://127.0.0.2:9000", 1);
    ::setenv("VARNHOLT_HTTP_BASE", "http://127.0.0.2:9001/", 1);
    ::setenv("VARNHOLT_CA_FILE", envCa.c_str(), 1);
    ASSERT_EQ(configureServerIndex({}), "");
    // The HTTP base was set with a trailing slash and comes back without it, so a path that starts
    // with a slash can be appended directly.
    EXPECT_EQ(bases(), (std::vector<std::string>{"https://127.0.0.2:9000", "https://127.0.0.2:9000",
                                                 "http://127.0.0.2:9001", "http://127.0.0.2:9001",
                                                 "http://127.0.0.2:9001"}));
    EXPECT_EQ(httpOptions().caFile, envCa);

    ::setenv("VARNHOLT_ACCOUNT_HOST", "127.0.0.3:7443", 1);  // no scheme: the role's own
    ::setenv("VARNHOLT_LOCAL_TEST_HOST", "http://localhost:7080", 1);
    ASSERT_EQ(configureServerIndex({"https://127.0.0.4:1", "http://127.0.0.4:2", flagCa}), "");
    EXPECT_EQ(bases(), (std::vector<std::string>{"https://127.0.0.4:1", "https://127.0.0.3:7443",
                                                 "http://127.0.0.4:2", "http://127.0.0.4:2",
                                                 "http://localhost:7080"}));
    EXPECT_EQ(httpOptions().caFile, flagCa);
}

TEST_F(ServerIndexTest, BadBasesAreRefusedAndChangeNothing) {
    // This base differs from the default, so a refusal that fell back to the default would show up
    // as well as one that took the bad value.
    ASSERT_EQ(configureServerIndex({"https://127.0.0.9:9", "", ""}), "");
    // Each entry breaks one rule: no scheme, a foreign scheme, an empty host, a port outside 1 to
    // 65535 or not a number, a path, a query, a user part, and a bracketed address left open or
    // followed by text.
    for (const char* bad : {"127.0.0.1:8443", "ftp://127.0.0.1", "https://", "https://:80",
                            "https://h:0", "https://h:65536", "https://h:8x", "https://h/path",
                            "https://h?q=1", "https://u@h", "https://[::1", "https://[::1]x"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(checkBase(bad), "");
        EXPECT_NE(configureServerIndex({bad, "", ""}), "");
        EXPECT_EQ(serverBase(ServerRole::content), "https://127.0.0.9:9");
    }
    for (const char* good :
         {"https://h", "http://a-b.example.org:80", "https://[::1]:8443", "https://127.0.0.1"})
        EXPECT_EQ(checkBase(good), "") << good;
    // The message has to name the file, so that the user can see which setting was refused.
    EXPECT_NE(configureServerIndex({"", "", "/no/such/ca.pem"}).find("/no/such/ca.pem"),
              std::string::npos);
    ::setenv("VARNHOLT_LEADERBOARD_HOST", "http://h/x", 1);
    // With no flags given, the path in the variable's value is the cause, and the message names
    // the variable.
    EXPECT_NE(configureServerIndex({}).find("VARNHOLT_LEADERBOARD_HOST"), std::string::npos);
}

}  // namespace
