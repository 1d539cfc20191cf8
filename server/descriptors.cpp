#include "server/descriptors.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace server {

namespace {

// An event loop holds its epoll descriptor, the one that wakes it and its timer's, and one
// more while it reads a file of the browser build.
constexpr std::size_t perLoop = 4;
// The access log, the spare descriptor kept for the moment none is left, a reset mail being
// written, the certificate and key read at start, and some slack for the libraries.
constexpr std::size_t fixed = 16;

}  // namespace

std::size_t openDescriptors() {
    std::error_code ec;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++count;
    }
    // The iterator held one of its own while it counted.
    return count > 0 ? count - 1 : 0;
}

DescriptorPlan planDescriptors(std::size_t wantedConnections, const DescriptorNeeds& needs) {
    DescriptorPlan plan;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("getrlimit failed");
    plan.previous = static_cast<std::size_t>(limit.rlim_cur);
    if (limit.rlim_cur < limit.rlim_max) {
        // An unlimited hard limit still stops at the kernel's own ceiling.
        rlim_t ceiling = limit.rlim_max;
        if (ceiling == RLIM_INFINITY) {
            std::ifstream nrOpen("/proc/sys/fs/nr_open");
            unsigned long long most = 1u << 20;
            nrOpen >> most;
            ceiling = static_cast<rlim_t>(most);
        }
        rlimit raised{std::max(limit.rlim_cur, ceiling), limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    plan.limit = static_cast<std::size_t>(limit.rlim_cur);
    plan.open = openDescriptors();
    plan.kept = needs.database + needs.threads * perLoop + needs.listeners + fixed;
    const std::size_t used = plan.open + plan.kept;
    const std::size_t room = plan.limit > used ? plan.limit - used : 0;
    if (room == 0) {
        throw std::runtime_error(
            fmt::format("{} descriptors leave no room for connections ({} open, {} needed for the "
                        "database, logs and event loops); raise the limit (ulimit -n)",
                        plan.limit, plan.open, plan.kept));
    }
    plan.connections = std::min(wantedConnections, room);
    return plan;
}

std::string DescriptorPlan::describe(std::size_t wanted) const {
    const auto raised =
        previous < limit ? fmt::format(" (raised from {})", previous) : std::string();
    const auto capped = connections < wanted
                            ? fmt::format(", below --max-connections {} to fit", wanted)
                            : std::string();
    return fmt::format(
        "descriptors: limit {}{}, {} open at start, {} kept for the database, logs and event "
        "loops; {} connections at most{}",
        limit, raised, open, kept, connections, capped);
}

}  // namespace server
