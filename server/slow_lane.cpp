#include "server/slow_lane.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {
// Clients remembered for their past demand; beyond this, the idle ones are forgotten so that a
// flood of addresses cannot grow the table without end.
constexpr std::size_t rememberedClients = 4096;
}  // namespace

SlowLane::SlowLane(Limits limits) : limits_(limits) {
    limits_.threads = std::max(1u, limits_.threads);
    limits_.capacity = std::max<std::size_t>(1, limits_.capacity);
    for (unsigned i = 0; i < limits_.threads; ++i) threads_.emplace_back([this] { run(); });
}

SlowLane::~SlowLane() { join(); }

double SlowLane::usageAt(const Demand& d, Clock::time_point now) const {
    const double halves = std::chrono::duration<double>(now - d.last) / halfLife;
    return d.usage * std::exp2(-halves);
}

bool SlowLane::submit(const std::string& client, std::function<void()> job,
                      std::function<void()> shed) {
    const auto now = Clock::now();
    std::function<void()> displacedShed;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        if (demand_.size() >= rememberedClients) forgetIdleClients(now);
        Demand& d = demand_[client];
        // Every attempt counts as demand, the refused ones too: asking harder never helps.
        d.usage = usageAt(d, now) + 1.0;
        d.last = now;
        if (queue_.size() + running_ >= limits_.capacity) {
            const auto victim = displaceable(d.usage, now);
            if (victim == queue_.end()) {
                ++refused_;
                return false;
            }
            ++displaced_;
            displacedShed = std::move(victim->shed);
            --demand_[victim->client].held;
            queue_.erase(victim);
        }
        ++d.held;
        queue_.push_back({client, std::move(job), std::move(shed)});
    }
    wake_.notify_one();
    if (displacedShed) displacedShed();
    return true;
}

std::deque<SlowLane::Job>::iterator SlowLane::displaceable(double usage, Clock::time_point now) {
    auto victim = queue_.end();
    double heaviest = usage;
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        const double u = usageAt(demand_[it->client], now);
        if (u >= heaviest && (u > heaviest || victim != queue_.end())) {
            heaviest = u;
            victim = it;
        }
    }
    return victim;
}

void SlowLane::forgetIdleClients(Clock::time_point now) {
    std::erase_if(demand_, [&](const auto& entry) {
        return entry.second.held == 0 && usageAt(entry.second, now) < 0.5;
    });
    if (demand_.size() < rememberedClients) return;
    std::erase_if(demand_, [](const auto& entry) { return entry.second.held == 0; });
}

void SlowLane::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to do
        // The waiting job of the client with the least recent demand; the earliest of equals.
        const auto now = Clock::now();
        auto next = queue_.begin();
        double least = usageAt(demand_[next->client], now);
        for (auto it = std::next(queue_.begin()); it != queue_.end(); ++it) {
            const double usage = usageAt(demand_[it->client], now);
            if (usage < least) {
                least = usage;
                next = it;
            }
        }
        Job job = std::move(*next);
        queue_.erase(next);
        ++running_;
        lock.unlock();
        try {
            job.work();
        } catch (...) {
            // A job answers its own failures; this only keeps the lane's counts right.
        }
        lock.lock();
        --running_;
        --demand_[job.client].held;
    }
}

SlowLane::Stats SlowLane::stats() {
    std::lock_guard lock(mutex_);
    return {queue_.size(), running_, refused_, displaced_};
}

void SlowLane::join() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
}

}  // namespace server
