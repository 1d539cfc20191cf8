// The hashing lane on its own: what it admits, and in which order it serves.
#include "server/slow_lane.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

TEST(SlowLane, ServesTheClientThatAskedLeastFirstAndRefusesBeyondItsPlaces) {
    server::SlowLane lane({.threads = 1, .capacity = 8, .perClient = 3});
    std::promise<void> release;
    auto held = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> order;
    auto job = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
        };
    };
    // The only thread is busy, so everything below waits and the choice is the lane's.
    ASSERT_TRUE(lane.submit("busy", [held] { held.wait(); }));
    for (const auto* name : {"crowd-1", "crowd-2", "crowd-3"})
        ASSERT_TRUE(lane.submit("crowd", job(name)));
    EXPECT_FALSE(lane.submit("crowd", job("crowd-4"))) << "one client's share is full";
    for (const auto* name : {"pair-1", "pair-2"}) ASSERT_TRUE(lane.submit("pair", job(name)));
    ASSERT_TRUE(lane.submit("newcomer", job("newcomer")));
    ASSERT_TRUE(lane.submit("other", job("other")));
    EXPECT_FALSE(lane.submit("late", job("late"))) << "the lane is full";
    release.set_value();
    lane.join();
    // Least demand first, and in order of arrival among equals.
    EXPECT_EQ(order, (std::vector<std::string>{"newcomer", "other", "pair-1", "pair-2", "crowd-1",
                                               "crowd-2", "crowd-3"}));
    EXPECT_FALSE(lane.submit("after", job("after"))) << "nothing is taken once joined";
}

}  // namespace
