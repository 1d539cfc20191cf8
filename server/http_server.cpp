/*
 * Accepts TCP connections for the HTTPS and HTTP listeners and answers GET and HEAD requests on
 * them. acceptLoop makes a Session per connection, and its handlers chain on one strand:
 * waitForRequest, readRequest, onRead, answer, respond, onWritten, then back to waitForRequest or
 * on to close. Requests the routes call slow leave the strand for the slow pool and come back to
 * it to be sent. Impl is shared by the accept handlers and the sessions and carries the stop flag,
 * the connection count and the session registry that shutdown walks. A session is kept alive by
 * the handler waiting on it, so it ends when no further operation is started.
 */
#include "server/http_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// Lets shutdown treat TLS and plain sessions alike, since Session<true> and Session<false> are
// unrelated types otherwise.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    /// Closes the connection unless a request is being answered on it.
    virtual void closeWhenIdle() = 0;
};

// State shared by acceptors, sessions and HttpServer through shared_ptr, so it can outlive
// HttpServer. The references are not owned: io, tls, routes, log and slowPool must stay alive
// until the last session has gone. The constructor fills the first six members by position, so
// their order here matters.
struct HttpServer::Impl {
    net::io_context& io;
    ssl::context& tls;
    Routes& routes;
    AccessLog& log;
    ServerLimits limits;
    net::thread_pool& slowPool;

    // Set once by shutdown and not cleared. Sessions read it before waiting for another request
    // and again when they choose whether an answer keeps the connection open.
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> connections{0};
    std::mutex sessionsMutex;
    std::uint64_t nextSession = 0;
    // Weak pointers, because a session owns a reference to Impl: strong ones would form a cycle
    // and keep finished connections open. Guarded, like nextSession, by sessionsMutex.
    std::unordered_map<std::uint64_t, std::weak_ptr<SessionBase>> sessions;
    // Filled by listen without a lock, so listeners are set up before another thread may call
    // shutdown, which walks this list.
    std::vector<std::shared_ptr<tcp::acceptor>> acceptors;

    // Ids start at 1, so the 0 a session holds before start matches no entry and withdrawing it
    // erases nothing.
    std::uint64_t enrol(std::weak_ptr<SessionBase> session) {
        std::lock_guard lock(sessionsMutex);
        sessions.emplace(++nextSession, std::move(session));
        return nextSession;
    }
    void withdraw(std::uint64_t id) {
        std::lock_guard lock(sessionsMutex);
        sessions.erase(id);
    }
};

namespace {

// One connection, with or without TLS. At most one request is handled at a time, which is why the
// parser, response and log fields can be plain members reused from request to request without a
// lock.
template <bool Tls>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Tls>> {
    using Stream = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

public:
    Session(std::shared_ptr<HttpServer::Impl> impl, tcp::socket&& socket) requires(Tls)
        : impl_(std::move(impl)), stream_(std::move(socket), impl_->tls) {}
    Session(std::shared_ptr<HttpServer::Impl> impl, tcp::socket&& socket) requires(!Tls)
        : impl_(std::move(impl)), stream_(std::move(socket)) {}

    // Runs when the last handler holding the session is gone. It takes sessionsMutex through
    // withdraw, so the last reference to a session must not be dropped while that mutex is held.
    ~Session() override {
        impl_->withdraw(id_);
        --impl_->connections;
    }

    // Separate from the constructor because weak_from_this and shared_from_this work only once a
    // shared_ptr owns the session. The count goes up here and down in the destructor, so start
    // must run exactly once.
    void start() {
        ++impl_->connections;
        id_ = impl_->enrol(this->weak_from_this());
        beast::error_code ec;
        const auto remote = lowest().socket().remote_endpoint(ec);
        // The peer may already have gone, in which case its address cannot be read and the log
        // shows "-".
        client_ = ec ? "-" : remote.address().to_string();
        net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            if constexpr (Tls) {
                // The handshake gets the read timeout as well, so a client that connects and stays
                // silent is dropped.
                self->lowest().expires_after(self->impl_->limits.readTimeout);
                self->stream_.async_handshake(ssl::stream_base::server,
                                              [self](beast::error_code e) {
                                                  if (e) return self->close(false);
                                                  self->waitForRequest();
                                              });
            } else {
                self->waitForRequest();
            }
        });
    }

    // Called from the thread running shutdown, so it posts to the strand before touching busy_ or
    // the stream. Cancelling makes the pending read or handshake fail, and that handler closes the
    // connection. A busy session is left alone: it sees stopping when it answers or next waits.
    void closeWhenIdle() override {
        net::post(stream_.get_executor(), [self = this->shared_from_this()] {
            if (!self->busy_) self->lowest().cancel();
        });
    }

