#include "server/http_server.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
// Streams bound to their thread's own event loop: no type-erased executor on every step.
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;

bool validHostField(std::string_view value) {
    // uri-host [ ":" port ], where the host is an IP literal in brackets or a reg-name.
    std::string_view host = value, port;
    if (value.starts_with('[')) {
        const auto close = value.find(']');
        if (close == std::string_view::npos) return false;
        const auto inside = value.substr(1, close - 1);
        if (inside.empty() ||
            inside.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
            return false;
        }
        const auto rest = value.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return false;
        host = {};
        port = rest.empty() ? rest : rest.substr(1);
    } else if (const auto colon = value.find(':'); colon != std::string_view::npos) {
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
    }
    static constexpr std::string_view nameChars =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*+,;=%";
    if (host.find_first_not_of(nameChars) != std::string_view::npos) return false;
    for (auto at = host.find('%'); at != std::string_view::npos; at = host.find('%', at + 1)) {
        if (at + 2 >= host.size() || !std::isxdigit(static_cast<unsigned char>(host[at + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(host[at + 2]))) {
            return false;
        }
    }
    return port.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<RequestTarget> splitTarget(std::string_view target) {
    target = target.substr(0, target.find('#'));
    RequestTarget out;
    if (!target.starts_with('/')) {
        // scheme "://" authority path-abempty: the scheme is ours to check, case aside.
        const auto colon = target.find("://");
        if (colon == std::string_view::npos) return std::nullopt;
        std::string scheme(target.substr(0, colon));
        for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "http" && scheme != "https") return std::nullopt;
        const auto rest = target.substr(colon + 3);
        const auto end = rest.find_first_of("/?");
        out.authority = rest.substr(0, end);
        if (out.authority.empty()) return std::nullopt;
        out.absolute = true;
        target = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
        if (target.starts_with('?')) {
            out.path = "/";
            out.query = target.substr(1);
            return out;
        }
    }
    const auto question = target.find('?');
    out.path = target.substr(0, question);
    if (question != std::string_view::npos) out.query = target.substr(question + 1);
    return out;
}

VersionFix fixRequestVersion(char* line, std::size_t size) {
    std::string_view text(line, size);
    if (text.ends_with("\r\n")) {
        text.remove_suffix(2);
    } else if (text.ends_with('\n')) {
        text.remove_suffix(1);
    } else {
        return VersionFix::none;
    }
    const auto space = text.rfind(' ');
    if (space == std::string_view::npos) return VersionFix::none;
    const auto version = text.substr(space + 1);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (version.size() != 8 || !version.starts_with("HTTP/") || !digit(version[5]) ||
        version[6] != '.' || !digit(version[7])) {
        return VersionFix::none;
    }
    if (version[5] != '1') return VersionFix::unsupported;
    if (version[7] <= '1') return VersionFix::none;
    line[space + 1 + 7] = '1';
    return VersionFix::rewritten;
}

std::string addressPrefix(const net::ip::address& address) {
    if (address.is_v6() && !address.to_v6().is_v4_mapped()) {
        const auto bytes = address.to_v6().to_bytes();
        std::string out;
        for (std::size_t i = 0; i < 8; i += 2) {
            fmt::format_to(std::back_inserter(out), "{:x}:", bytes[i] << 8 | bytes[i + 1]);
        }
        return out + ":/64";
    }
    const auto v4 = address.is_v4() ? address.to_v4()
                                    : net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    const auto bytes = v4.to_bytes();
    return fmt::format("{}.{}.{}.0/24", bytes[0], bytes[1], bytes[2]);
}

ConnectionShares::Admission ConnectionShares::admit(const std::string& client,
                                                    const std::string& prefix,
                                                    const ServerLimits& limits) {
    std::lock_guard lock(mutex_);
    if (total_ >= limits.maxConnections) return Admission::full;
    const auto mine = perClient_.find(client);
    if (mine != perClient_.end() && mine->second >= limits.maxClientConnections) {
        return Admission::clientShare;
    }
    const auto neighbours = perPrefix_.find(prefix);
    if (neighbours != perPrefix_.end() && neighbours->second >= limits.maxPrefixConnections) {
        return Admission::prefixShare;
    }
    ++perClient_[client];
    ++perPrefix_[prefix];
    open_.store(++total_, std::memory_order_relaxed);
    return Admission::admitted;
}

void ConnectionShares::release(const std::string& client, const std::string& prefix) {
    std::lock_guard lock(mutex_);
    open_.store(--total_, std::memory_order_relaxed);
    if (const auto it = perClient_.find(client); it != perClient_.end() && --it->second == 0) {
        perClient_.erase(it);
    }
    if (const auto it = perPrefix_.find(prefix); it != perPrefix_.end() && --it->second == 0) {
        perPrefix_.erase(it);
    }
}

class SessionBase {
public:
    virtual ~SessionBase() = default;
    /// Closes the connection unless a request is being answered on it.
    virtual void closeWhenIdle() = 0;
    /// Closes a connection that idles, to make room; only for the sessions on the idle list.
    virtual void evict() = 0;

    // The connection's place on its loop's idle list, while it waits for a request.
    SessionBase* idlePrev = nullptr;
    SessionBase* idleNext = nullptr;
    bool idleListed = false;
    std::chrono::steady_clock::time_point idleSince{};
};

namespace {

/// One serving thread with its event loop, and the connections on it that wait for a request,
/// oldest first. The list is the loop's own: only its thread touches it.
struct Worker {
    std::size_t index = 0;                    ///< its shard of the request metrics
    std::atomic<std::size_t> connections{0};  ///< open on this loop
    SessionBase* idleHead = nullptr;
    SessionBase* idleTail = nullptr;
    /// When the oldest waiting connection began to wait, in steady-clock ticks, for the
    /// accepting thread to pick the loop to make room on; the largest value when none waits.
    std::atomic<std::int64_t> oldestIdle{std::numeric_limits<std::int64_t>::max()};
    /// Closings asked of this loop and not yet made.
    std::atomic<int> closing{0};
    net::io_context io{1};
    net::executor_work_guard<net::io_context::executor_type> busy = net::make_work_guard(io);
    std::thread thread;

    void listIdle(SessionBase& s, std::chrono::steady_clock::time_point now) {
        if (s.idleListed) return;
        s.idleListed = true;
        s.idleSince = now;
        s.idlePrev = idleTail;
        s.idleNext = nullptr;
        (idleTail ? idleTail->idleNext : idleHead) = &s;
        idleTail = &s;
        if (idleHead == &s) publishOldest();
    }
    void unlistIdle(SessionBase& s) {
        if (!s.idleListed) return;
        s.idleListed = false;
        const bool wasHead = idleHead == &s;
        (s.idlePrev ? s.idlePrev->idleNext : idleHead) = s.idleNext;
        (s.idleNext ? s.idleNext->idlePrev : idleTail) = s.idlePrev;
        s.idlePrev = s.idleNext = nullptr;
        if (wasHead) publishOldest();
    }
    void publishOldest() {
        oldestIdle.store(idleHead ? idleHead->idleSince.time_since_epoch().count()
                                  : std::numeric_limits<std::int64_t>::max(),
                         std::memory_order_relaxed);
    }
};

/// A loop takes this many connections before the next loop takes any: a loop
/// with several busy connections often finds more than one ready when it wakes,
/// where with one connection each every request would wake a thread of its own.
/// Once every loop has this many, the emptiest takes the next.
constexpr std::size_t kConnectionsPerLoop = 8;

Worker& nextWorker(const std::vector<std::unique_ptr<Worker>>& workers) {
    Worker* emptiest = workers.front().get();
    for (const auto& w : workers) {
        const std::size_t open = w->connections.load(std::memory_order_relaxed);
        if (open < kConnectionsPerLoop) return *w;
        if (open < emptiest->connections.load(std::memory_order_relaxed)) emptiest = w.get();
    }
    return *emptiest;
}

}  // namespace

struct HttpServer::Impl {
    ssl::context& tls;
    Routes& routes;
    AccessLog& log;
    ServerLimits limits;
    SlowLane& slowLane;

    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<bool> stopping{false};
    ConnectionShares shares;
    std::mutex sessionsMutex;
    std::uint64_t nextSession = 0;
    std::unordered_map<std::uint64_t, std::weak_ptr<SessionBase>> sessions;
    std::vector<std::shared_ptr<tcp::acceptor>> acceptors;
    /// Open connections from which on idle ones are closed to make room, oldest first, and
    /// the deadlines of waiting ones shortened: the rest of the table is for newcomers.
    std::size_t pressureMark;
    /// A descriptor held back for the moment there are none left: given up, it lets the
    /// server accept the waiting connection and answer it 503 instead of leaving it hanging.
    int spareDescriptor = -1;
    ConnectionCounts counts;

    RequestMetrics* metrics;

    Impl(ssl::context& t, Routes& r, AccessLog& l, ServerLimits lim, SlowLane& lane,
         RequestMetrics* m)
        : tls(t), routes(r), log(l), limits(lim), slowLane(lane), metrics(m) {
        for (unsigned i = 0; i < std::max(1u, limits.threads); ++i) {
            workers.push_back(std::make_unique<Worker>());
            workers.back()->index = i;
        }
        const auto headroom = std::max<std::size_t>(1, limits.maxConnections / 16);
        pressureMark = limits.maxConnections > headroom ? limits.maxConnections - headroom : 0;
        spareDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    ~Impl() {
        if (spareDescriptor >= 0) ::close(spareDescriptor);
    }

    bool underPressure() const { return shares.open() >= pressureMark; }

    /// Closes the connection that has waited longest for a request, on whichever loop it is.
    /// A connection that is being read or answered is never taken.
    void makeRoom(std::size_t hops = 0) {
        // Newcomers come in bursts, faster than a loop runs the closing: each loop takes one
        // closing at a time, so that a burst takes the oldest of several loops instead of
        // all the idlers of one, the newest among them.
        Worker* oldest = nullptr;
        auto since = std::numeric_limits<std::int64_t>::max();
        for (int round = 0; round < 2 && !oldest; ++round) {
            for (const auto& w : workers) {
                const auto t = w->oldestIdle.load(std::memory_order_relaxed);
                if (t < since && (round > 0 || w->closing.load(std::memory_order_relaxed) == 0)) {
                    since = t;
                    oldest = w.get();
                }
            }
        }
        if (!oldest) return;
        ++oldest->closing;
        net::post(oldest->io, [this, oldest, hops] {
            --oldest->closing;
            if (auto* head = oldest->idleHead) {
                ++counts.evicted;
                head->evict();
            } else if (hops < workers.size()) {
                makeRoom(hops + 1);
            }
        });
    }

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

// What a client that speaks plain HTTP to the TLS port gets, unencrypted, so that it can be read.
constexpr std::string_view plainTextRefusal =
    "HTTP/1.1 400 Bad Request\r\nServer: varnholt-server\r\n"
    "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 60\r\nConnection: close\r\n\r\n"
    "error: this port speaks HTTPS; send the request through TLS\n";
static_assert(plainTextRefusal.size() - plainTextRefusal.find("\r\n\r\n") - 4 == 60);

/// Why a request cannot be taken as it stands, or "".
std::string_view framingProblem(const http::request_parser<http::empty_body>& parser,
                                bool absoluteTarget) {
    const auto& req = parser.get();
    // None of our routes takes a body. Taking one that is framed in a way another server on the
    // path might read differently is how a second request is smuggled in, so both are refused
    // and the connection closed before anything after the header is read.
    if (req.count(http::field::transfer_encoding) > 0) return "Transfer-Encoding is not accepted";
    if (!parser.is_done()) return "requests carry no body here";
    const auto hosts = req.count(http::field::host);
    if (hosts == 0 && req.version() >= 11) return "an HTTP/1.1 request needs a Host field";
    if (hosts > 1) return "more than one Host field";
    // With an absolute-form target the Host field is ignored, as the target names the host.
    if (hosts == 1 && !absoluteTarget && !validHostField(req[http::field::host])) {
        return "malformed Host field";
    }
    return {};
}

template <bool Tls>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Tls>> {
    using Stream = std::conditional_t<Tls, ssl::stream<Socket>, Socket>;
    using Clock = std::chrono::steady_clock;

public:
    Session(std::shared_ptr<HttpServer::Impl> impl, Worker& worker, Socket&& socket,
            std::string client, std::string prefix, Listener listener) requires(Tls)
        : impl_(std::move(impl)),
          worker_(worker),
          io_(worker.io),
          stream_(std::move(socket), impl_->tls),
          timer_(io_),
          client_(std::move(client)),
          prefix_(std::move(prefix)),
          listener_(listener) {}
    Session(std::shared_ptr<HttpServer::Impl> impl, Worker& worker, Socket&& socket,
            std::string client, std::string prefix, Listener listener) requires(!Tls)
        : impl_(std::move(impl)),
          worker_(worker),
          io_(worker.io),
          stream_(std::move(socket)),
          timer_(io_),
          client_(std::move(client)),
          prefix_(std::move(prefix)),
          listener_(listener) {}

    ~Session() override {
        worker_.unlistIdle(*this);
        --worker_.connections;
        impl_->withdraw(id_);
        giveBackShare();
    }

    /// Runs on the connection's own thread, like every later step.
    void start() {
        id_ = impl_->enrol(this->weak_from_this());
        // Enrolled before the look, so that shutdown() either finds it or it sees the stop.
        if (impl_->stopping) return close(false);
        expireAfter(waitLimit(impl_->limits.firstByteTimeout));
        // It has sent nothing yet: the first to go when room is needed.
        worker_.listIdle(*this, Clock::now());
        if constexpr (Tls) {
            lookAtFirstBytes();
        } else {
            waitForRequest();
        }
    }

    void closeWhenIdle() override {
        net::post(io_, [self = this->shared_from_this()] {
            beast::error_code closedAlready;
            if (!self->busy_) self->socket().cancel(closedAlready);
        });
    }

    void evict() override {
        worker_.unlistIdle(*this);
        // Explained to the waiting read as a deadline passed: no goodbye, the room is needed.
        timedOut_ = true;
        beast::error_code ignored;
        socket().close(ignored);
    }

private:
    /// A wait for a request, shortened while the table is near full.
    Clock::duration waitLimit(Clock::duration wait) const {
        return impl_->underPressure()
                   ? std::min<Clock::duration>(wait, impl_->limits.pressureTimeout)
                   : wait;
    }

    Socket& socket() {
        if constexpr (Tls) {
            return stream_.next_layer();
        } else {
            return stream_;
        }
    }

    // One timer per connection, armed for the deadline and moved only when the deadline comes
    // earlier: the steps of an answer push the deadline later many times a second, and a timer
    // reset on each of them would cost more than the step. When it fires past the deadline the
    // socket closes, and whatever waits on it ends with an error that `timedOut_` explains.
    void expireAfter(Clock::duration timeout) {
        deadline_ = Clock::now() + timeout;
        if (!timerArmed_ || deadline_ < armedFor_) armTimer();
    }

    void armTimer() {
        timerArmed_ = true;
        armedFor_ = deadline_;
        timer_.expires_at(deadline_);
        timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (ec == net::error::operation_aborted) return;  // moved, or the connection ended
            self->timerArmed_ = false;
            if (Clock::now() < self->deadline_) return self->armTimer();
            self->timedOut_ = true;
            beast::error_code ignored;
            self->socket().close(ignored);
        });
    }

    // A TLS connection starts with a handshake record; anything else is most likely plain HTTP
    // sent to the wrong port, and gets an answer it can read instead of a TLS alert.
    void lookAtFirstBytes() requires(Tls) {
        socket().async_read_some(buffer_.prepare(2048), [self = this->shared_from_this()](
                                                            beast::error_code ec, std::size_t n) {
            self->buffer_.commit(n);
            if (ec) return self->close(false);
            self->worker_.unlistIdle(*self);
            const auto* bytes = static_cast<const unsigned char*>(self->buffer_.data().data());
            if (bytes[0] != 0x16) return self->refusePlainText();
            self->stream_.async_handshake(ssl::stream_base::server, self->buffer_.data(),
                                          [self](beast::error_code e, std::size_t used) {
                                              self->buffer_.consume(used);
                                              if (e) return self->close(false);
                                              self->waitForRequest();
                                          });
        });
    }

    void refusePlainText() requires(Tls) {
        started_ = Clock::now();
        recordAnswer(400, plainTextRefusal.size() - plainTextRefusal.find("\r\n\r\n") - 4,
                     Response::noRoute);
        net::async_write(socket(), net::buffer(plainTextRefusal),
                         [self = this->shared_from_this()](beast::error_code, std::size_t) {
                             self->close(false);
                         });
    }

    // Until the first request begins, the short first-byte deadline set at the start holds;
    // after that a kept-alive connection may idle for the idle timeout. Once a request has
    // begun it must arrive whole within the read timeout, so a slow sender cannot hold it.
    void waitForRequest() {
        busy_ = false;
        if (impl_->stopping) return close(true);
        const auto now = Clock::now();
        if (answered_ > 0) {
            expireAfter(waitLimit(impl_->limits.idleTimeout));
        } else if (impl_->underPressure() && deadline_ > now + impl_->limits.pressureTimeout) {
            expireAfter(impl_->limits.pressureTimeout);
        }
        worker_.listIdle(*this, now);
        awaitRequestBytes();
    }

    void awaitRequestBytes() {
        if (skipBlankLines()) return readRequest();
        stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](
                                                           beast::error_code ec, std::size_t n) {
            self->buffer_.commit(n);
            if (ec) return self->close(!self->timedOut_);
            self->awaitRequestBytes();
        });
    }

    /// Empty lines before a request line are ignored, as a robust server does. True when
    /// something else follows; a lone CR may still become an empty line and waits for more.
    bool skipBlankLines() {
        const auto data = buffer_.data();
        const std::string_view bytes(static_cast<const char*>(data.data()), data.size());
        std::size_t skip = 0;
        while (skip < bytes.size()) {
            if (bytes[skip] == '\n') {
                ++skip;
            } else if (bytes.substr(skip, 2) == "\r\n") {
                skip += 2;
            } else {
                break;
            }
        }
        buffer_.consume(skip);
        return buffer_.size() > 0 && bytes.substr(skip) != "\r";
    }

    void readRequest() {
        busy_ = true;
        worker_.unlistIdle(*this);
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(impl_->limits.maxHeaderBytes));
        expireAfter(impl_->limits.readTimeout);
        started_ = Clock::now();
        // What the log shows for a request that cannot be read.
        method_.assign(1, '-');
        path_.assign(1, '-');
        readRequestLine();
    }

    // The parser knows HTTP/1.0 and 1.1 alone, where a later HTTP/1.x is to be read as 1.1:
    // so the request line is looked at, and its version mended, before the parser sees it.
    void readRequestLine() {
        const auto data = buffer_.data();
        auto* bytes = static_cast<char*>(data.data());
        const std::string_view view(bytes, data.size());
        const auto end = view.find('\n');
        if (end == std::string_view::npos) {
            // A line longer than any target we take goes to the parser, which refuses it.
            if (view.size() > impl_->limits.maxHeaderBytes) return readHeader();
            stream_.async_read_some(
                buffer_.prepare(4096),
                [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                    self->buffer_.commit(n);
                    if (ec) return self->close(!self->timedOut_);
                    self->readRequestLine();
                });
            return;
        }
        if (fixRequestVersion(bytes, end + 1) == VersionFix::unsupported) {
            keepAlive_ = false;
            return respond(simple(505, "only HTTP/1.x is spoken here"));
        }
        readHeader();
    }

    void readHeader() {
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](
                                    beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (timedOut_) return close(false);
        if (ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::operation_aborted) {
            return close(true);
        }
        keepAlive_ = false;
        if (ec == http::error::header_limit) return respond(simple(431, "header too large"));
        if (ec) return respond(simple(400, "malformed request"));

        const auto& req = parser_->get();
        method_ = std::string(req.method_string());
        const auto target = splitTarget(req.target());
        path_ = target ? std::string(target->path) : std::string(req.target().substr(0, 200));
        if (const auto problem = framingProblem(*parser_, target && target->absolute);
            !problem.empty()) {
            return respond(simple(400, problem));
        }
        keepAlive_ = req.keep_alive();
        head_ = req.method() == http::verb::head;
        if (req.method() != http::verb::get && !head_) {
            auto refusal = simple(405, "only GET and HEAD");
            refusal.allow = "GET, HEAD";
            return respond(std::move(refusal));
        }
        if (req.target().size() > impl_->limits.maxTargetLength) {
            keepAlive_ = false;
            return respond(simple(414, "URL too long"));
        }
        if (!target) {
            keepAlive_ = false;
            return respond(simple(400, "malformed target"));
        }
        // An absolute-form target names its host itself, and that one counts.
        if (target->absolute && !validHostField(target->authority)) {
            keepAlive_ = false;
            return respond(simple(400, "malformed host in the target"));
        }

        Request request;
        request.method = method_;
        request.path = path_;
        request.query = target->query;
        request.client = client_;
        request.prefix = prefix_;
        request.acceptEncoding = req[http::field::accept_encoding];
        request.ifNoneMatch = req[http::field::if_none_match];
        request.listener = listener_;
        if (impl_->routes.isSlow(request)) return answerOnSlowLane(request);
        respond(answer(request));
    }

    void answerOnSlowLane(const Request& request) {
        // The request is in whole, and the wait for the lane is the server's, not the
        // client's: the read deadline must not cut it, however long a loaded machine takes
        // to hash. The timer, when it fires, finds the deadline later and waits on; respond()
        // sets the next one.
        deadline_ = Clock::time_point::max();
        // The guards keep this connection's event loop running until the answer is back.
        const bool queued = impl_->slowLane.submit(
            client_,
            [self = this->shared_from_this(), request,
             guard = net::make_work_guard(io_)]() mutable {
                auto response = self->answer(request);
                net::post(self->io_, [self, response = std::move(response)]() mutable {
                    self->respond(std::move(response));
                });
            },
            [self = this->shared_from_this(), guard = net::make_work_guard(io_)] {
                net::post(self->io_, [self] { self->respond(busy()); });
            });
        if (!queued) respond(busy());
    }

    static Response busy() {
        auto r = simple(503, "too many requests of this kind at once; try again shortly");
        r.retryAfter = std::chrono::seconds(1);
        return r;
    }

    Response answer(const Request& request) {
        try {
            return impl_->routes.handle(request);
        } catch (const StorageError& e) {
            std::fprintf(stderr, "varnholt-server: %s %s failed: %s\n", method_.c_str(),
                         path_.c_str(), e.what());
            if (!e.unavailable()) return simple(500, "internal error");
            // Out of disk space or descriptors, or the database restarting: nothing was
            // stored, and the same request will do a little later.
            auto r = simple(503, "the database is out of reach for now; try again shortly");
            r.retryAfter = std::chrono::seconds(2);
            return r;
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

    void recordAnswer(unsigned status, std::size_t bytes, std::size_t route) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_);
        impl_->log.record(client_, method_, path_, status, bytes, elapsed);
        if (impl_->metrics) {
            impl_->metrics->record(
                worker_.index,
                route != Response::noRoute ? route : impl_->routes.routeOf(path_, listener_),
                status, elapsed);
        }
    }

    void respond(Response r) {
        keepAlive_ = keepAlive_ && !impl_->stopping;
        // Files of the pack are sent from where they lie in memory, without a copy.
        body_ = r.file ? std::string() : std::move(r.body);
        const std::string_view body = r.file ? std::string_view(r.file->body) : body_;
        out_.clear();
        auto to = std::back_inserter(out_);
        fmt::format_to(to, "HTTP/1.1 {} {}\r\nServer: varnholt-server\r\nContent-Type: {}\r\n",
                       r.status, http::obsolete_reason(static_cast<http::status>(r.status)),
                       r.contentType);
        if (!r.allow.empty()) fmt::format_to(to, "Allow: {}\r\n", r.allow);
        for (const auto& [name, value] : r.headers) fmt::format_to(to, "{}: {}\r\n", name, value);
        if (r.retryAfter.count() > 0)
            fmt::format_to(to, "Retry-After: {}\r\n", r.retryAfter.count());
        if (!keepAlive_) out_ += "Connection: close\r\n";
        // The length stays that of the GET answer for HEAD, which gets no body.
        // A 304 has no body, and a length there would have to be that of the 200.
        if (r.status == 304) {
            out_ += "\r\n";
        } else {
            fmt::format_to(to, "Content-Length: {}\r\n\r\n", body.size());
        }
        const std::string_view sent = head_ ? std::string_view() : body;
        // A TLS record per write: a small answer goes out whole in one.
        const bool inOne = Tls && sent.size() <= 16 * 1024;
        if (inOne) out_ += sent;
        // In the file before the answer leaves: an answer the client has is never missing
        // from the log, whatever happens to the process afterwards.
        // Answers that the routes made name their route; the server's own refusals are
        // looked up by their path.
        recordAnswer(r.status, sent.size(), r.route);
        // A music track is a megabyte; a phone on a poor network needs longer than a request.
        expireAfter(std::max(impl_->limits.readTimeout, std::chrono::seconds(60)));
        const std::array<net::const_buffer, 2> buffers{
            net::buffer(out_), inOne ? net::const_buffer() : net::buffer(sent)};
        net::async_write(stream_, buffers,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             self->onWritten(ec);
                         });
    }

    void onWritten(beast::error_code ec) {
        head_ = false;
        ++answered_;
        if (ec || !keepAlive_) return close(!ec);
        waitForRequest();
    }

    void close(bool graceful) {
        worker_.unlistIdle(*this);
        if constexpr (Tls) {
            if (graceful && !timedOut_) {
                expireAfter(std::chrono::seconds(2));
                stream_.async_shutdown(
                    [self = this->shared_from_this()](beast::error_code) { self->closeSocket(); });
                return;
            }
        } else {
            beast::error_code ignored;
            socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
        closeSocket();
    }

    void closeSocket() {
        beast::error_code ignored;
        socket().close(ignored);
        timer_.cancel();
        // The place in the table is free once the socket is: the session itself may last a
        // little longer, until the handlers that still hold it have run.
        giveBackShare();
    }

    void giveBackShare() {
        if (shareHeld_) impl_->shares.release(client_, prefix_);
        shareHeld_ = false;
    }

    std::shared_ptr<HttpServer::Impl> impl_;
    Worker& worker_;
    net::io_context& io_;
    Stream stream_;
    net::steady_timer timer_;
    Clock::time_point deadline_{}, armedFor_{};
    bool timerArmed_ = false, timedOut_ = false;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::string out_, body_;
    std::uint64_t id_ = 0;
    std::string client_, prefix_, method_ = "-", path_ = "-";
    Listener listener_;
    bool shareHeld_ = true;
    bool busy_ = false, keepAlive_ = false, head_ = false;
    std::uint64_t answered_ = 0;
    Clock::time_point started_{};
};

