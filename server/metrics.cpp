/*
 * Counts answered requests in memory and writes them, with figures read on demand, as a Prometheus
 * text page. Each serving thread adds to a shard of its own through record(); rendering walks the
 * shards, adds up the same cell of each and prints the totals, without stopping the writers.
 * Counters are relaxed atomics, so a page taken under load is a near picture and not one exact
 * moment. The registry puts the request families first and then asks each added reader for its
 * values.
 */
#include "server/metrics.h"

#include <fmt/format.h>

namespace server {

struct alignas(64) RequestMetrics::Shard {
    struct Route {
        std::array<std::atomic<std::uint64_t>, statuses.size()> byStatus{};
        std::array<std::atomic<std::uint64_t>, bounds.size() + 1> buckets{};
        std::atomic<std::uint64_t> micros{0};
    };
    // Sized once here: Route holds atomics, which can be neither copied nor moved, so the vector
    // cannot grow later.
    explicit Shard(std::size_t routes) : byRoute(routes) {}
    std::vector<Route> byRoute;
};

RequestMetrics::RequestMetrics(std::vector<std::string> routes, std::size_t shards)
    : routes_(std::move(routes)) {
    for (std::size_t i = 0; i < std::max<std::size_t>(1, shards); ++i) {
        shards_.push_back(std::make_unique<Shard>(routes_.size()));
    }
}

RequestMetrics::~RequestMetrics() = default;

namespace {

// One writer per shard: a plain load and store, where an atomic increment would lock the bus.
void bump(std::atomic<std::uint64_t>& counter, std::uint64_t by = 1) {
    // Two writers could both read 7 and both store 8, losing one count, hence the rule that a
    // shard belongs to one thread.
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

}  // namespace

void RequestMetrics::record(std::size_t shard, std::size_t route, unsigned status,
                            std::chrono::microseconds elapsed) {
    // A route index past the end counts under the last label. The list of labels must not be
    // empty, or size() - 1 would wrap round.
    auto& r = shards_[shard % shards_.size()]->byRoute[std::min(route, routes_.size() - 1)];
    // The search ends at the last slot at the latest, the 0 that is printed as "other": 200 gives
    // slot 0, an unlisted 418 gives slot 14.
    std::size_t s = 0;
    while (s + 1 < statuses.size() && statuses[s] != status) ++s;
    bump(r.byStatus[s]);
    const auto micros = static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count()));
    // Bounds are inclusive: 250 microseconds go to bucket 1, 251 to bucket 2, and anything over
    // 5000000 to bucket 13, past the last bound.
    std::size_t b = 0;
    while (b < bounds.size() && micros > bounds[b]) ++b;
    bump(r.buckets[b]);
    bump(r.micros, micros);
}

void RequestMetrics::render(std::string& out) const {
    auto to = std::back_inserter(out);
    out += "# HELP varnholt_http_requests_total Requests answered, by route and status.\n";
    out += "# TYPE varnholt_http_requests_total counter\n";
    for (std::size_t route = 0; route < routes_.size(); ++route) {
        for (std::size_t s = 0; s < statuses.size(); ++s) {
            std::uint64_t sum = 0;
            for (const auto& shard : shards_) {
                sum += shard->byRoute[route].byStatus[s].load(std::memory_order_relaxed);
            }
            if (sum == 0) continue;
            fmt::format_to(to, "varnholt_http_requests_total{{route=\"{}\",status=\"{}\"}} {}\n",
                           routes_[route],
                           statuses[s] ? std::to_string(statuses[s]) : std::string("other"), sum);
        }
    }
    out +=
        "# HELP varnholt_http_request_duration_seconds Time from a request's first byte "
        "until its answer was ready, by route.\n";
    out += "# TYPE varnholt_http_request_duration_seconds histogram\n";
    for (std::size_t route = 0; route < routes_.size(); ++route) {
        std::array<std::uint64_t, bounds.size() + 1> buckets{};
        std::uint64_t micros = 0;
        for (const auto& shard : shards_) {
            const auto& r = shard->byRoute[route];
            for (std::size_t b = 0; b < buckets.size(); ++b) {
                buckets[b] += r.buckets[b].load(std::memory_order_relaxed);
            }
            micros += r.micros.load(std::memory_order_relaxed);
        }
        std::uint64_t count = 0;
        // The count is derived from the buckets just read, so it equals the +Inf line even while
        // threads go on recording.
        for (auto n : buckets) count += n;
        if (count == 0) continue;
        const auto& name = routes_[route];
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b < bounds.size(); ++b) {
            // record() raises one bucket per request, while the format wants each line to include
            // the faster ones: 3, 2, 0 is printed as 3, 5, 5.
            cumulative += buckets[b];
            fmt::format_to(
                to,
                "varnholt_http_request_duration_seconds_bucket{{route=\"{}\",le=\"{}\"}} "
                "{}\n",
                name, static_cast<double>(bounds[b]) / 1e6, cumulative);
        }
        fmt::format_to(to,
                       "varnholt_http_request_duration_seconds_bucket{{route=\"{}\",le=\"+Inf\"}} "
                       "{}\n",
                       name, count);
        fmt::format_to(to, "varnholt_http_request_duration_seconds_sum{{route=\"{}\"}} {}\n", name,
                       static_cast<double>(micros) / 1e6);
        fmt::format_to(to, "varnholt_http_request_duration_seconds_count{{route=\"{}\"}} {}\n",
                       name, count);
    }
}

void MetricsRegistry::add(std::string name, std::string help, Type type,
                          std::function<double()> read) {
    addFamily(std::move(name), std::move(help), type, [read = std::move(read)] {
        return std::vector<Sample>{{"", read()}};
    });
}

void MetricsRegistry::addFamily(std::string name, std::string help, Type type,
                                std::function<std::vector<Sample>()> read) {
    families_.push_back({std::move(name), std::move(help), type, std::move(read)});
}

// families_ has no lock, so families have to be added before pages are rendered, as serve() does.
std::string MetricsRegistry::render() const {
    std::string out;
    requests_.render(out);
    auto to = std::back_inserter(out);
    for (const auto& f : families_) {
        fmt::format_to(to, "# HELP {} {}\n# TYPE {} {}\n", f.name, f.help, f.name,
                       f.type == Type::counter ? "counter" : "gauge");
        for (const auto& sample : f.read()) {
            fmt::format_to(to, "{}{}{}{} {}\n", f.name, sample.labels.empty() ? "" : "{",
                           sample.labels, sample.labels.empty() ? "" : "}", sample.value);
        }
    }
    return out;
}

}  // namespace server
