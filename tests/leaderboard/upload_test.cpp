// The leaderboard component against a real varnholt-server: the board downloads
// through the gate, a new score is ranked and written with the shifting place
// writes, and the server's board afterwards is what the ranking promised.
#include "board_fixture.h"

namespace {

using namespace board_test;
using Lines = std::vector<std::string>;

const Place kAnn{"Ann", "Kai", 0};

Place ann(int score) { return {kAnn.player, kAnn.character, score}; }

TEST_F(LiveBoard, ANewScoreTakesItsPlaceAndShiftsTheWeakerOnesDown) {
    struct Case {
        int score;
        Lines log;
        Board after;
        long requests;  // one per rewritten place
    };
    const Board start = hundreds();
    const Place p1 = start[1], p2 = start[2], p3 = start[3], p4 = start[4];
    const Case cases[] = {
        {350, {"Greater than 2", "Finish."}, {p1, p2, ann(350), p3, p4}, 3},
        {600, {"????????????", "Greater than 4", "Finish."}, {p1, p2, p3, p4, ann(600)}, 5},
        {150, {"Finish."}, {ann(150), p1, p2, p3, p4}, 1},
        {100, {"Finish."}, start, 0},  // a tie with the fifth is not enough
        {99, {"Finish."}, start, 0},
        {500, {"Greater than 3", "Finish."}, {p1, p2, p3, ann(500), p4}, 4},  // under the tie
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        serve(start);
        board->num.clear();
        board->oName.clear();
        download();
        ASSERT_EQ(held(), start);
        const std::size_t mark = world.log().lines().size();
        const long requestsBefore = http->requestsMade();

        upload(ann(c.score));
        settle();

        EXPECT_EQ(boardLines(mark), c.log);
        EXPECT_EQ(http->requestsMade() - requestsBefore, c.requests);
        EXPECT_EQ(served(), c.after);
        // The device's copy is the board as written, for the next ranking.
        EXPECT_EQ(held(), c.after);
    }
}

TEST_F(LiveBoard, NamesReachTheServerAsTyped) {
    serve(hundreds());
    download();
    const Place odd{"Ann Marie & Co", "Zo\xC3\xAB 100% \xE6\x97\xA5\xE6\x9C\xAC+", 900};
    upload(odd);
    settle();
    EXPECT_EQ(served().back(), odd);
}

TEST_F(LiveBoard, TwoUploadsInARowKeepBothScores) {
    // Both players die in one frame, or a second game ends after the first was
    // written: the second ranking sees the board as the first wrote it.
    for (bool sameFrame : {true, false}) {
        SCOPED_TRACE(sameFrame ? "same frame" : "second game");
        serve(hundreds());
        board->num.clear();
        board->oName.clear();
        download();
        upload(ann(600));
        if (!sameFrame) settle();
        upload({"Bo", "Lin", 550});
        // The server may store the requests of two writes in any order, so the
        // second write goes out only once the first is answered.
        EXPECT_EQ(http->inFlight(), sameFrame ? 5u : 4u);
        settle();
        const Board start = hundreds();
        const Board expected{start[2], start[3], start[4], {"Bo", "Lin", 550}, ann(600)};
        EXPECT_EQ(served(), expected);
        EXPECT_EQ(held(), expected);
    }
}

TEST_F(LiveBoard, TheSameGameHandedOverAgainTakesNoSecondPlace) {
    // Two fatal hits in one frame, and the menu's upload button afterwards.
    serve(hundreds());
    download();
    upload(ann(350));
    upload(ann(350));
    settle();
    upload(ann(350));
    settle();
    const Board start = hundreds();
    EXPECT_EQ(served(), (Board{start[1], start[2], ann(350), start[3], start[4]}));
    EXPECT_EQ(world.log().count("The leaderboard already holds this score."), 2u);
}

TEST_F(LiveBoard, ANewGameWithTheSameScorePlayerAndCharacterTakesAPlaceOfItsOwn) {
    // 350, play again, 350: the second game ties the first and lands below it.
    serve(hundreds());
    download();
    upload(ann(350), 1);
    settle();
    upload(ann(350), 2);
    settle();
    const Board start = hundreds();
    const Board expected{start[2], ann(350), ann(350), start[3], start[4]};
    EXPECT_EQ(served(), expected);
    // Either game handed over once more is on the board already.
    upload(ann(350), 1);
    upload(ann(350), 2);
    settle();
    EXPECT_EQ(served(), expected);
    EXPECT_EQ(world.log().count("The leaderboard already holds this score."), 2u);
}

TEST_F(LiveBoard, FailedWritesLeaveTheCopyAsTheServerHoldsItAndTheScoreGoesOutAgain) {
    // 350 rewrites places 0 to 2. Some of those writes fail; the copy then holds
    // what the server holds, and the same game handed over again (the menu's
    // upload button) is ranked against that.
    const Board start = hundreds();
    const Place p0 = start[0], p1 = start[1], p2 = start[2], p3 = start[3], p4 = start[4];
    struct Case {
        const char* what;
        std::vector<std::size_t> failing;
        Board afterFailure;
        Board afterResend;  // once every place answers again
    };
    const Case cases[] = {
        {"every write", {0, 1, 2}, start, {p1, p2, ann(350), p3, p4}},
        {"the new entry's", {2}, {p1, p2, p2, p3, p4}, {p2, p2, ann(350), p3, p4}},
        {"a shifted place's", {0}, {p0, p2, ann(350), p3, p4}, {p0, p2, ann(350), p3, p4}},
    };
    const std::vector<std::string> prefixes(store->globalScore.begin(),
                                            store->globalScore.begin() + 5);
    std::uint64_t game = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(start);
        board->num.clear();
        board->oName.clear();
        download();
        for (std::size_t place : c.failing)
            store->globalScore[place] = live->httpUrl() + "/no-such-place?";
        upload(ann(350), ++game);
        settle();
        EXPECT_EQ(served(), c.afterFailure);
        EXPECT_EQ(held(), c.afterFailure);
        EXPECT_TRUE(world.log().contains(
            fmt::format("{} of 3 leaderboard place writes failed: ", c.failing.size())));

        std::copy(prefixes.begin(), prefixes.end(), store->globalScore.begin());
        upload(ann(350), game);
        settle();
        EXPECT_EQ(served(), c.afterResend);
        EXPECT_EQ(held(), c.afterResend);
    }
}

