// The leaderboard panel's table: fifteen labels follow the leaderboard
// component's lists every frame, stop at the first label a list is too short
// for, and show the best place on top.
#include "leaderboard/score_loader.h"

#include <gtest/gtest.h>

#include "scenes/scenes.h"

using namespace engine;
using namespace game;

namespace {

using Texts = std::vector<std::string>;  // s1..s5, name1..name5, character1..character5

// Puts the leaderboard component on a persistent SceneHandler and builds the table on a separate
// panel. The tests write the component's num and oName directly, run a frame and read the labels
// back, either through the loader's fields or through the cells' object names. No download takes
// part, so the lists can have any length a case needs.
struct PanelTest : ::testing::Test {
    World world;
    ScoreUploading* board = nullptr;
    GameObject* panel = nullptr;
    ScoreLoader* loader = nullptr;

    PanelTest() {
        world.log().setEcho(false);
        world.dontDestroyOnLoad(world.createObject("SceneHandler"));
        board = &world.find("SceneHandler")->addComponent<ScoreUploading>();
        panel = &world.createObject("leaderList");
        loader = &addLeaderboardTable(world, *panel, {400.0f, 240.0f});
    }
    Text& cell(const std::string& name) { return world.require(name).require<Text>(); }

    // The order here is the layout of every Texts value: 0 to 4 are scores, 5 to 9 players, 10 to
    // 14 characters. show() and shown() both index by it, so reordering the entries breaks the
    // expected tables.
    static std::vector<ScoreLoader::Label ScoreLoader::*> labels() {
        using SL = ScoreLoader;
        return {&SL::s1,         &SL::s2,         &SL::s3,         &SL::s4,
                &SL::s5,         &SL::name1,      &SL::name2,      &SL::name3,
                &SL::name4,      &SL::name5,      &SL::character1, &SL::character2,
                &SL::character3, &SL::character4, &SL::character5};
    }
    // Needs at least fifteen texts, since the indexing is unchecked.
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
// Players and characters alternate, so place k has its player at 2k and its character at 2k + 1:
// place 2 is "C" at index 4 and "z" at index 5.
const Texts kNames{"A", "x", "B", "y", "C", "z", "D", "w", "E", "v"};
// The same board regrouped by column: place 2 becomes "300" at index 2, "C" at 7 and "z" at 12.
const Texts kBoard{"100", "200", "300", "400", "500", "A", "B", "C",
                   "D",   "E",   "x",   "y",   "z",   "w", "v"};

TEST_F(PanelTest, EachFrameCopiesTheListsAsFarAsTheyReach) {
    struct Case {
        const char* what;
        std::vector<int> num;
        Texts oName;
        Texts shown;  // starting from "-" everywhere
    };
    // A "-" in an expected table marks a label the frame must not touch. Scores are filled first,
    // then players, then characters, and the first missing entry ends the whole pass. That is why
    // four scores leave even a complete name list unshown, while nine names lose only the last
    // character, which would be at index 9.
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
             // The second board is all "?", so a read past the first ten names would show up in
             // the result.
             twice.insert(twice.end(), 10, "?");
             return twice;
         }(),
         kBoard},
        {"nothing downloaded: the scene's texts stay", {}, {}, Texts(15, "-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset, the labels a short list leaves alone would still hold the previous
        // case's texts.
        show(Texts(15, "-"));  // as the scene builds them
        board->num = c.num;
        board->oName = c.oName;
        world.runFrame(1.0 / 30.0);
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(PanelTest, TheBestPlaceIsTheTopRowAndAHiddenPanelStandsStill) {
    board->num = kScores;
    board->oName = kNames;
    world.runFrame(1.0 / 30.0);
    // Cell names count ranks from the top while the lists run from the weakest place up, so "Board
    // Score 1" shows the last score and "Board Score 5" the first.
    EXPECT_EQ(cell("Board Score 1").text, "500");
    EXPECT_EQ(cell("Board Player 1").text, "E");
    EXPECT_EQ(cell("Board Character 1").text, "v");
    EXPECT_EQ(cell("Board Score 5").text, "100");
    EXPECT_EQ(cell("Board Player 5").text, "A");
    float above = 480.0f;
    for (int rank = 1; rank <= 5; ++rank) {
        SCOPED_TRACE(rank);
        const std::string n = std::to_string(rank);
        EXPECT_EQ(cell("Board Rank " + n).text, n + ".");
        // The row lies below the one before it, and its cells side by side on screen.
        const float y = cell("Board Score " + n).screenPosition().y;
        EXPECT_LT(y, above - 20.0f);
        above = y;
        float right = 0.0f;
        for (const char* column : {"Rank", "Player", "Character", "Score"}) {
            const Text& t = cell(std::string("Board ") + column + " " + n);
            EXPECT_EQ(t.screenPosition().y, y);
            // Takes x as the cell's centre: its left edge may touch the previous cell's right edge
            // but not overlap it. The first cell is held against 0.
            EXPECT_GE(t.screenPosition().x - t.size.x / 2, right) << column;
            right = t.screenPosition().x + t.size.x / 2;
        }
        EXPECT_LE(right, 800.0f);
    }

    panel->setActive(false);  // closed: the table is not filled
    board->num = {1, 2, 3, 4, 5};
    world.runFrame(1.0 / 30.0);
    // s5 is the label behind "Board Score 1". It keeps 500 while the panel is hidden, and a single
    // frame after reopening brings it to 5.
    EXPECT_EQ(loader->s5->text, "500");
    panel->setActive(true);
    world.runFrame(1.0 / 30.0);
    EXPECT_EQ(cell("Board Score 1").text, "5");
}

TEST_F(PanelTest, EmptiedListsLeaveTheOldBoardUntilTheNewOneArrives) {
    board->num = kScores;
    board->oName = kNames;
    world.runFrame(1.0 / 30.0);
    board->num.clear();  // the menu's retry empties both lists and fetches again
    board->oName.clear();
    world.runFrame(1.0 / 30.0);
    EXPECT_EQ(shown(), kBoard);
    // Only the scores arrive, so the new numbers stand beside the old players and characters until
    // the names follow.
    board->num = {1, 2, 3, 4, 5};
    world.runFrame(1.0 / 30.0);
    EXPECT_EQ(shown(),
              (Texts{"1", "2", "3", "4", "5", "A", "B", "C", "D", "E", "x", "y", "z", "w", "v"}));
}

}  // namespace
