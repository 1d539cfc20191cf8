// The worker pool: every job runs, on no more threads than the pool's size, and
// a pool that goes away drops what has not begun and waits for what runs.
#include "platform/sys/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>

using engine::Workers;

namespace {

TEST(Workers, IsSizedToTheMachineWithinBounds) {
    // hardware_concurrency may return 0 when the number is unknown, so it is raised to 1.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_GE(Workers::sizedToMachine(), 1u);
    EXPECT_LE(Workers::sizedToMachine(), 4u);
    // The pool may take a quarter of the cores but at least one thread: 2 cores allow 1, 8 allow
    // 2, and 64 would allow 16 but for the limit of 4 above.
    EXPECT_LE(Workers::sizedToMachine(), std::max(1u, cores / 4));
    EXPECT_EQ(Workers().size(), Workers::sizedToMachine());
    EXPECT_EQ(Workers(3).size(), 3u);
}

TEST(Workers, RunsEveryJobOnAtMostItsThreads) {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> done{0};
    {
        // The test waits for all 20 jobs inside this block, because a pool that goes away drops
        // those still queued.
        Workers workers(2);
        for (int i = 0; i < 20; ++i)
            workers.submit([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                // Counted after the insert, so a count of 20 means every thread id is in the set.
                ++done;
            });
        while (done < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(done, 20);
    EXPECT_LE(threads.size(), 2u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(Workers, GoingAwayDropsQueuedJobsAndWaitsForRunningOnes) {
    // Declared outside the pool's block, because the jobs use them by reference until the pool is
    // gone.
    std::atomic<bool> started{false}, finished{false};
    std::atomic<int> laterRan{0};
    {
        Workers workers(1);
        workers.submit([&] {
            started = true;
            // Keeps the only thread busy while the pool is destroyed, so the five later jobs are
            // still waiting in the queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
        for (int i = 0; i < 5; ++i) workers.submit([&] { ++laterRan; });
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(laterRan, 0);
}

}  // namespace