private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    // A kept-alive connection may idle for the idle timeout; once a request has begun it
    // must arrive whole within the read timeout, so a slow sender cannot hold the connection.
    void waitForRequest() {
        busy_ = false;
        if (impl_->stopping) return close(true);
        // Bytes left over from the previous read are the start of a pipelined request. Waiting for
        // the socket here could stall, as the client may send nothing more until it is answered.
        if (buffer_.size() > 0) return readRequest();
        lowest().expires_after(impl_->limits.idleTimeout);
        stream_.async_read_some(buffer_.prepare(2048), [self = this->shared_from_this()](
                                                           beast::error_code ec, std::size_t n) {
            self->buffer_.commit(n);
            // An idle timeout closes at once; other endings, such as the cancel from
            // closeWhenIdle, take the graceful way.
            if (ec) return self->close(ec != beast::error::timeout);
            self->readRequest();
        });
    }

    void readRequest() {
        busy_ = true;
        // A request parser serves a single message, so a fresh one is built each time. This also
        // ends the life of the previous request, into which onRead's target pointed.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(impl_->limits.maxHeaderBytes));
        parser_->body_limit(1024);
        lowest().expires_after(impl_->limits.readTimeout);
        started_ = std::chrono::steady_clock::now();
        // Parses what buffer_ already holds before reading more, so a request that arrived whole
        // in the first read needs no further network read.
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             self->onRead(ec);
                         });
    }

    void onRead(beast::error_code ec) {
        // Reset first, so that a request refused before it is parsed is logged with "-" and not
        // with the details of the one before it.
        method_ = "-";
        path_ = "-";
        // The client left without a request to answer, or the operation was cancelled: no response
        // and no log line.
        if (ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::operation_aborted) {
            return close(true);
        }
        if (ec == beast::error::timeout) return close(false);
        // After a parse error the start of the next request in the stream is unknown, so error
        // answers close the connection. The client's wish is taken over further down, once the
        // request has parsed.
        keepAlive_ = false;
        if (ec == http::error::header_limit) return respond(simple(431, "header too large"));
        if (ec == http::error::body_limit) return respond(simple(413, "body too large"));
        if (ec) return respond(simple(400, "malformed request"));

        const auto& req = parser_->get();
        method_ = std::string(req.method_string());
        const std::string_view target = req.target();
        const auto question = target.find('?');
        // For "/a?b=1" the path is "/a" and the query below "b=1". Without a question mark find
        // gives npos, and substr then takes the whole target.
        path_ = std::string(target.substr(0, question));
        keepAlive_ = req.keep_alive();
        // Set before the method check so that respond leaves out the body of any later answer to a
        // HEAD request, errors included.
        head_ = req.method() == http::verb::head;
        if (req.method() != http::verb::get && !head_) {
            auto r = simple(405, "only GET and HEAD");
            return respond(std::move(r), "GET, HEAD");
        }
        if (target.size() > impl_->limits.maxTargetLength) {
            keepAlive_ = false;
            return respond(simple(414, "URL too long"));
        }
        if (!target.starts_with('/')) {
            keepAlive_ = false;
            return respond(simple(400, "malformed target"));
        }

        Request request;
        request.method = method_;
        request.path = path_;
        request.query =
            question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
        request.client = client_;
        request.listener = Tls ? Listener::https : Listener::http;
        // Slow work runs off the strand, yet answer may read method_ and path_ there: no read is
        // pending, and the next request starts only after this response is written. The result is
        // posted back because the stream may be used on its strand alone.
        if (impl_->routes.isSlow(request)) {
            // The guard keeps io_context::run from returning while the answer is computed.
            net::post(impl_->slowPool, [self = this->shared_from_this(), request,
                                        guard = net::make_work_guard(impl_->io)]() mutable {
                auto response = self->answer(request);
                net::post(self->stream_.get_executor(),
                          [self, response = std::move(response)]() mutable {
                              self->respond(std::move(response));
                          });
            });
            return;
        }
        respond(answer(request));
    }

    // Turns an exception derived from std::exception into a 500 answer, so it escapes neither into
    // the slow pool nor into io_context::run. The details go to stderr and the client sees a fixed
    // text.
    Response answer(const Request& request) {
        try {
            return impl_->routes.handle(request);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "varnholt-server: %s %s failed: %s\n", method_.c_str(),
                         path_.c_str(), e.what());
            return simple(500, "internal error");
        }
    }

    static Response simple(unsigned status, std::string_view why) {
        Response r;
        r.status = status;
        r.body = fmt::format("error: {}\n", why);
        return r;
    }

    // Starts the write and returns. response_ and body_ are members because async_write uses them
    // until onWritten; the span in response_ points into body_ or into the file's own memory, so
    // neither may change before then.
    void respond(Response r, std::string_view allow = {}) {
        response_ = {};
        response_.result(r.status);
        response_.version(11);
        response_.set(http::field::server, "varnholt-server");
        response_.set(http::field::content_type, r.contentType);
        if (!allow.empty()) response_.set(http::field::allow, allow);
        if (r.status == 429) response_.set(http::field::retry_after, "60");
        response_.keep_alive(keepAlive_ && !impl_->stopping);
        // Files of the pack are sent from where they lie in memory, without a copy.
        body_ = r.file ? std::string() : std::move(r.body);
        const std::string& source = r.file ? r.file->body : body_;
        response_.body() = {source.data(), source.size()};
        // Sets Content-Length from the body's current size, so it must come before the body is
        // emptied for HEAD.
        response_.prepare_payload();
        bytes_ = source.size();
        if (head_) response_.body() = {};  // the length stays that of the GET answer
        status_ = r.status;
        // A music track is a megabyte; a phone on a poor network needs longer than a request.
        lowest().expires_after(std::max(impl_->limits.readTimeout, std::chrono::seconds(60)));
        // For the default read timeout of 10 seconds the limit set above is 60; a configured 90
        // would stay 90.
        http::async_write(stream_, response_,
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->onWritten(ec);
                          });
    }

    void onWritten(beast::error_code ec) {
        // The time runs from readRequest to the end of the write, so it includes receiving the
        // request, the slow pool and sending. It is logged even when the write failed.
        impl_->log.record(client_, method_, path_, status_, head_ ? 0 : bytes_,
                          std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started_));
        // Cleared after the log line has used it. A malformed request that follows on this
        // connection does not set head_ itself, and its error text would otherwise be left out.
        head_ = false;
        // The flag in response_ is tested because it is what the client was told. After a failed
        // write no TLS goodbye is tried.
        if (ec || !response_.keep_alive()) return close(!ec);
        waitForRequest();
    }

    // Ends the session: no new request is awaited, so the references held by handlers run out.
    // With TLS, a graceful close sends close_notify and waits at most 2 seconds for the peer's.
    // Plain connections end their sending side first, whatever the flag.
    void close(bool graceful) {
        if constexpr (Tls) {
            if (graceful) {
                lowest().expires_after(std::chrono::seconds(2));
                stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                    self->lowest().close();
                });
                return;
            }
        } else {
            beast::error_code ec;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
        }
        (void)graceful;
        lowest().close();
    }

    std::shared_ptr<HttpServer::Impl> impl_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::span_body<const char>> response_;
    std::string body_;
    std::uint64_t id_ = 0;
    std::string client_, method_ = "-", path_ = "-";
    bool busy_ = false, keepAlive_ = false, head_ = false;
    unsigned status_ = 0;
    std::size_t bytes_ = 0;
    std::chrono::steady_clock::time_point started_{};
};

