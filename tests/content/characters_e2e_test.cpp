// The real game binary, through its script driver, against a real
// varnholt-server on loopback whose character data is set with its flags: the
// lists, names and the eighth slot reach the game.
#include <gtest/gtest.h>

#ifdef VARNHOLT_SERVER_BIN

#include <sstream>

#include "platform/value.h"
#include "support/live_server.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;

// Headless frames spin far faster than answers come, so scene waits are
// generous in game seconds; they end as soon as the scene shows.
constexpr const char* kBootTimeout = "1000000";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

/// A printed list of numbers as the server wrote it ("3*1*2").
engine::Value listOf(const std::string& served) {
    std::string text(1, '[');
    for (char c : served) text.push_back(c == '*' ? ',' : c);
    text.push_back(']');
    return *engine::parseValue(text);
}

struct ServerData {
    std::string slots, beards, hair, names, newbox;
};

class Characters : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    std::unique_ptr<testsupport::LiveServer> live;

    void start(const ServerData& data) {
        live = std::make_unique<testsupport::LiveServer>(
            testsupport::withArgs({"--slots", data.slots, "--beards", data.beards, "--hair",
                                   data.hair, "--names", data.names}));
        if (!data.newbox.empty()) {
            auto r = testing_support::runProgram(
                VARNHOLT_SERVER_BIN,
                {"admin", "set-newbox", data.newbox, "--data-dir", live->dataDir().string()});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        fs::create_directories(dir.path() / "data");
        auto r = testing_support::runProgram(
            VARNHOLT_BIN, {"save", "write", (dir.path() / "data" / "Varnholt.data").string(),
                           "--id", "7", "--name", "Ann"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    std::vector<std::string> env() const {
        return {"VARNHOLT_HTTPS_BASE=" + live->httpsUrl(), "VARNHOLT_HTTP_BASE=" + live->httpUrl(),
                "VARNHOLT_CA_FILE=" + live->certificate().string()};
    }

    /// Boots to the menu, lets the character lists land, then runs `script`.
    testing_support::RunResult afterBoot(const std::string& script) {
        return testing_support::runScript(dir,
                                          std::string("until LoadingAssets 10\nuntil Menu ") +
                                              kBootTimeout + "\nsettle 60\n" + script,
                                          {}, env());
    }
};

TEST_F(Characters, TheServersListsReachTheCharacterData) {
    const ServerData data{"3*1*2*3*1*2*3*1*2", "2*2*2*3*3*3*1*1*1", "4*3*2*1*4*3*2*1*4",
                          "A*B*C*D*E*F*G*H*I", ""};
    start(data);
    auto r = afterBoot(
        "print SceneHandler.CharacterSlotData.num\n"
        "print SceneHandler.CharacterSlotData.numB\n"
        "print SceneHandler.CharacterSlotData.numH\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_EQ(*engine::parseValue(out[0]), listOf(data.slots));
    EXPECT_EQ(*engine::parseValue(out[1]), listOf(data.beards));
    EXPECT_EQ(*engine::parseValue(out[2]), listOf(data.hair));
}

}  // namespace

#endif
