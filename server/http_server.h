#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/access_log.h"
#include "server/metrics.h"
#include "server/routes.h"
#include "server/slow_lane.h"

namespace server {

struct ServerLimits {
    /// Threads that serve connections, each on its own event loop.
    unsigned threads = 1;
    std::size_t maxConnections = 1024;
    /// Open connections of one client address at most, so that no one client can take them all.
    std::size_t maxClientConnections = 64;
    /// Open connections of one address prefix (IPv4 /24, IPv6 /64) at most: one holder of
    /// many neighbouring addresses is still one client.
    std::size_t maxPrefixConnections = 256;
    /// Under pressure (the table near full) a connection that has sent nothing, or idles
    /// between requests, gets at most this long.
    std::chrono::seconds pressureTimeout{1};
    /// From the connection's start until its first request begins (the TLS handshake included).
    std::chrono::seconds firstByteTimeout{5};
    std::chrono::seconds idleTimeout{30};
    std::chrono::seconds readTimeout{10};
    std::size_t maxTargetLength = 2048;
    std::size_t maxHeaderBytes = 8192;
};

/// What became of the connections offered, counted since the start.
struct ConnectionCounts {
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<std::uint64_t> refusedFull{0};          ///< the table full of busy connections
    std::atomic<std::uint64_t> refusedClientShare{0};   ///< its address at its share
    std::atomic<std::uint64_t> refusedPrefixShare{0};   ///< its address prefix at its share
    std::atomic<std::uint64_t> refusedNoDescriptor{0};  ///< none left: answered 503 or closed
    std::atomic<std::uint64_t> evicted{0};  ///< idle ones closed to make room for newcomers
};

/// Connections counted in all, per client address and per prefix, against the limits.
/// Safe from any thread.
class ConnectionShares {
public:
    enum class Admission { admitted, full, clientShare, prefixShare };
    Admission admit(const std::string& client, const std::string& prefix,
                    const ServerLimits& limits);
    void release(const std::string& client, const std::string& prefix);
    /// Read on every request: no lock.
    std::size_t open() const { return open_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::size_t total_ = 0;
    std::atomic<std::size_t> open_{0};
    std::unordered_map<std::string, std::size_t> perClient_, perPrefix_;
};

/// The two listeners and their connections. Every connection lives on one thread: each serving
/// thread runs an event loop of its own and takes every n-th accepted connection, so the steps
/// of one answer never wait for another thread to wake. Requests whose route is slow
/// (password hashing) run on `slowLane`, so they never hold up the threads that serve content
/// and scores.
class HttpServer {
public:
    /// `metrics`, when given, counts every answer; it needs a shard per serving thread.
    HttpServer(boost::asio::ssl::context& tls, Routes& routes, AccessLog& log, ServerLimits limits,
               SlowLane& slowLane, RequestMetrics* metrics = nullptr);
    ~HttpServer();

    /// Binds and starts accepting; returns the bound endpoint (its port when 0 was asked).
    /// Throws with the address and port in the message when the bind fails.
    boost::asio::ip::tcp::endpoint listen(Listener listener,
                                          const boost::asio::ip::tcp::endpoint& at);
    /// Serves on the configured threads, the calling one among them, until shutdown() has let
    /// every connection finish or stop() was called.
    void run();
    /// Stops accepting and closes idle connections; requests in flight are answered, then
    /// their connections close. Safe from any thread.
    void shutdown();
    /// Ends run() at once, whatever is in flight. Safe from any thread.
    void stop();
    /// The event loop of the calling thread of run(), for the caller's own timers and signals.
    boost::asio::io_context& context();

    const ConnectionCounts& counts() const;
    std::size_t openConnections() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

/// The prefix that a client address shares with its neighbours: "a.b.c.0/24" for IPv4
/// (an IPv4-mapped IPv6 address included), the first 64 bits and "/64" for IPv6.
std::string addressPrefix(const boost::asio::ip::address& address);

/// Whether a Host field value is a host with an optional port (an empty one included).
bool validHostField(std::string_view value);

/// A request target taken apart: the origin form ("/path?query") as it stands, or the
/// absolute form ("http://host/path?query") with its authority apart. A fragment ("#...")
/// is no part of a target and is dropped.
struct RequestTarget {
    std::string_view path;       ///< from the first "/", up to the "?"; "/" for "http://host"
    std::string_view query;      ///< after the "?", still percent-encoded
    std::string_view authority;  ///< of an absolute-form target, else empty
    bool absolute = false;
};
/// Empty when the target is in neither form.
std::optional<RequestTarget> splitTarget(std::string_view target);

/// What becomes of the version of a request line ("GET / HTTP/1.2\r\n").
enum class VersionFix { none, rewritten, unsupported };
/// A later minor version of HTTP/1 is to be taken as HTTP/1.1, which is what the parser knows:
/// `line` (up to and with its line end) is rewritten in place to say so. A major version
/// other than 1 is unsupported. Lines that are not request lines are left to the parser.
VersionFix fixRequestVersion(char* line, std::size_t size);

}  // namespace server