// Keeps one accept pending per acceptor: the handler calls this again after each outcome except a
// stop. Handlers hold impl and acceptor, so both live as long as accepting goes on.
void acceptLoop(std::shared_ptr<HttpServer::Impl> impl, std::shared_ptr<tcp::acceptor> acceptor,
                Listener listener) {
    acceptor->async_accept(
        net::make_strand(impl->io),
        [impl, acceptor, listener](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || impl->stopping) return;
            if (ec) {
                // Out of descriptors or similar: pause briefly instead of spinning.
                auto timer = std::make_shared<net::steady_timer>(acceptor->get_executor(),
                                                                 std::chrono::milliseconds(50));
                // The timer is captured by its own handler, since destroying it would cancel the
                // wait.
                timer->async_wait([impl, acceptor, listener, timer](beast::error_code) {
                    acceptLoop(impl, acceptor, listener);
                });
                return;
            }
            // At the limit the connection is closed without an answer. With the default of 1024,
            // that happens to the next one while 1024 are open.
            if (impl->connections >= impl->limits.maxConnections) {
                beast::error_code ignored;
                socket.close(ignored);
                acceptLoop(impl, acceptor, listener);
                return;
            }
            // Answers go out as soon as they are written: without this, Nagle's
            // algorithm and the client's delayed acknowledgements hold the tail of
            // a larger response for tens of milliseconds.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            if (listener == Listener::https) {
                std::make_shared<Session<true>>(impl, std::move(socket))->start();
            } else {
                std::make_shared<Session<false>>(impl, std::move(socket))->start();
            }
            acceptLoop(impl, acceptor, listener);
        });
}

}  // namespace

