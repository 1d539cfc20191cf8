// The information page fetched from the account server when its scene is built.
#include "ui/information.h"

#include <gtest/gtest.h>

#include "content/server_command.h"
#include "platform/net/http.h"
#include "support/http_server.h"

using namespace game;

namespace {

// Member order matters: the server is given the folder's path and so comes after it, and on the
// way out the server and the world go before the folder does.
struct InfoPage : ::testing::Test {
    http_fixture::TempDir dir;
    engine::World world;
    engine::Http& http = world.installHttp();
    http_fixture::FileServer server{dir.path()};
    std::string path = "/games/Varnholt/info.php";

    InfoPage() {
        world.log().setEcho(false);
        auto& persistent = world.createObject("SceneHandler");
        // Keeps the object through the scene switch in open(), so that store() finds it before and
        // after.
        world.dontDestroyOnLoad(persistent);
        persistent.addComponent<ServerCommand>();
        world.registerScene("Information", [this](engine::World& w) {
            auto& text = w.createObject("InfoText").addComponent<engine::Text>();
            // A marker that tells a label left alone from one set to an empty body.
            text.text = "the scene's own text";
            auto& page = w.createObject("Information").addComponent<Information>();
            page.slotURL = server.base() + path + "?";
            page.information = &text;
        });
    }
    ServerCommand& store() { return world.find("SceneHandler")->require<ServerCommand>(); }
    Information& page() { return world.find("Information")->require<Information>(); }
    std::string shown() { return world.find("InfoText")->require<engine::Text>().text; }
    // Switching builds the scene anew, so each call gets a fresh page. After the last request
    // ends, one more frame lets the page act on the answer. If nothing was asked, the wait has
    // nothing to wait for.
    void open() {
        world.switchSceneNow("Information");
        ASSERT_TRUE(http_fixture::runUntil(world, [&] { return http.inFlight() == 0; }));
        world.runFrame(1.0 / 30.0);
    }
};

TEST_F(InfoPage, ShowsTheWholeBodyUnsplit) {
    for (const std::string& body :
         {std::string("Varnholt\n\nRun*aim*shoot. Good luck!"), std::string()}) {
        // The leading slash has to go: joining an absolute path to the folder would replace the
        // folder.
        http_fixture::writeFile(dir.path() / path.substr(1), body);
        open();
        EXPECT_EQ(shown(), body);
        EXPECT_EQ(page().data, body);
    }
}

TEST_F(InfoPage, AFailedRequestKeepsTheScenesTextAndTheErrorGoesToData) {
    open();  // no page on the server: it answers 404
    EXPECT_EQ(shown(), "the scene's own text");
    EXPECT_NE(page().data.find("404"), std::string::npos) << page().data;
}

// The page exists on the server, so only the flag can explain why no request is made. Despite its
// name, connectionStatus is true after a failure.
TEST_F(InfoPage, AfterAServerFailedNothingIsAsked) {
    http_fixture::writeFile(dir.path() / path.substr(1), "the page");
    store().connectionStatus = true;
    open();
    EXPECT_EQ(http.requestsMade(), 0);
    EXPECT_EQ(shown(), "the scene's own text");
    EXPECT_EQ(page().data, "");
}

}  // namespace
