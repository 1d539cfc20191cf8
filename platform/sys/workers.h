#pragma once
/// @file A few threads for work that would hold up the frame, such as decoding
/// what the HTTP client downloaded. A job touches only what it was given and
/// publishes its result in state of its own, which the main thread polls: game
/// state stays on the main thread. The threads run at a lower priority than the
/// frame loop, so that they take only the cores it leaves.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Workers {
public:
    /// `threads` 0: sized to the machine (`sizedToMachine`).
    explicit Workers(unsigned threads = 0);
    /// Drops the jobs not yet begun and waits for those running.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /// Runs `job` on a worker; jobs begin in the order they came. A job reports
    /// its own failures (it must not throw). Threads start as jobs come, so a
    /// pool that is never used costs nothing.
    void submit(std::function<void()> job);
    unsigned size() const { return size_; }

    /// A quarter of the machine's cores, at least 1 and at most 4: the frame
    /// loop, the sound card's thread, the network (and on a developer's machine,
    /// the local server) keep cores of their own.
    static unsigned sizedToMachine();

private:
    void run();

    unsigned size_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;  ///< threads waiting for a job
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine
