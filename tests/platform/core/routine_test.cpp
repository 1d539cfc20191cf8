// Routine semantics: the first step runs at once, waits end on the first frame
// after their time, time scale 0 stops game-time waits but not operations, and a
// routine ends with its owner's object.
#include <gtest/gtest.h>

#include "platform/core/world.h"

using namespace engine;

namespace {

// Each routine writes what it did, and in which frame, to the steps vector, which the tests then
// compare with the expected order.
class Waiter : public Behaviour {
    VARNHOLT_COMPONENT(Waiter, Behaviour)
    std::vector<std::string> steps;
    // Must be set before onOperation() is started, since the routine waits on it in its first
    // step.
    std::shared_ptr<Operation> op;

    // The name is taken by value because the routine outlives the call: a reference to a temporary
    // would be dead by the time the wait ends.
    Routine waitFor(double seconds, std::string name) {
        steps.push_back(name + ":begin");
        co_await waitSeconds(seconds);
        steps.push_back(name + ":end@" + std::to_string(world().frame()));
    }
    // Writes before it waits, so the first entry comes as the routine starts, and n frames later
    // it has written all it will.
    Routine frames(int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back("frame" + std::to_string(i));
            co_await nextFrame();
        }
    }
    Routine onOperation() {
        co_await op;
        steps.push_back("op@" + std::to_string(world().frame()));
    }
    Routine deactivateSelf() {
        co_await nextFrame();
        gameObject().setActive(false);
        steps.push_back("after deactivation");  // the step runs to its end
        co_await nextFrame();
        steps.push_back("never");
    }
};

// Lets a test end the operation at a moment of its choosing.
class TestOp : public Operation {
public:
    void complete() { finish(); }
};

struct RoutineTest : ::testing::Test {
    World world;
    // Owned by the world, so it dangles once its object is destroyed and the frame has ended. A
    // test that removes it must not read it afterwards.
    Waiter* waiter;
    RoutineTest() {
        world.log().setEcho(false);
        waiter = &world.createObject("W").addComponent<Waiter>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }
};

TEST_F(RoutineTest, FirstStepRunsAtOnceAndWaitsEndOnTheFirstFrameAfter) {
    waiter->startRoutine(waiter->waitFor(0.06, "a"));
    EXPECT_EQ(waiter->steps, std::vector<std::string>{"a:begin"});
    frames(3);
    // 0.06 s at 1/30 s per frame: the second frame reaches 0.0667 s.
    EXPECT_EQ(waiter->steps, (std::vector<std::string>{"a:begin", "a:end@2"}));
}

TEST_F(RoutineTest, WaitsOfExactlyNFramesWorthEndOnThatFrame) {
    waiter->startRoutine(waiter->waitFor(3.0, "three"));
    // 89 frames make about 2.967 s, still short of 3. The 90th reaches it, but a sum of ninety
    // thirtieths is not exact in binary, so the wait has to forgive a tiny shortfall.
    frames(89);
    EXPECT_EQ(waiter->steps.size(), 1u);
    frames(1);
    EXPECT_EQ(waiter->steps.back(), "three:end@90");
    // A length from a float field is a hair over its decimal value.
    waiter->startRoutine(waiter->waitFor(double(0.1f), "float"));
    // double(0.1f) is about 0.1000000015, a hair more than three frames of 1/30 s; the wait must
    // still end on the third, frame 93, and not slip to the fourth.
    frames(3);
    EXPECT_EQ(waiter->steps.back(), "float:end@93");
}

TEST_F(RoutineTest, WaitsOfZeroOrLessEndOnTheNextFrame) {
    // Even a wait of nothing gives up the rest of the frame, so a loop around it cannot spin for
    // ever inside one step.
    waiter->startRoutine(waiter->waitFor(0.0, "zero"));
    waiter->startRoutine(waiter->waitFor(-1.0, "negative"));
    frames(1);
    EXPECT_EQ(waiter->steps, (std::vector<std::string>{"zero:begin", "negative:begin", "zero:end@1",
                                                       "negative:end@1"}));
}

TEST_F(RoutineTest, TimeScaleZeroStopsGameTimeButNotOperations) {
    auto op = std::make_shared<TestOp>();
    waiter->op = op;
    world.setTimeScale(0.0f);
    waiter->startRoutine(waiter->waitFor(0.0, "zero"));
    waiter->startRoutine(waiter->waitFor(0.1, "timed"));
    waiter->startRoutine(waiter->onOperation());
    frames(30);
    // Completed between frames 30 and 31, so the routine goes on in frame 31, although game time
    // stands still.
    op->complete();
    frames(1);
    EXPECT_EQ(waiter->steps,
              (std::vector<std::string>{"zero:begin", "timed:begin", "zero:end@1", "op@31"}));
    // None of the 0.1 s has passed yet, so at normal speed it takes frames 32, 33 and 34.
    world.setTimeScale(1.0f);
    frames(3);
    EXPECT_EQ(waiter->steps.back(), "timed:end@34");
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwnersObject) {
    auto& other = world.createObject("Other").addComponent<Waiter>();
    waiter->startRoutine(waiter->frames(10));
    other.startRoutine(other.frames(10));
    frames(2);
    // The two ways an owner can go: one object is destroyed, the other set inactive. Only the
    // second is looked at afterwards, since the first waiter no longer exists.
    world.destroy(waiter->gameObject());
    other.gameObject().setActive(false);
    frames(1);
    EXPECT_EQ(other.steps, (std::vector<std::string>{"frame0", "frame1", "frame2"}));
    other.gameObject().setActive(true);
    frames(3);
    EXPECT_EQ(other.steps.size(), 3u) << "deactivation ended it for good";
}

TEST_F(RoutineTest, DeactivatingTheOwnerFromInsideTheRoutineEndsItAfterTheStep) {
    waiter->startRoutine(waiter->deactivateSelf());
    frames(3);
    EXPECT_EQ(waiter->steps, std::vector<std::string>{"after deactivation"});
}

TEST_F(RoutineTest, AnUnstartedRoutineBelongsToWhoeverStartsIt) {
    auto& starter = world.createObject("Starter").addComponent<Waiter>();
    // Calling the function runs nothing yet; the first step waits for startRoutine.
    Routine made = waiter->frames(5);  // made on one component...
    frames(2);
    EXPECT_TRUE(waiter->steps.empty());
    starter.startRoutine(made);  // ...owned by another
    // The code still runs on the component it was made on, so the steps are written to waiter,
    // while starter's life decides how long it goes on.
    EXPECT_EQ(waiter->steps, std::vector<std::string>{"frame0"});
    world.destroy(starter.gameObject());
    frames(3);
    EXPECT_EQ(waiter->steps.size(), 1u) << "a removed owner's routine takes no further step";
    waiter->startRoutine(made);
    EXPECT_EQ(waiter->steps.size(), 1u) << "a routine starts once";
}

TEST_F(RoutineTest, ResumeInTheOrderTheyBeganWaiting) {
    // 0.05 s is reached on the second frame, at 0.0667 s, so the routine that began first ends
    // last.
    waiter->startRoutine(waiter->waitFor(0.05, "late"));
    waiter->startRoutine(waiter->waitFor(0.0, "early"));
    frames(2);
    EXPECT_EQ(waiter->steps,
              (std::vector<std::string>{"late:begin", "early:begin", "early:end@1", "late:end@2"}));
}

}  // namespace