HttpServer::HttpServer(net::io_context& io, ssl::context& tls, Routes& routes, AccessLog& log,
                       ServerLimits limits, net::thread_pool& slowPool)
    : impl_(std::make_shared<Impl>(io, tls, routes, log, limits, slowPool)) {}

// Stops nothing by itself; pending handlers keep Impl until they finish.
HttpServer::~HttpServer() = default;

// Errors such as a port in use are thrown. Accepted connections are handled only once the
// io_context runs, so the caller can finish its setup between listen and run.
tcp::endpoint HttpServer::listen(Listener listener, const tcp::endpoint& at) {
    auto acceptor = std::make_shared<tcp::acceptor>(net::make_strand(impl_->io));
    acceptor->open(at.protocol());
    acceptor->set_option(net::socket_base::reuse_address(true));
    acceptor->bind(at);
    acceptor->listen(net::socket_base::max_listen_connections);
    impl_->acceptors.push_back(acceptor);
    acceptLoop(impl_, acceptor, listener);
    return acceptor->local_endpoint();
}

void HttpServer::shutdown() {
    // exchange lets the first caller through; repeated calls do nothing.
    if (impl_->stopping.exchange(true)) return;
    for (auto& acceptor : impl_->acceptors) {
        // An acceptor may not be used from two threads at once, so it is closed on its strand. The
        // pending accept then ends with operation_aborted.
        net::post(acceptor->get_executor(), [acceptor] {
            beast::error_code ignored;
            acceptor->close(ignored);
        });
    }
    // Declared outside the locked block: if one of these references turns out to be the last, the
    // session's destructor locks sessionsMutex again and would deadlock inside it. Sessions
    // enrolled after this copy see stopping in waitForRequest.
    std::vector<std::shared_ptr<SessionBase>> open;
    {
        std::lock_guard lock(impl_->sessionsMutex);
        for (auto& [id, weak] : impl_->sessions) {
            if (auto s = weak.lock()) open.push_back(std::move(s));
        }
    }
    for (auto& s : open) s->closeWhenIdle();
}

}  // namespace server
