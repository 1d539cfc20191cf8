#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "server/access_log.h"
#include "server/routes.h"
#include "server/slow_lane.h"

namespace server {

struct ServerLimits {
    /// Threads that serve connections, each on its own event loop.
    unsigned threads = 1;
    std::size_t maxConnections = 1024;
    /// Open connections of one client address at most, so that no one client can take them all.
    std::size_t maxClientConnections = 64;
    /// From the connection's start until its first request begins (the TLS handshake included).
    std::chrono::seconds firstByteTimeout{5};
    std::chrono::seconds idleTimeout{30};
    std::chrono::seconds readTimeout{10};
    std::size_t maxTargetLength = 2048;
    std::size_t maxHeaderBytes = 8192;
};

/// The two listeners and their connections. Every connection lives on one thread: each serving
/// thread runs an event loop of its own and takes every n-th accepted connection, so the steps
/// of one answer never wait for another thread to wake. Requests whose route is slow
/// (password hashing) run on `slowLane`, so they never hold up the threads that serve content
/// and scores.
class HttpServer {
public:
    HttpServer(boost::asio::ssl::context& tls, Routes& routes, AccessLog& log, ServerLimits limits,
               SlowLane& slowLane);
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

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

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
