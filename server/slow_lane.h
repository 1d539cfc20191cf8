#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

/// The few threads that run the costly requests (password hashing), apart from the ones that
/// serve content and scores. Its queue is short, so whoever is admitted waits for at most a
/// few hashes, and the rest is refused at once. Clients are served by how little hashing they
/// asked for lately: the next job is the lightest client's, and when the lane is full a
/// lighter newcomer takes the place of the heaviest client's last waiting job. So a crowd of
/// clients, each within its own rate limit, can neither keep a newcomer waiting behind its
/// requests nor keep it out.
class SlowLane {
public:
    struct Limits {
        unsigned threads = 2;
        /// Jobs waiting or running at most.
        std::size_t capacity = 8;
    };

    explicit SlowLane(Limits limits);
    ~SlowLane();
    SlowLane(const SlowLane&) = delete;
    SlowLane& operator=(const SlowLane&) = delete;

    /// Queues `job` on behalf of `client`; false, and both dropped, when the lane is full of
    /// clients no heavier. `shed` is called instead of `job` when a lighter client later takes
    /// its place, on the thread of that client's submit. A client has no fixed share: behind
    /// a proxy all players are one client, and a heavy client loses its places to others
    /// anyway.
    bool submit(const std::string& client, std::function<void()> job,
                std::function<void()> shed = {});
    /// Runs what is queued, then ends the threads. Later submissions are refused.
    void join();

    struct Stats {
        std::size_t waiting = 0;
        std::size_t running = 0;
        std::uint64_t refused = 0;    ///< turned away at once: the lane full of lighter clients
        std::uint64_t displaced = 0;  ///< waiting jobs that gave their place to a lighter client
    };
    Stats stats();

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        std::string client;
        std::function<void()> work;
        std::function<void()> shed;
    };
    struct Demand {
        double usage = 0;  ///< jobs asked for, halving every `halfLife`
        Clock::time_point last{};
        std::size_t held = 0;  ///< waiting or running now
    };
    static constexpr std::chrono::seconds halfLife{30};

    double usageAt(const Demand& d, Clock::time_point now) const;
    /// The heaviest client's latest waiting job, if its client is heavier than `usage`.
    std::deque<Job>::iterator displaceable(double usage, Clock::time_point now);
    void forgetIdleClients(Clock::time_point now);
    void run();

    Limits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::size_t running_ = 0;
    std::unordered_map<std::string, Demand> demand_;
    bool stopping_ = false;
    std::uint64_t refused_ = 0, displaced_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace server
