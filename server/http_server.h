#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <memory>

#include "server/access_log.h"
#include "server/routes.h"

namespace server {

struct ServerLimits {
    std::size_t maxConnections = 1024;
    std::chrono::seconds idleTimeout{30};
    std::chrono::seconds readTimeout{10};
    std::size_t maxTargetLength = 2048;
    std::size_t maxHeaderBytes = 8192;
};

/// The two listeners and their connections. Each connection runs on its own strand of the
/// shared io_context; requests whose route is slow (password hashing) run on `slowPool`, so
/// they never hold up the threads that serve content and scores.
class HttpServer {
public:
    HttpServer(boost::asio::io_context& io, boost::asio::ssl::context& tls, Routes& routes,
               AccessLog& log, ServerLimits limits, boost::asio::thread_pool& slowPool);
    ~HttpServer();

    /// Binds and starts accepting; returns the bound endpoint (its port when 0 was asked).
    boost::asio::ip::tcp::endpoint listen(Listener listener,
                                          const boost::asio::ip::tcp::endpoint& at);
    /// Stops accepting and closes idle connections; requests in flight are answered, then
    /// their connections close. Safe from any thread.
    void shutdown();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace server
