#include "platform/sys/workers.h"

#include <algorithm>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace engine {

#ifdef __linux__
namespace {
// Workers yield a contended core to the frame loop and the network, which wait
// on each other step by step, while decoding is work that can come a little later.
constexpr int kWorkerNiceness = 5;
}  // namespace
#endif

unsigned Workers::sizedToMachine() {
    unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) cores = 2;  // unknown: assume a small machine
    return std::clamp(cores / 4, 1u, 4u);
}

Workers::Workers(unsigned threads) : size_(threads > 0 ? threads : sizedToMachine()) {}

Workers::~Workers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void Workers::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // A thread more only when every thread there is has work already.
        if (idle_ < jobs_.size() && threads_.size() < size_)
            threads_.emplace_back([this] { run(); });
    }
    wake_.notify_one();
}

void Workers::run() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, id_t(gettid()), kWorkerNiceness);  // this thread only, on Linux
#endif
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            --idle_;
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace engine
