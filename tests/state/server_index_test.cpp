// Where the five servers are: compiled-in hosts, moved by flags and variables,
// most specific first, with bad values refused whole.
#include "state/server_index.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

// Each test starts from fresh settings and an empty variables map, which stands in for the process
// environment, so nothing set in the shell that runs the suite can change a result.
struct ServerIndexTest : ::testing::Test {
    engine::Settings settings;
    std::map<std::string, std::string> variables;

    // Resolves the server settings from `flags` and the map; the tests read an empty string as
    // success and other text as the error. The lookup reads `variables` at call time, so a test
    // may change the map between two calls.
    std::string resolve(std::map<std::string, std::string> flags = {}) {
        return settings.resolve(serverSettings(), flags, [this](std::string_view name) {
            auto it = variables.find(std::string(name));
            return it == variables.end() ? std::nullopt : std::optional(it->second);
        });
    }
    std::vector<std::string> bases() const {
        std::vector<std::string> out;
        // The expected lists below are compared by position, so this order is part of each test:
        // two https roles, then three http ones.
        for (auto role : {ServerRole::content, ServerRole::account, ServerRole::leaderboard,
                          ServerRole::uploadLog, ServerRole::localTest})
            out.push_back(serverBase(settings, role));
        return out;
    }
};

TEST_F(ServerIndexTest, DefaultsToTheLocalServer) {
    ASSERT_EQ(resolve(), "");
    EXPECT_EQ(bases(), (std::vector<std::string>{"https://127.0.0.1:8443", "https://127.0.0.1:8443",
                                                 "http://127.0.0.1:8080", "http://127.0.0.1:8080",
                                                 "http://127.0.0.1:8080"}));
    EXPECT_EQ(serverUrl(settings, ServerRole::content, "/games/Varnholt/shootout.php"),
              "https://127.0.0.1:8443/games/Varnholt/shootout.php");
    EXPECT_EQ(httpOptions(settings).caFile, "");
    EXPECT_EQ(serverBase(ServerRole::leaderboard), "http://127.0.0.1:8080") << "without a world";
}

TEST_F(ServerIndexTest, FlagsBeatVariablesAndOneRoleBeatsItsScheme) {
    // Two readable files stand in for certificate files.
    const std::string variableCa = std::string(VARNHOLT_SOURCE_DIR) + "/README.md";
    const std::string flagCa = std::string(VARNHOLT_SOURCE_DIR) + "/CMakeLists.txt";
    variables = {{"VARNHOLT_HTTPS_BASE", "https://127.0.0.2:9000"},
                 {"VARNHOLT_HTTP_BASE", "http://127.0.0.2:9001/"},
                 {"VARNHOLT_CA_FILE", variableCa}};
    ASSERT_EQ(resolve(), "");
    // The slash that ends VARNHOLT_HTTP_BASE is gone here, so serverUrl can append a path that
    // begins with one.
    EXPECT_EQ(bases(), (std::vector<std::string>{"https://127.0.0.2:9000", "https://127.0.0.2:9000",
                                                 "http://127.0.0.2:9001", "http://127.0.0.2:9001",
                                                 "http://127.0.0.2:9001"}));
    EXPECT_EQ(httpOptions(settings).caFile, variableCa);

    variables["VARNHOLT_ACCOUNT_HOST"] = "127.0.0.3:7443";  // no scheme: the role's own
    variables["VARNHOLT_LOCAL_TEST_HOST"] = "http://localhost:7080";
    ASSERT_EQ(resolve({{"https-base", "https://127.0.0.4:1"},
                       {"http-base", "http://127.0.0.4:2"},
                       {"ca-file", flagCa},
                       {"leaderboard-host", "127.0.0.5:3"}}),
              "");
    EXPECT_EQ(bases(), (std::vector<std::string>{"https://127.0.0.4:1", "https://127.0.0.3:7443",
                                                 "http://127.0.0.5:3", "http://127.0.0.4:2",
                                                 "http://localhost:7080"}));
    EXPECT_EQ(httpOptions(settings).caFile, flagCa);
}

TEST_F(ServerIndexTest, BadBasesAreRefusedAndChangeNothing) {
    // A base that differs from the compiled-in one shows that a refusal keeps the current value
    // instead of falling back to the default.
    ASSERT_EQ(settings.set(settings::httpsBase, "https://127.0.0.9:9"), "");
    // In turn: no scheme, a foreign scheme, no host (twice), ports outside 1 to 65535, a port with
    // a letter, a path, a query, a user name, an unclosed bracket and text after a closed one.
    for (const char* bad : {"127.0.0.1:8443", "ftp://127.0.0.1", "https://", "https://:80",
                            "https://h:0", "https://h:65536", "https://h:8x", "https://h/path",
                            "https://h?q=1", "https://u@h", "https://[::1", "https://[::1]x"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(checkBase(bad), "");
        EXPECT_NE(settings.set(settings::httpsBase, bad), "");
        EXPECT_NE(resolve({{"https-base", bad}}), "");
        EXPECT_EQ(serverBase(settings, ServerRole::content), "https://127.0.0.9:9");
    }
    for (const char* good :
         {"https://h", "http://a-b.example.org:80", "https://[::1]:8443", "https://127.0.0.1"})
        EXPECT_EQ(checkBase(good), "") << good;
    // The message must name the offending path, and for a variable the variable itself, so that a
    // user can tell which input to correct.
    EXPECT_NE(resolve({{"ca-file", "/no/such/ca.pem"}}).find("/no/such/ca.pem"), std::string::npos);
    variables["VARNHOLT_LEADERBOARD_HOST"] = "http://h/x";
    EXPECT_NE(resolve().find("VARNHOLT_LEADERBOARD_HOST"), std::string::npos);
    EXPECT_EQ(serverBase(settings, ServerRole::leaderboard), "http://127.0.0.1:8080");
}

}  // namespace
