#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// Requests by route and status, and their latency by route, counted where they are
/// answered: each serving thread writes a shard of its own, so that counting costs no shared
/// cache line; a scrape adds the shards up.
class RequestMetrics {
public:
    /// `routes` are the labels, by index; the last one should be the catch-all.
    RequestMetrics(std::vector<std::string> routes, std::size_t shards);
    ~RequestMetrics();
    RequestMetrics(const RequestMetrics&) = delete;
    RequestMetrics& operator=(const RequestMetrics&) = delete;

    /// From the thread that owns `shard` only.
    void record(std::size_t shard, std::size_t route, unsigned status,
                std::chrono::microseconds elapsed);
    /// Appends the two families in the Prometheus text format.
    void render(std::string& out) const;

    /// The statuses counted apart; any other is counted as "other".
    static constexpr std::array<unsigned, 15> statuses{200, 301, 304, 308, 400, 403, 404, 405,
                                                       414, 429, 431, 500, 503, 505, 0};
    /// Upper bounds of the latency buckets, in microseconds; +Inf follows.
    static constexpr std::array<std::uint64_t, 13> bounds{
        100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 1000000, 5000000};

private:
    struct Shard;
    std::vector<std::string> routes_;
    std::vector<std::unique_ptr<Shard>> shards_;
};

/// Everything /metrics shows beyond the requests: figures read at the moment of the scrape
/// from the parts that keep them.
class MetricsRegistry {
public:
    enum class Type { counter, gauge };
    /// One sample: its labels as written between braces ("" for none), and its value.
    struct Sample {
        std::string labels;
        double value;
    };

    explicit MetricsRegistry(RequestMetrics& requests) : requests_(requests) {}
    void add(std::string name, std::string help, Type type, std::function<double()> read);
    void addFamily(std::string name, std::string help, Type type,
                   std::function<std::vector<Sample>()> read);

    RequestMetrics& requests() { return requests_; }
    /// The whole page, in the Prometheus text format (version 0.0.4).
    std::string render() const;

private:
    struct Family {
        std::string name, help;
        Type type;
        std::function<std::vector<Sample>()> read;
    };
    RequestMetrics& requests_;
    std::vector<Family> families_;
};

}  // namespace server