// Answered, in plain text, to an HTTP connection accepted on the spare descriptor.
constexpr std::string_view noDescriptorRefusal =
    "HTTP/1.1 503 Service Unavailable\r\nServer: varnholt-server\r\n"
    "Content-Type: text/plain; charset=utf-8\r\nRetry-After: 1\r\nContent-Length: 36\r\n"
    "Connection: close\r\n\r\nerror: too many connections at once\n";
static_assert(noDescriptorRefusal.size() - noDescriptorRefusal.find("\r\n\r\n") - 4 == 36);

/// With no descriptor left, the connection at the head of the queue would wait there until
/// one frees up, and the loop would wake for it again and again: the spare descriptor is
/// given up for a moment to take it, tell it so (a TLS client can only be closed on), and
/// close it.
void refuseForWantOfDescriptors(HttpServer::Impl& impl, tcp::acceptor& acceptor,
                                Listener listener) {
    if (impl.spareDescriptor < 0) return;
    ::close(impl.spareDescriptor);
    const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        ++impl.counts.refusedNoDescriptor;
        if (listener == Listener::http) {
            (void)::send(fd, noDescriptorRefusal.data(), noDescriptorRefusal.size(),
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(fd);
    }
    impl.spareDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void acceptLoop(std::shared_ptr<HttpServer::Impl> impl, std::shared_ptr<tcp::acceptor> acceptor,
                Listener listener) {
    // The connection is made on the event loop that `nextWorker` gives it.
    auto& worker = nextWorker(impl->workers);
    acceptor->async_accept(worker.io.get_executor(), [impl, acceptor, listener, &worker](
                                                         beast::error_code ec, Socket socket) {
        if (ec == net::error::operation_aborted || impl->stopping) return;
        if (ec == net::error::no_descriptors || ec.value() == ENFILE) {
            refuseForWantOfDescriptors(*impl, *acceptor, listener);
            impl->makeRoom();
        }
        if (ec) {
            // Pause briefly instead of spinning on a failure that may last.
            auto timer = std::make_shared<net::steady_timer>(acceptor->get_executor(),
                                                             std::chrono::milliseconds(10));
            timer->async_wait([impl, acceptor, listener, timer](beast::error_code) {
                acceptLoop(impl, acceptor, listener);
            });
            return;
        }
        beast::error_code failed;
        const auto remote = socket.remote_endpoint(failed);
        std::string client = failed ? "-" : remote.address().to_string();
        std::string prefix = failed ? "-" : addressPrefix(remote.address());
        using Admission = ConnectionShares::Admission;
        const auto admission =
            failed ? Admission::full : impl->shares.admit(client, prefix, impl->limits);
        // Near full, the connections that wait longest for a request make room, one for
        // each newcomer, so that the table never fills with idlers.
        if (admission == Admission::full || impl->shares.open() > impl->pressureMark) {
            impl->makeRoom();
        }
        // Over its share, a client's new connection is closed at once, and every other
        // client is still served.
        if (admission != Admission::admitted) {
            ++(admission == Admission::clientShare   ? impl->counts.refusedClientShare
               : admission == Admission::prefixShare ? impl->counts.refusedPrefixShare
                                                     : impl->counts.refusedFull);
            socket.close(failed);
            acceptLoop(impl, acceptor, listener);
            return;
        }
        ++impl->counts.accepted;
        // Answers go out as soon as they are written: without this, Nagle's
        // algorithm and the client's delayed acknowledgements hold the tail of
        // a larger response for tens of milliseconds.
        socket.set_option(tcp::no_delay(true), failed);
        // Counted here, before the next accept picks its loop; the session gives it back.
        ++worker.connections;
        net::post(worker.io, [impl, &worker, listener, socket = std::move(socket),
                              client = std::move(client), prefix = std::move(prefix)]() mutable {
            if (listener == Listener::https) {
                std::make_shared<Session<true>>(impl, worker, std::move(socket), std::move(client),
                                                std::move(prefix), listener)
                    ->start();
            } else {
                std::make_shared<Session<false>>(impl, worker, std::move(socket), std::move(client),
                                                 std::move(prefix), listener)
                    ->start();
            }
        });
        acceptLoop(impl, acceptor, listener);
    });
}

}  // namespace

HttpServer::HttpServer(ssl::context& tls, Routes& routes, AccessLog& log, ServerLimits limits,
                       SlowLane& slowLane, RequestMetrics* metrics)
    : impl_(std::make_shared<Impl>(tls, routes, log, limits, slowLane, metrics)) {}

const ConnectionCounts& HttpServer::counts() const { return impl_->counts; }

std::size_t HttpServer::openConnections() const { return impl_->shares.open(); }

HttpServer::~HttpServer() {
    // Handlers still queued hold their sessions, and the sessions hold the shared state: drop
    // the loops, and with them those handlers, while this object still holds it too.
    for (auto& w : impl_->workers) w->io.stop();
    impl_->acceptors.clear();
    impl_->workers.clear();
}

tcp::endpoint HttpServer::listen(Listener listener, const tcp::endpoint& at) {
    auto acceptor = std::make_shared<tcp::acceptor>(impl_->workers.front()->io);
    try {
        acceptor->open(at.protocol());
        acceptor->set_option(net::socket_base::reuse_address(true));
        acceptor->bind(at);
        acceptor->listen(net::socket_base::max_listen_connections);
    } catch (const boost::system::system_error& e) {
        const auto address = at.address().to_string();
        throw std::runtime_error(fmt::format("bind {}{}{}:{}: {}", at.address().is_v6() ? "[" : "",
                                             address, at.address().is_v6() ? "]" : "", at.port(),
                                             e.code().message()));
    }
    impl_->acceptors.push_back(acceptor);
    acceptLoop(impl_, acceptor, listener);
    return acceptor->local_endpoint();
}

void HttpServer::run() {
    auto& workers = impl_->workers;
    for (std::size_t i = 1; i < workers.size(); ++i) {
        workers[i]->thread = std::thread([w = workers[i].get()] { w->io.run(); });
    }
    workers.front()->io.run();
    for (std::size_t i = 1; i < workers.size(); ++i) workers[i]->thread.join();
}

void HttpServer::shutdown() {
    if (impl_->stopping.exchange(true)) return;
    for (auto& acceptor : impl_->acceptors) {
        net::post(acceptor->get_executor(), [acceptor] {
            beast::error_code ignored;
            acceptor->close(ignored);
        });
    }
    std::vector<std::shared_ptr<SessionBase>> open;
    {
        std::lock_guard lock(impl_->sessionsMutex);
        for (auto& [id, weak] : impl_->sessions) {
            if (auto s = weak.lock()) open.push_back(std::move(s));
        }
    }
    for (auto& s : open) s->closeWhenIdle();
    // Each loop ends once its connections have.
    for (auto& w : impl_->workers) w->busy.reset();
}

void HttpServer::stop() {
    for (auto& w : impl_->workers) w->io.stop();
}

net::io_context& HttpServer::context() { return impl_->workers.front()->io; }

}  // namespace server
