#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/board.h"
#include "server/content_pack.h"
#include "server/passwords.h"
#include "server/rate_limiter.h"
#include "server/settings.h"
#include "server/sign_in_guard.h"
#include "server/storage.h"

namespace server {

class WebFiles;

/// The three listeners: the game's two, and the operator's own for metrics.
enum class Listener { https, http, metrics };

struct Request {
    std::string_view method;
    std::string_view path;            ///< target up to the "?", still percent-encoded
    std::string_view query;           ///< after the "?", still percent-encoded
    std::string client;               ///< remote address, for rate limits
    std::string prefix;               ///< the address's prefix (IPv4 /24, IPv6 /64)
    std::string_view acceptEncoding;  ///< the Accept-Encoding field, for the browser build
    std::string_view ifNoneMatch;     ///< the If-None-Match field, for the browser build
    Listener listener = Listener::http;
};

struct Response {
    unsigned status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    /// Set instead of `body` for files of the content pack, which outlive every response.
    const ContentFile* file = nullptr;
    /// When above zero, the client is told to wait this long before it asks again.
    std::chrono::seconds retryAfter{0};
    /// For a 405: the methods the path takes.
    std::string_view allow;
    /// Further fields of the answer (caching, coding, a redirect's Location).
    std::vector<std::pair<std::string, std::string>> headers;
    /// Which route answered, by its index in Routes::labels(), for the metrics; the server's
    /// own refusals name none, and are counted by their path.
    static constexpr std::size_t noRoute = static_cast<std::size_t>(-1);
    std::size_t route = noRoute;
};

/// Every path the game asks for, answered as the game expects. Handlers run on the server's
/// threads at the same time; the ones marked slow hash passwords and run on their own pool.
class Routes {
public:
    Routes(const Settings& settings, Storage& storage, BoardCache& board,
           const ContentFiles& content, const PasswordHasher& hasher, RateLimiter& limiter,
           const WebFiles* web = nullptr);

    /// The addresses the lists hand out, known once the listeners have their ports.
    void setBases(std::string httpsBase, std::string httpBase);

    bool isSlow(const Request& request) const;
    Response handle(const Request& request);

    /// The page /metrics serves, on the metrics listener.
    void setMetrics(std::function<std::string()> render) { metrics_ = std::move(render); }
    /// The label of each route for the metrics, by index: the paths, then the groups.
    const std::vector<std::string>& labels() const { return labels_; }
    /// The index of the route that `path` names on `listener`, or that of "other".
    std::size_t routeOf(std::string_view path, Listener listener) const;
    /// The routes' count of sign-ins held back by the limits on one account.
    std::uint64_t accountLimitsHit() const { return accountLimitsHit_.load(); }

private:
    using Handler = std::function<Response(const Request&)>;
    /// What serving a route costs and does.
    enum Kind : unsigned {
        reads = 0,
        slow = 1,     ///< hashes passwords: runs on the slow lane
        changes = 2,  ///< stores or counts something: GET only, since HEAD must change nothing
    };
    struct Route {
        Listener listener;
        unsigned kind;
        Handler handler;
        std::size_t index;
    };
    void add(Listener listener, std::string path, unsigned kind, Handler handler);
    const Route* find(const Request& request) const;

    Response linkList() const;
    Response musicList() const;
    Response scoreList() const;
    Response masterList() const;
    Response newbox();
    Response login(const Request& r);
    Response registration(const Request& r);
    Response forgotPassword(const Request& r);
    Response newPassword(const Request& r);
    Response verify(const Request& r);
    Response slotWrite(const Request& r, int slot);
    Response scores();
    Response names();
    Response history();
    Response slotData();
    Response lastUpload(const Request& r);
    Response addScore(const Request& r);
    Response display();
    Response ready();

    void sendResetMail(const Account& account, const std::string& code);

    const Settings& settings_;
    Storage& storage_;
    BoardCache& board_;
    const ContentFiles& content_;
    const WebFiles* web_;
    const PasswordHasher& hasher_;
    RateLimiter& limiter_;
    SignInGuard signIns_;
    std::string httpsBase_, httpBase_;
    std::unordered_map<std::string, Route> routes_;
    std::vector<std::string> labels_;
    std::size_t contentRoute_ = 0, webRoute_ = 0, otherRoute_ = 0;
    std::function<std::string()> metrics_;
    std::atomic<std::uint64_t> accountLimitsHit_{0};
};

using RateRules = std::map<std::string, MemoryRateLimiter::Rule, std::less<>>;
/// The limits of the actions that the routes count, from the settings.
RateRules rateRules(const Settings& settings);

/// "https://host:port", with brackets around an IPv6 host.
std::string baseUrl(std::string_view scheme, std::string_view host, unsigned port);

/// Why the server refuses an account, in the words of the game's own form; "" when it is fine.
std::string registrationProblem(const std::string& email, const std::string& name,
                                const std::string& password);
/// The rules for a new password alone (a digit, 6 to 16 UTF-16 units), in the order of the
/// game's reset form.
std::string passwordProblem(const std::string& password);

}  // namespace server
