// The leftover test clients against a real varnholt-server: `Test1` posts its
// object's name signed with the shared key, `test` writes and reads the places
// on the keys D and F.
#include "leaderboard/test_clients.h"

#include "board_fixture.h"

namespace {

using namespace board_test;
using game::MD5Test;

struct TestClients : LiveBoard {
    std::string display() { return get(live->httpUrl() + "/plexa_test/display.php"); }
};

TEST_F(TestClients, Test1PostsItsNameWithTheHashOfNameScoreAndKey) {
    EXPECT_EQ(MD5Test::Md5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The server takes the post only with the right hash of "Probe2" and the key.
    world.createObject("Probe").addComponent<game::Test1>();
    settle();
    EXPECT_EQ(display(), "Probe*2");
    EXPECT_FALSE(world.log().contains("There was an error posting the high score: "));

    // Signed with another key, the score is refused and the refusal logged.
    ASSERT_EQ(world.settings().set(game::settings::sharedKey, "Notthekey"), "");
    world.createObject("Stranger Probe").addComponent<game::Test1>();
    settle();
    EXPECT_EQ(display(), "Probe*2");
    EXPECT_TRUE(world.log().contains("There was an error posting the high score: HTTP/1.1 403"));
}

TEST_F(TestClients, KeysDAndFWriteTheTestEntryAndReadThePlacesBack) {
    serve(hundreds());
    auto& client = world.createObject("Leaderboard Test").addComponent<game::test>();
    world.input().setKey("D", true);
    world.input().setKey("F", true);
    world.runFrame(1.0 / 30.0);
    world.input().setKey("D", false);
    world.input().setKey("F", false);
    EXPECT_TRUE(world.log().contains("Done.1"));
    EXPECT_EQ(http->inFlight(), 2u);  // both in the same frame
    settle();
    const std::string written =
        live->httpUrl() + "/game/leaderboard/game_input5.php?name=TESTENTRY*QA*99999";
    EXPECT_TRUE(world.log().contains(written));
    EXPECT_EQ(served().back(), (Place{"TESTENTRY", "QA", 99999}));
    // The read may have been answered before or after the write.
    ASSERT_EQ(client.num.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(client.num.begin(), client.num.begin() + 3),
              (std::vector<std::string>{"P0", "C0", "100"}));

    // A second read appends its pieces; a failed one says so and appends nothing.
    world.input().setKey("F", true);
    world.runFrame(1.0 / 30.0);
    world.input().setKey("F", false);
    settle();
    EXPECT_EQ(client.num.size(), 30u);
    EXPECT_EQ(std::vector<std::string>(client.num.end() - 3, client.num.end()),
              (std::vector<std::string>{"TESTENTRY", "QA", "99999"}));

    pointAt("http://127.0.0.1:1");  // nothing listens there
    world.input().setKey("F", true);
    world.runFrame(1.0 / 30.0);
    settle();
    EXPECT_TRUE(world.log().contains("GGFGFFGFG"));
    EXPECT_EQ(client.num.size(), 30u);
}

}  // namespace
