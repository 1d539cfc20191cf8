// The hashing lane on its own: what it admits, and in which order it serves.
#include "server/slow_lane.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

/// A lane whose only thread is held busy until `release`, so that everything submitted waits
/// and the choices are the lane's; it writes down what ran and what was shed.
class HeldLane {
public:
    explicit HeldLane(std::size_t capacity) : lane_({.threads = 1, .capacity = capacity}) {
        auto held = release_.get_future().share();
        lane_.submit("busy", [held] { held.wait(); });
    }
    ~HeldLane() {
        if (!finished_) finish();
    }

    bool submit(const std::string& client, const std::string& name) {
        return lane_.submit(client, note(ran_, name), note(shed_, name));
    }
    /// Lets the lane work off its queue and stop.
    void finish() {
        finished_ = true;
        release_.set_value();
        lane_.join();
    }
    server::SlowLane& lane() { return lane_; }
    const std::vector<std::string>& ran() const { return ran_; }
    const std::vector<std::string>& shed() const { return shed_; }

private:
    std::function<void()> note(std::vector<std::string>& list, std::string name) {
        return [this, &list, name] {
            std::lock_guard lock(mutex_);
            list.push_back(name);
        };
    }

    // The lane goes first, while what its jobs write to is still there.
    std::mutex mutex_;
    std::vector<std::string> ran_, shed_;
    std::promise<void> release_;
    bool finished_ = false;
    server::SlowLane lane_;
};

TEST(SlowLane, ServesTheClientThatAskedLeastFirst) {
    HeldLane held(8);
    for (const auto* name : {"crowd-1", "crowd-2", "crowd-3"}) {
        ASSERT_TRUE(held.submit("crowd", name));
    }
    for (const auto* name : {"pair-1", "pair-2"}) ASSERT_TRUE(held.submit("pair", name));
    ASSERT_TRUE(held.submit("newcomer", "newcomer"));
    ASSERT_TRUE(held.submit("other", "other"));
    held.finish();
    // Least demand first, in order of arrival among equals.
    EXPECT_EQ(held.ran(), (std::vector<std::string>{"newcomer", "other", "pair-1", "pair-2",
                                                    "crowd-1", "crowd-2", "crowd-3"}));
    EXPECT_TRUE(held.shed().empty());
    EXPECT_FALSE(held.lane().submit("after", [] {})) << "nothing is taken once joined";
}

TEST(SlowLane, WhenFullALighterClientTakesTheHeaviestClientsLastPlace) {
    HeldLane held(4);
    ASSERT_TRUE(held.submit("heavy", "heavy-1"));
    ASSERT_TRUE(held.submit("heavy", "heavy-2"));
    ASSERT_TRUE(held.submit("light", "light-1"));
    // Full: a lighter client takes the heaviest client's last place, which is told so ...
    EXPECT_TRUE(held.submit("new", "new"));
    EXPECT_EQ(held.shed(), std::vector<std::string>{"heavy-2"});
    // ... while one that, with this attempt, is as heavy as the heaviest waiting gets none.
    EXPECT_FALSE(held.submit("light", "light-2"));
    EXPECT_EQ(held.shed().size(), 1u);
    held.finish();
    EXPECT_EQ(held.ran(), (std::vector<std::string>{"new", "heavy-1", "light-1"}));
}

}  // namespace