TEST_F(LiveBoard, AnEntryTheServerWouldRefuseSendsNothingAndShiftsNothing) {
    serve(hundreds());
    download();
    const std::string fortyOne(41, 'x');
    const Place refused[] = {{"A*B", "Kai", 900}, {"Ann", "K*", 900}, {fortyOne, "Kai", 900}};
    for (const Place& entry : refused) {
        SCOPED_TRACE(entry.player + "/" + entry.character);
        const std::size_t mark = world.log().lines().size();
        const long before = http->requestsMade();
        upload(entry);
        settle();
        ASSERT_EQ(boardLines(mark).size(), 1u);
        EXPECT_TRUE(boardLines(mark)[0].starts_with("No leaderboard upload: "))
            << boardLines(mark)[0];
        EXPECT_EQ(http->requestsMade(), before);
        EXPECT_EQ(held(), hundreds());
    }
    // Twenty-one characters beyond the basic plane are forty-two code units:
    // refused too, while forty plain letters go through.
    std::string faces;
    for (int i = 0; i < 21; ++i) faces += "\xF0\x9F\x98\x80";
    upload({faces, "Kai", 900});
    upload({std::string(40, 'x'), "Kai", 900});
    settle();
    EXPECT_EQ(served().back(), (Place{std::string(40, 'x'), "Kai", 900}));
}

TEST_F(LiveBoard, WithoutTheWholeBoardTheUploadLogsOneLineAndSendsNothing) {
    serve(hundreds());
    download();
    board->num.pop_back();  // four scores, as if the download had come short
    const std::size_t mark = world.log().lines().size();
    const long before = http->requestsMade();
    upload(ann(900));
    settle();
    EXPECT_EQ(boardLines(mark), Lines{"No leaderboard upload: the board has not been downloaded."});
    EXPECT_EQ(http->requestsMade(), before);
    EXPECT_EQ(served(), hundreds());
}

TEST_F(LiveBoard, TheGatesFetchOnlyShortListsAndNothingWhileAServerFailed) {
    serve(hundreds());
    download();
    long before = http->requestsMade();
    store->Download();  // both lists whole: nothing to fetch
    settle();
    EXPECT_EQ(http->requestsMade(), before);

    board->oName.resize(9);  // a short name list is fetched again; the scores are not
    store->Download();
    settle();
    EXPECT_EQ(http->requestsMade(), before + 1);
    EXPECT_EQ(board->oName.size(), 19u);
    EXPECT_EQ(board->num.size(), 5u);

    board->num.clear();
    board->oName.clear();
    store->connectionStatus = true;
    before = http->requestsMade();
    store->Download();
    upload(ann(900));
    settle();
    EXPECT_EQ(http->requestsMade(), before);
    EXPECT_TRUE(board->num.empty());
    EXPECT_EQ(board->score, 900);  // kept for the menu's upload button
}

}  // namespace
