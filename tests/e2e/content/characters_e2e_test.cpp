// The real game binary, through its script driver, against a real
// varnholt-server on loopback whose character data is set with its flags and
// its eighth-slot switch: the lists, names, portraits and switch reach the
// character choice and the level on the next start, and without servers the
// game keeps its own looks.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/value.h"
#include "platform/render/render.h"
#include "support/live_server.h"
#include "support/run_game.h"
#include "support/signed_in.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;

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
    std::string slots = "1*2*3*2*1*3*2*1*2";
    std::string beards = "1*2*3*1*2*3*1*2*3";
    std::string hair = "2*3*4*1*2*3*4*2*3";
    std::string names = "Aldo*Brynn*Cato*Dagny*Eskil*Freya*Gunnar*Hedda*Ivar";
    std::string newbox = "yes";
};

constexpr const char* kToChoice = R"(
    until Menu 300
    frames 2
    click CharactersButton
    until "Character Selection" 10
    settle 60
    frames 2
)";

class Characters : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    testing_support::TempDir serverData{"varnholt-characters-server"};
    std::unique_ptr<testsupport::LiveServer> live;

    /// (Re)starts the server on one data folder, so the account stays, and sets
    /// its switch with the admin command.
    void serve(const ServerData& data) {
        live.reset();
        testsupport::LiveServerOptions options = testsupport::inDataDir(serverData.path());
        options.args = {"--slots", data.slots, "--beards", data.beards,
                        "--hair",  data.hair,  "--names",  data.names};
        live = std::make_unique<testsupport::LiveServer>(std::move(options));
        auto r = testing_support::runProgram(
            VARNHOLT_SERVER_BIN,
            {"admin", "set-newbox", data.newbox, "--data-dir", serverData.path().string()});
        ASSERT_EQ(r.status, 0) << r.err;
        if (!signedIn) {
            testing_support::signInOnDevice(*live, dir.path() / "data" / "Varnholt.data");
            signedIn = true;
        }
    }
    bool signedIn = false;

    RunResult play(const std::string& script) {
        return testing_support::runScript(dir, script, {}, live->gameEnvironment());
    }
    /// Where a screenshot of that name goes, and what it shows.
    std::string shot(const std::string& name) const { return (dir.path() / name).string(); }
    std::shared_ptr<engine::Texture> picture(const std::string& name) const {
        return engine::Texture::decode(testsupport::readFile(shot(name)));
    }
};

TEST_F(Characters, TheServersListsReachTheCharacterData) {
    ServerData data;
    data.slots = "3*1*2*3*1*2*3*1*2";
    data.beards = "2*2*2*3*3*3*1*1*1";
    data.hair = "4*3*2*1*4*3*2*1*4";
    serve(data);
    auto r = play(R"(
        until Menu 300
        settle 60
        print SceneHandler.CharacterSlotData.num
        print SceneHandler.CharacterSlotData.numB
        print SceneHandler.CharacterSlotData.numH
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_EQ(*engine::parseValue(out[0]), listOf(data.slots));
    EXPECT_EQ(*engine::parseValue(out[1]), listOf(data.beards));
    EXPECT_EQ(*engine::parseValue(out[2]), listOf(data.hair));
}

TEST_F(Characters, TheChoiceAndTheLevelShowTheServersNamesAndItsEighthSlot) {
    ServerData data;
    data.names = "Sven*Olga*Tor*Ulla*Bjorn*Kari*Leif*Maja*Odin";
    serve(data);
    auto r = play(std::string(kToChoice) + R"(
        expect "Character Name 1".Text.text "Sven"
        expect "Character Name 8".Text.text "Maja"
        expect "Character Name 9".Text.text "Odin"
        expect-shown Char8Button
        expect-shown "Eighth Slot Background"
        click Char3Button
        frames 2
        expect-shown "Character 3"
        click PlayButton
        until City 10
        settle 60
        frames 3
        expect-shown "Character 3"
        expect-hidden "Character 1"
        expect "Character Name 3".Text.text "Tor"
        expect SceneRemover.SceneRemover.currentName "Character Name 3"
        expect "Banner 1".BannerHandler.banNum 1
        expect "Banner 4".BannerHandler.banNum 4
    )");
    ASSERT_EQ(r.status, 0) << r.err;

    // The next start follows the server: fewer names and no eighth slot.
    data.names = "Sven*Olga";
    data.newbox = "no";
    serve(data);
    r = play(std::string(kToChoice) + R"(
        expect "Character Name 2".Text.text "Olga"
        expect "Character Name 3".Text.text "Cato"
        expect-hidden Char8Button
        expect-hidden "Eighth Slot Background"
        expect-log "Yoino"
    )");
    ASSERT_EQ(r.status, 0) << r.err;
}

TEST_F(Characters, TheFiguresChangeWithTheServersLists) {
    serve({});
    auto first = play(std::string(kToChoice) + "screenshot " + shot("first.png") + "\n");
    ASSERT_EQ(first.status, 0) << first.err;

    ServerData other;
    other.slots = "3*3*3*3*3*3*3*3*3";
    other.beards = "3*3*3*3*3*3*3*3*3";
    other.hair = "1*1*1*1*1*1*1*1*1";
    serve(other);
    auto second = play(std::string(kToChoice) + R"(
        print "Character 1".CharacterSizeHandler.l
    )" + "screenshot " +
                       shot("second.png") + "\n");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(*engine::parseValue(lines(second.out).at(0)), listOf(other.slots));

    auto a = picture("first.png"), b = picture("second.png");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width(), b->width());
    // Player one's figure stands on the left; the choice on the right is the same.
    auto differing = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < a->height(); ++y)
            for (int x = x0; x < x1; ++x) n += a->pixel(x, y) != b->pixel(x, y);
        return n;
    };
    const int w = a->width();
    EXPECT_GT(differing(0, w * 2 / 5), 2000) << "the figure shows the other build, beard and hair";
    EXPECT_EQ(differing(w * 3 / 5, w), 0);
}

TEST(CharactersOffline, WithoutServersTheGameKeepsItsOwnLooks) {
    testing_support::TempDir dir;
    auto r = testing_support::playOffline(dir, R"(
        click CharactersButton
        until "Character Selection" 10
        settle
        frames 2
        expect SceneHandler.ServerCommand.connectionStatus true
        expect SceneHandler.CharacterSlotData.num []
        expect "Character Name 1".Text.text "Aldo"
        expect-hidden Char8Button
        print SceneHandler.ServerCommand.chat1
        print SceneHandler.ServerCommand.Hai1
        click PlayButton
        until City 10
        frames 3
        expect "Banner 1".BannerHandler.slotNumber 0
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    // The skin and hair are the game's own: the built-in ones, or the fallback
    // once the download pass (still running without servers) has reached them.
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    const std::pair<std::string, std::string> printed[] = {{"chat1", out[0]}, {"Hai1", out[1]}};
    for (const auto& [own, shown] : printed)
        EXPECT_TRUE(shown == "\"builtin:" + own + "\"" || shown == "\"builtin:defaultTex\"")
            << shown;
}

}  // namespace
