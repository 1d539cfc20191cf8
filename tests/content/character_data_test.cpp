// The character data's lists: how an answer is read, what a fetch does with it
// (against a real file server on loopback), and how later passes append.
#include <gtest/gtest.h>

#include "content/character_slot_data.h"
#include "content_world.h"

using namespace engine;
using namespace game;
using content_test::ContentWorld;

namespace {

TEST(SlotAnswer, ReadsNumbersUpToTheFirstEntryThatIsNone) {
    struct Case {
        std::string body;
        std::vector<int> numbers;
        bool whole;
    };
    const Case cases[] = {
        {"3*2*1*", {3, 2, 1}, true},  // the lists end in "*": the empty last entry ends them
        {"3*2*1", {3, 2, 1}, true},
        {"", {}, true},
        {" 4 *+2*-1*\t7\n", {4, 2, -1, 7}, true},  // blanks and signs
        {"1*x*3", {1}, false},
        {"1**2", {1}, false},  // an empty entry inside stops too
        {"2147483647*-2147483648*2147483648*1", {2147483647, -2147483647 - 1}, false},
        {"1*2 3*4", {1}, false},
        {"1*+-2", {1}, false},
        {"1*++2", {1}, false},
        {"1*+*2", {1}, false},
        {"1*0x2", {1}, false},
        {"1*2.0", {1}, false},
        {"5*", {5}, true},
    };
    for (const Case& c : cases) {
        SlotAnswer answer = parseSlotAnswer(c.body);
        EXPECT_EQ(answer.numbers, c.numbers) << '"' << c.body << '"';
        EXPECT_EQ(answer.whole, c.whole) << '"' << c.body << '"';
    }
}

struct SlotFetch : ::testing::Test, ContentWorld {
    // Serves the three lists and points the character data at them.
    void publish(const std::string& body, const std::string& beard, const std::string& hair) {
        slots->slotURL = serve("/models/slots.php", body);
        slots->slotURLB = serve("/models/beard.php", beard);
        slots->slotURLH = serve("/models/hair.php", hair);
    }
    // One download pass's worth of fetches, started together as the pass does.
    void pass() {
        Routine fetches[] = {slots->GetSlotData(), slots->GetBeardData(), slots->GetHairData()};
        for (Routine& f : fetches) store->Component::startRoutine(f);
        ASSERT_TRUE(http_fixture::runUntil(world, [&] {
            return fetches[0].finished() && fetches[1].finished() && fetches[2].finished();
        }));
    }
};

TEST_F(SlotFetch, EachListTakesItsOwnAnswerAndDataTheLastBody) {
    publish("1*2*3*", "3*1", "4*4*2*1*");
    Routine body = slots->GetSlotData();
    ASSERT_TRUE(runOnStore(body));
    EXPECT_EQ(slots->num, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(slots->data, "1*2*3*");
    EXPECT_TRUE(slots->numB.empty());

    ASSERT_TRUE(runOnStore(slots->GetHairData()));
    EXPECT_EQ(slots->numH, (std::vector<int>{4, 4, 2, 1}));
    EXPECT_EQ(slots->data, "4*4*2*1*");
    ASSERT_TRUE(runOnStore(slots->GetBeardData()));
    EXPECT_EQ(slots->numB, (std::vector<int>{3, 1}));
    EXPECT_EQ(slots->data, "3*1");
    EXPECT_TRUE(slots->dataB.empty());
    EXPECT_TRUE(slots->dataH.empty());
    EXPECT_FALSE(store->connectionStatus);
}

TEST_F(SlotFetch, AFailedFetchFlagsTheStoreAndLeavesItsListAlone) {
    publish("2*2*", "1*", "3*");
    pass();
    slots->slotURL = missing();
    ASSERT_TRUE(runOnStore(slots->GetSlotData()));
    EXPECT_TRUE(store->connectionStatus);
    EXPECT_EQ(slots->num, (std::vector<int>{2, 2}));
    EXPECT_EQ(slots->data, "status 404") << "the body of a failed answer is kept too";
}

TEST_F(SlotFetch, ASecondPassAppendsACopyAndTheFirstPositionsStay) {
    publish("1*2*3*", "1*1*1*", "2*3*4*");
    pass();
    publish("3*3*3*", "2*2*2*", "1*1*1*");
    pass();
    EXPECT_EQ(slots->num, (std::vector<int>{1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(slots->numB, (std::vector<int>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(slots->numH, (std::vector<int>{2, 3, 4, 1, 1, 1}));
}

TEST_F(SlotFetch, LaterAnswersFillACutOffListAtTheirOwnPositions) {
    // The first answer breaks off after two slots. A copy of the next answer
    // behind it would give slot 2 the value of slot 0.
    publish("1*2*oops*3*", "1*", "1*");
    pass();
    EXPECT_EQ(slots->num, (std::vector<int>{1, 2}));
    publish("3*3*2*1*", "1*", "1*");
    pass();
    EXPECT_EQ(slots->num, (std::vector<int>{1, 2, 2, 1}));
    EXPECT_EQ(logLines("entries of a cut-off answer"), 1u);

    // Now whole: the next whole answer is a copy behind it again.
    pass();
    EXPECT_EQ(slots->num, (std::vector<int>{1, 2, 2, 1, 3, 3, 2, 1}));
}

TEST_F(SlotFetch, AnAnswerShorterThanTheFirstWholeOneIsNotAppended) {
    publish("1*2*3*", "1*", "1*");
    pass();
    publish("3*x", "1*", "1*");
    pass();
    EXPECT_EQ(slots->num, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(logLines("is shorter than the first (3); not appended"), 1u);
}

}  // namespace
