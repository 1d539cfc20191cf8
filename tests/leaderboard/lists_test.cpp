// The three list downloads against a file server on loopback that answers with
// whatever the test wrote: how answers are split, parsed and appended, and what
// a short, partly bad or failed answer leaves behind.
#include <gtest/gtest.h>

#include "content/server_command.h"
#include "leaderboard/score_uploading.h"
#include "platform/net/http.h"
#include "support/http_server.h"

using namespace engine;
using namespace game;
using namespace http_fixture;

namespace {

struct ListsTest : ::testing::Test {
    TempDir dir;
    World world;
    Http* http = nullptr;
    std::unique_ptr<FileServer> server;
    ScoreUploading* board = nullptr;

    ListsTest() {
        world.log().setEcho(false);
        server = std::make_unique<FileServer>(dir.path());
        http = &world.installHttp();
        GameObject& persistent = world.createObject("SceneHandler");
        auto& store = persistent.addComponent<ServerCommand>();
        board = &persistent.addComponent<ScoreUploading>();
        for (const char* path : {"/0?", "/1?", "/2?", "/3?", "/4?", "/scores", "/names", "/full"})
            store.globalScore.push_back(server->base() + path);
    }

    void answer(const std::string& file, const std::string& body) {
        writeFile(dir.path() / file, body);
    }
    // Runs one download to its end.
    void run(Routine routine) {
        board->Component::startRoutine(routine);
        ASSERT_TRUE(runUntil(world, [&] { return routine.finished(); }));
    }
};

TEST_F(ListsTest, AnswersAreSplitOnStarsAndAppended) {
    answer("names", "A*x*B*y*C*z*D*w*E*v");
    run(board->GatherNames());
    EXPECT_EQ(board->oName,
              (std::vector<std::string>{"A", "x", "B", "y", "C", "z", "D", "w", "E", "v"}));
    EXPECT_EQ(board->data, "A*x*B*y*C*z*D*w*E*v");

    // A trailing separator leaves an empty last piece, where the reading stops.
    answer("scores", "10*20*30*40*50*");
    run(board->GatherScore());
    EXPECT_EQ(board->num, (std::vector<int>{10, 20, 30, 40, 50}));

    // A second download appends a second board behind the first.
    answer("scores", "-5*0*2147483647*7*8");
    run(board->GatherScore());
    EXPECT_EQ(board->num, (std::vector<int>{10, 20, 30, 40, 50, -5, 0, 2147483647, 7, 8}));

    // Names may be empty; the full data takes every piece as it comes.
    answer("names", "*x*B***C*z*D*w*E");
    answer("full", "a**b*");
    board->oName.clear();
    run(board->GatherNames());
    run(board->fullData());
    EXPECT_EQ(board->oName,
              (std::vector<std::string>{"", "x", "B", "", "", "C", "z", "D", "w", "E"}));
    EXPECT_EQ(board->dataBase, (std::vector<std::string>{"a", "", "b", ""}));
}

TEST_F(ListsTest, AnAnswerLongerThanABoardGivesItsFirstBoard) {
    struct Case {
        const char* what;
        bool scores;
        std::string body;
    };
    const Case cases[] = {
        {"six scores", true, "10*20*30*40*50*60"},
        {"five scores and a piece that is no number", true, "10*20*30*40*50*x"},
        {"eleven names (a trailing separator)", false, "A*x*B*y*C*z*D*w*E*v*"},
        {"twelve names", false, "A*x*B*y*C*z*D*w*E*v*F*u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->num.clear();
        board->oName.clear();
        answer(c.scores ? "scores" : "names", c.body);
        run(c.scores ? board->GatherScore() : board->GatherNames());
        if (c.scores)
            EXPECT_EQ(board->num, (std::vector<int>{10, 20, 30, 40, 50}));
        else
            EXPECT_EQ(board->oName,
                      (std::vector<std::string>{"A", "x", "B", "y", "C", "z", "D", "w", "E", "v"}));
    }
}

TEST_F(ListsTest, AnAnswerShortOfABoardLeavesTheListAsItWas) {
    struct Case {
        const char* what;
        bool scores;
        std::string body;
    };
    const Case cases[] = {
        {"a piece that is no number", true, "10*20*x*40*50"},
        {"a number beyond 32 bits", true, "10*20*30*40*2147483648"},
        {"four scores", true, "10*20*30*40"},
        {"nine names", false, "A*x*B*y*C*z*D*w*E"},
        {"an empty answer", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->num = {1, 2, 3, 4, 5};
        board->oName = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        answer(c.scores ? "scores" : "names", c.body);
        const std::size_t lines = world.log().lines().size();
        run(c.scores ? board->GatherScore() : board->GatherNames());
        EXPECT_EQ(board->num, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(board->oName.size(), 10u);
        EXPECT_EQ(world.log().lines().size(), lines + 1);
        EXPECT_TRUE(world.log().lines().back().starts_with("The leaderboard "));
        EXPECT_EQ(board->data, c.body);
    }
}

TEST_F(ListsTest, AFailedDownloadLogsALineAndKeepsWhateverBodyCame) {
    // Nothing is served at "/scores": the file server answers 404 with a page.
    run(board->GatherScore());
    EXPECT_TRUE(board->num.empty());
    EXPECT_FALSE(board->data.empty());
    EXPECT_TRUE(world.log().contains("The leaderboard scores could not be downloaded: "));

    // Without the store's score list there is no address to ask.
    board->ser.reset();
    run(board->GatherNames());
    EXPECT_TRUE(board->oName.empty());
    EXPECT_TRUE(world.log().contains("The leaderboard names could not be downloaded: "));
}

}  // namespace
