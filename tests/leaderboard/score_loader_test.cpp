// The leaderboard panel's filling: fifteen labels follow the leaderboard
// component's lists every frame, and stop at the first label a list is too
// short for.
#include "leaderboard/score_loader.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game;

namespace {

using Texts = std::vector<std::string>;  // s1..s5, name1..name5, character1..character5

struct PanelTest : ::testing::Test {
    World world;
    ScoreUploading* board = nullptr;
    ScoreLoader* loader = nullptr;

    PanelTest() {
        world.log().setEcho(false);
        world.dontDestroyOnLoad(world.createObject("SceneHandler"));
        board = &world.find("SceneHandler")->addComponent<ScoreUploading>();
        loader = &world.createObject("Leaderboard").addComponent<ScoreLoader>();
        for (auto label : labels())
            (loader->*label) = &world.createObject("Label").addComponent<Text>();
        show(Texts(15, "-"));
    }

    static std::vector<ScoreLoader::Label ScoreLoader::*> labels() {
        using SL = ScoreLoader;
        return {&SL::s1,         &SL::s2,         &SL::s3,         &SL::s4,
                &SL::s5,         &SL::name1,      &SL::name2,      &SL::name3,
                &SL::name4,      &SL::name5,      &SL::character1, &SL::character2,
                &SL::character3, &SL::character4, &SL::character5};
    }
    void show(const Texts& texts) {
        for (std::size_t i = 0; i < 15; ++i) (loader->*labels()[i])->text = texts[i];
    }
    Texts shown() const {
        Texts out;
        for (auto label : labels()) out.push_back((loader->*label)->text);
        return out;
    }
};

const std::vector<int> kScores{100, 200, 300, 400, 500};
const Texts kNames{"A", "x", "B", "y", "C", "z", "D", "w", "E", "v"};
const Texts kBoard{"100", "200", "300", "400", "500", "A", "B", "C",
                   "D",   "E",   "x",   "y",   "z",   "w", "v"};

TEST_F(PanelTest, EachFrameCopiesTheListsAsFarAsTheyReach) {
    struct Case {
        const char* what;
        std::vector<int> num;
        Texts oName;
        Texts shown;  // starting from "-" everywhere
    };
    const Case cases[] = {
        {"a whole board: row 1 the fifth-best, row 5 the best", kScores, kNames, kBoard},
        {"four scores: the fifth score and every name keep their text",
         {100, 200, 300, 400},
         kNames,
         {"100", "200", "300", "400", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"nine names: the characters stop before the fifth",
         kScores,
         Texts(kNames.begin(), kNames.end() - 1),
         {"100", "200", "300", "400", "500", "A", "B", "C", "D", "E", "x", "y", "z", "w", "-"}},
        {"a list grown to two boards shows the first",
         {100, 200, 300, 400, 500, 1, 2, 3, 4, 5},
         [] {
             Texts twice = kNames;
             twice.insert(twice.end(), 10, "?");
             return twice;
         }(),
         kBoard},
        {"nothing downloaded: the scene's texts stay", {}, {}, Texts(15, "-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(Texts(15, "-"));
        board->num = c.num;
        board->oName = c.oName;
        world.runFrame(1.0 / 30.0);
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(PanelTest, EmptiedListsLeaveTheOldBoardUntilTheNewOneArrives) {
    board->num = kScores;
    board->oName = kNames;
    world.runFrame(1.0 / 30.0);
    board->num.clear();  // the menu's retry empties both lists and fetches again
    board->oName.clear();
    world.runFrame(1.0 / 30.0);
    EXPECT_EQ(shown(), kBoard);
    board->num = {1, 2, 3, 4, 5};
    world.runFrame(1.0 / 30.0);
    EXPECT_EQ(shown(),
              (Texts{"1", "2", "3", "4", "5", "A", "B", "C", "D", "E", "x", "y", "z", "w", "v"}));
}

}  // namespace
