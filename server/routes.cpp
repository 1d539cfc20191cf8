/*
 * Answers the game's HTTP requests: link lists, accounts, leaderboard, upload log and health
 * checks. The constructor fills a table keyed by listener and path; handle() tries content files,
 * then web files, then that table, and marks the response with the index of its route label.
 * Handlers read their fields through nameFields or parseQuery and return early with a refusal when
 * something does not fit. Account requests spend a rate limit token before anything is parsed.
 * Many expected failures are short texts such as "no" rather than error statuses, because the game
 * reads the body.
 */
#include "server/routes.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <variant>

#include "server/query.h"
#include "server/web_files.h"

namespace server {

namespace {

constexpr std::size_t maxNameUnits = 40;  // leaderboard player and character names
// Compared with the byte size of the text, unlike the name limit above, which counts UTF-16 units.
constexpr std::size_t maxEmailBytes = 254;
constexpr std::size_t maxIdBytes = 64;
// Applied to the code as typed, before it is normalised.
constexpr std::size_t maxCodeBytes = 64;
// The mail written by sendResetMail says 30 minutes in words, so the two have to change together.
constexpr std::int64_t resetCodeSeconds = 30 * 60;

// The actions that the rate limiter counts: each account-server request per client address.
// Failed sign-ins are paced per account by the SignInGuard.
constexpr std::string_view signInAction = "sign-in";
constexpr std::string_view registerAction = "register";
constexpr std::string_view resetRequestAction = "reset-request";
constexpr std::string_view newPasswordAction = "new-password";

// Wall clock seconds since 1970, for times that are stored or shown. Sign-in pacing uses the
// guard's own clock instead.
std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Uses gmtime_r, which fills the caller's struct, so threads do not share a buffer. 0 gives
// 1970-01-01T00:00:00Z.
std::string isoTime(std::int64_t t) {
    const std::time_t time = static_cast<std::time_t>(t);
    std::tm utc{};
    gmtime_r(&time, &utc);
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", utc);
}

Response text(std::string body) {
    Response r;
    r.body = std::move(body);
    return r;
}

Response refuse(unsigned status, std::string_view why) {
    Response r;
    r.status = status;
    r.body = fmt::format("error: {}\n", why);
    return r;
}

/// The decoded "name" value of the query split into exactly `count` fields, or the refusal.
std::variant<std::vector<std::string>, Response> nameFields(const Request& req, std::size_t count) {
    // The value is split after decoding, so an escaped "*" (%2A) separates fields just like a
    // plain one. A field therefore never holds a "*", which keeps the joined answers unambiguous.
    const auto query = parseQuery(req.query);
    if (!query) return refuse(400, "malformed query encoding");
    const auto it = query->find("name");
    if (it == query->end()) return refuse(400, "the query needs a name value");
    auto fields = splitFields(it->second);
    // Empty fields count, so a caller gets exactly `count` entries and may index them without a
    // check, but has to test for empty ones itself.
    if (fields.size() != count) {
        return refuse(400, fmt::format("expected {} fields, got {}", count, fields.size()));
    }
    return fields;
}

bool tooLong(const std::string& text, std::size_t units) { return utf16Length(text) > units; }

Response tooMany(const RateLimiter::Verdict& verdict, std::string_view why) {
    auto r = refuse(429, why);
    // Never tells the client to retry after 0 seconds, which would invite an immediate repeat.
    r.retryAfter = std::max(verdict.retryAfter, std::chrono::seconds(1));
    return r;
}

bool containsDigit(const std::string& s) {
    return s.find_first_of("0123456789") != std::string::npos;
}

}  // namespace

std::string baseUrl(std::string_view scheme, std::string_view host, unsigned port) {
    const bool ipv6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
    return fmt::format("{}://{}{}{}:{}", scheme, ipv6 ? "[" : "", host, ipv6 ? "]" : "", port);
}

// Returns the first complaint, or an empty string when the password will do. The digit is tested
// before the length, so "abc" is told about the missing number and "abc1" about the 6 characters.
// Lengths are in UTF-16 units, as in registrationProblem.
std::string passwordProblem(const std::string& password) {
    if (password.empty()) return "No fields can be left empty.";
    if (!containsDigit(password)) return "Password must have at least 1 number.";
    if (utf16Length(password) > 16) return "Password must contain at most 16 characters";
    if (utf16Length(password) < 6) return "Password must contain at least 6 characters";
    return "";
}

std::string registrationProblem(const std::string& email, const std::string& name,
                                const std::string& password) {
    // The order of the game's own form, so the first complaint is the one the player would
    // have seen there.
    if (email.empty() || name.empty() || password.empty()) return "No fields can be left empty";
    // login() relies on names having no "@": it takes a login with one as an e-mail address and
    // looks it up only there.
    if (name.find_first_of("@^|()") != std::string::npos) {
        return "Username must not contain @ ^ | ( )";
    }
    if (name == email) return "Username must not be the same as email.";
    if (utf16Length(name) < 4) return "Username must contain at least 4 characters";
    if (utf16Length(name) > 10) return "Username must contain at most 10 characters";
    if (utf16Length(password) < 6) return "Password must contain at least 6 characters";
    if (utf16Length(password) > 16) return "Password must contain at most 16 characters";
    if (email.find('@') == std::string::npos || email.find(".com") == std::string::npos) {
        return "Email must be in format";
    }
    // login() and forgotPassword() answer "no" to anything longer without a lookup, which holds
    // only while registration keeps to the same limit.
    if (email.size() > maxEmailBytes) return "Email is too long";
    if (!containsDigit(password)) return "Password must contain at least 1 number";
    return "";
}

RateRules rateRules(const Settings& s) {
    // The setting is both the burst and the rate per minute: 12 allows 12 requests at once and
    // then one every 5 seconds. The actions share the rule but not the buckets, so registrations
    // do not use up sign-ins.
    const MemoryRateLimiter::Rule perClient{static_cast<double>(s.authRatePerMinute),
                                            std::chrono::minutes(1)};
    RateRules rules;
    for (const auto action :
         {signInAction, registerAction, resetRequestAction, newPasswordAction}) {
        rules.emplace(action, perClient);
    }
    return rules;
}

// Keeps references to the objects passed in, and `web` as a pointer that may be null, so they must
// outlive this object. The handlers below capture `this`, so the object must also stay where it
// was built.
Routes::Routes(const Settings& settings, Storage& storage, BoardCache& board,
               const ContentFiles& content, const PasswordHasher& hasher, RateLimiter& limiter,
               const WebFiles* web)
    : settings_(settings),
      storage_(storage),
      board_(board),
      content_(content),
      web_(web),
      hasher_(hasher),
      limiter_(limiter),
      signIns_([&] {
          SignInGuard::Rules rules;
          rules.accountFailures = settings.failedSignInsPerAccount;
          return rules;
      }()) {
    const auto https = Listener::https, http = Listener::http;
    // Content and accounts: over TLS only, since passwords and codes travel in the query.
    add(https, "/games/Varnholt/shootout.php", reads, [this](auto&) { return linkList(); });
    add(https, "/games/Varnholt/shootout_music.php", reads, [this](auto&) { return musicList(); });
    add(https, "/games/Varnholt/shootout_score", reads, [this](auto&) { return scoreList(); });
    add(https, "/plexa_varnholt_master.php", reads, [this](auto&) { return masterList(); });
    add(https, "/games/Varnholt/shootout_plexa_newbox.php", reads,
        [this](auto&) { return newbox(); });
    add(https, "/games/Varnholt/models/slots.php", reads,
        [this](auto&) { return text(settings_.slots); });
    add(https, "/games/Varnholt/models/beard.php", reads,
        [this](auto&) { return text(settings_.beards); });
    add(https, "/games/Varnholt/models/hair.php", reads,
        [this](auto&) { return text(settings_.hair); });
    add(https, "/game/Varnholt/models/names.php", reads,
        [this](auto&) { return text(settings_.names); });
    add(https, "/games/Varnholt/info.php", reads,
        [this](auto&) { return text(settings_.infoText); });
    // `changes` makes handle() refuse HEAD, and `slow` is what isSlow() reports. The three routes
    // marked slow are those that run the password hasher.
    add(https, "/games/Varnholt/login.php", slow | changes, [this](auto& r) { return login(r); });
    add(https, "/register.php", slow | changes, [this](auto& r) { return registration(r); });
    add(https, "/games/Varnholt/forgotpass.php", changes,
        [this](auto& r) { return forgotPassword(r); });
    add(https, "/newpass.php", slow | changes, [this](auto& r) { return newPassword(r); });
    add(https, "/games/Varnholt/verify.php", reads, [this](auto& r) { return verify(r); });

    // Leaderboard, upload log and the old test endpoints: plain HTTP, as the game calls
    // them, and over TLS as well, where the game runs in a page served over TLS: a
    // browser fetches nothing over plain HTTP from such a page.
    for (const auto listener : {http, https}) {
        for (int slot = 0; slot < 5; ++slot) {
            // The slot number is captured by value, so each of the five paths keeps its own number
            // after the loop has moved on.
            add(listener, fmt::format("/game/leaderboard/slot{}.php", slot), changes,
                [this, slot](auto& r) { return slotWrite(r, slot); });
        }
        add(listener, "/game/leaderboard/scores.php", reads, [this](auto&) { return scores(); });
        add(listener, "/game/leaderboard/names.php", reads, [this](auto&) { return names(); });
        add(listener, "/game/leaderboard/history.php", reads, [this](auto&) { return history(); });
        // Another path to the last slot: it writes the same place as slot4.php.
        add(listener, "/game/leaderboard/game_input5.php", changes,
            [this](auto& r) { return slotWrite(r, 4); });
        add(listener, "/game/leaderboard/game_output.php", reads,
            [this](auto&) { return slotData(); });
        add(listener, "/games/Varnholt/lastUpload.php", changes,
            [this](auto& r) { return lastUpload(r); });
        add(listener, "/plexa_test/addscore.php", changes, [this](auto& r) { return addScore(r); });
        add(listener, "/plexa_test/display.php", reads, [this](auto&) { return display(); });
    }

    // For a load balancer and the operator, on every listener: the process serves, and its
    // database answers.
    for (const auto listener : {https, http, Listener::metrics}) {
        // Touches no storage, so it still answers while the database is down; /readyz is the one
        // that asks the database.
        add(listener, "/healthz", reads, [](auto&) { return text("ok\n"); });
        add(listener, "/readyz", reads, [this](auto&) { return ready(); });
    }
    add(Listener::metrics, "/metrics", reads, [this](auto&) {
        // metrics_ may be unset, and calling an empty std::function would throw, so the body is
        // empty then.
        Response r = text(metrics_ ? metrics_() : std::string());
        r.contentType = "text/plain; version=0.0.4; charset=utf-8";
        return r;
    });
    // Each index is the size of labels_ just before its label is appended, which is the position
    // the label gets. These three labels have no entry in routes_; handle() and routeOf() use the
    // indexes directly.
    contentRoute_ = labels_.size();
    labels_.emplace_back(ContentFiles::urlPrefix);
    webRoute_ = labels_.size();
    labels_.emplace_back("/play/");
    otherRoute_ = labels_.size();
    labels_.emplace_back("other");
}

void Routes::add(Listener listener, std::string path, unsigned kind, Handler handler) {
    // A path may be served on several listeners: one label, one route per listener.
    const auto label = std::find(labels_.begin(), labels_.end(), path);
    // Computed before the push_back, which may move the elements and leave `label` dangling. For a
    // new path it equals the old size, the place the path is about to take.
    const auto index = static_cast<std::size_t>(label - labels_.begin());
    if (label == labels_.end()) labels_.push_back(path);
    // The key is the listener's number followed by the path. find() builds the same key by hand
    // from a single digit, so listener numbers must stay below 10. A second entry with the same
    // key would be ignored, as emplace keeps the first.
    routes_.emplace(std::to_string(static_cast<int>(listener)) + path,
                    Route{listener, kind, std::move(handler), index});
}

namespace {

bool webPath(std::string_view path) {
    // Matches the prefix itself or the prefix followed by "/", but not a longer word that merely
    // starts with it. Testing for equality first keeps the index in the second half inside the
    // path.
    return path == WebFiles::urlPrefix ||
           (path.starts_with(WebFiles::urlPrefix) && path[WebFiles::urlPrefix.size()] == '/');
}

}  // namespace

// Gives the label index for a path without running its handler. It must test in the same order as
// handle(), or the two would file one request under different labels.
std::size_t Routes::routeOf(std::string_view path, Listener listener) const {
    if (listener == Listener::https && path.starts_with(ContentFiles::urlPrefix)) {
        return contentRoute_;
    }
    if (listener == Listener::https && webPath(path)) return webRoute_;
    const auto it = routes_.find(std::to_string(static_cast<int>(listener)) + std::string(path));
    return it == routes_.end() ? otherRoute_ : it->second.index;
}

// The link lists put these in front of their paths, so they must be set before the first list is
// served. No lock guards them against requests running at the same time.
void Routes::setBases(std::string httpsBase, std::string httpBase) {
    httpsBase_ = std::move(httpsBase);
    httpBase_ = std::move(httpBase);
}

const Routes::Route* Routes::find(const Request& request) const {
    // Keyed by listener and path together: one lookup, no second string.
    thread_local std::string key;
    // The string belongs to the thread and keeps its memory between requests, so a lookup seldom
    // allocates and threads do not disturb each other.
    key.assign(1, static_cast<char>('0' + static_cast<int>(request.listener)));
    key.append(request.path);
    const auto it = routes_.find(key);
    return it == routes_.end() ? nullptr : &it->second;
}

bool Routes::isSlow(const Request& request) const {
    const auto* route = find(request);
    // HEAD is not slow: the slow routes are also marked `changes`, so handle() refuses it before
    // any hashing.
    return route && (route->kind & slow) && request.method != "HEAD";
}

// Every way out sets r.route, refusals included, so a response can be counted under its label.
// Unknown paths share one label, which keeps made-up paths from adding new ones.
Response Routes::handle(const Request& request) {
    if (request.listener == Listener::https && request.path.starts_with(ContentFiles::urlPrefix)) {
        if (const auto* file = content_.find(std::string(request.path))) {
            Response r;
            r.contentType = file->contentType;
            // The response carries a pointer to the file entry instead of a body.
            r.file = file;
            r.route = contentRoute_;
            return r;
        }
        auto r = refuse(404, "no such file");
        r.route = contentRoute_;
        return r;
    }
    if (request.listener == Listener::https && webPath(request.path)) {
        // web_ may be null; a throwaway WebFiles built from empty arguments answers then.
        auto r = web_ ? web_->serve(request.path, request.acceptEncoding, request.ifNoneMatch)
                      : WebFiles({}, false).serve(request.path, {}, {});
        r.route = webRoute_;
        return r;
    }
    const auto* route = find(request);
    if (!route) {
        auto r = refuse(404, "no such path");
        r.route = otherRoute_;
        return r;
    }
    // A HEAD request looks harmless, but these handlers store something whatever the method, so it
    // is stopped before the handler runs.
    if ((route->kind & changes) && request.method == "HEAD") {
        auto r = refuse(405, "this path stores something and takes GET only");
        r.allow = "GET";
        r.route = route->index;
        return r;
    }
    auto r = route->handler(request);
    r.route = route->index;
    return r;
}

// Turns a StorageError into a 503 with a retry time, so that a lost database reads as "not ready"
// and not as a failed request.
Response Routes::ready() {
    try {
        storage_.ping();
        return text("ready\n");
    } catch (const StorageError& e) {
        auto r = refuse(503, std::string("the database does not answer: ") + e.what());
        r.retryAfter = std::chrono::seconds(1);
        return r;
    }
}

// The order of imageFiles() is the order of the answer, and the entries carry no names, so the
// position is what tells them apart.
Response Routes::linkList() const {
    std::vector<std::string> entries;
    for (const auto& file : imageFiles()) {
        entries.push_back(httpsBase_ + ContentFiles::urlPrefix + file);
    }
    // Two places after the portraits that the game skips; they must exist all the same.
    entries.emplace_back("-");
    entries.emplace_back("-");
    return text(joinFields(entries));
}

Response Routes::musicList() const {
    std::vector<std::string> entries;
    for (const auto& file : musicFiles()) {
        entries.push_back(httpsBase_ + ContentFiles::urlPrefix + file);
    }
    return text(joinFields(entries));
}

// Eight links told apart by position: the slots 0 to 4, then scores, names and history. They use
// the plain HTTP base, unlike the other lists, and the slot links end in "?" so that a query can
// follow.
Response Routes::scoreList() const {
    std::vector<std::string> entries;
    for (int slot = 0; slot < 5; ++slot) {
        entries.push_back(fmt::format("{}/game/leaderboard/slot{}.php?", httpBase_, slot));
    }
    entries.push_back(httpBase_ + "/game/leaderboard/scores.php");
    entries.push_back(httpBase_ + "/game/leaderboard/names.php");
    entries.push_back(httpBase_ + "/game/leaderboard/history.php");
    return text(joinFields(entries));
}

Response Routes::masterList() const {
    return text(joinFields({httpsBase_ + "/games/Varnholt/shootout.php",
                            httpsBase_ + "/games/Varnholt/shootout_music.php",
                            httpsBase_ + "/games/Varnholt/shootout_score"}));
}

// A value stored in the database wins over the one in the settings, and is read anew for each
// request.
Response Routes::newbox() { return text(storage_.setting("newbox").value_or(settings_.newbox)); }

Response Routes::login(const Request& r) {
    // Taken before the fields are parsed, so malformed requests spend the client's attempts too.
    if (auto v = limiter_.take(signInAction, r.client); !v.allowed) {
        return tooMany(v, "too many sign-in attempts");
    }
    auto parsed = nameFields(r, 3);
    if (auto* error = std::get_if<Response>(&parsed)) return std::move(*error);
    const auto& f = std::get<std::vector<std::string>>(parsed);
    const std::string& login = f[0];
    const std::string& password = f[1];
    if (f[2] != "Varnholt") return refuse(400, "unknown game");
    // Longer than any login or password an account can have: it matches none.
    if (login.size() > maxEmailBytes || tooLong(password, 16)) return text("no");
    // Returns before the guard, so an empty field is not recorded as a failed guess against an
    // account.
    if (login.empty() || password.empty()) return text("no");
    // User names cannot hold "@" and addresses must, so the text says which one it is.
    const auto account = login.find('@') != std::string::npos ? storage_.accountByEmail(login)
                                                              : storage_.accountByName(login);
    // Failures count against the account and the address prefix, so guesses spread over many
    // addresses are held back as well. A name without an account counts by its text, so
    // that the pace does not tell which names exist.
    const std::string guessed = account ? "account " + account->id : "login " + login;
    // Hides the function now() for the rest of this method. The same moment goes to admit() and to
    // the outcome below.
    const auto now = SignInGuard::Clock::now();
    // Asked before the password is checked, so a refused attempt costs no hashing and does not
    // reveal whether the password was right. The prefixes "account " and "login " keep an account
    // id from meeting the same text typed as a login.
    if (auto v = signIns_.admit(guessed, r.client, r.prefix, now); !v.allowed) {
        ++accountLimitsHit_;
        auto refusal = refuse(429, "too many failed sign-ins for this account; try again later");
        refusal.retryAfter = v.retryAfter;
        return refusal;
    }
    // For an unknown login the comma expression calls verifyNothing and then yields false, so the
    // hasher is still used and the request ends on the same path as a wrong password.
    const bool matches = account ? hasher_.verify(account->passwordHash, password)
                                 : (hasher_.verifyNothing(password), false);
    if (!matches) {
        signIns_.failed(guessed, r.prefix, now);
        return text("no");
    }
    signIns_.succeeded(guessed, r.client, now);
    // A name registered here cannot hold a "*", because it came out of splitFields, so the answer
    // splits back into exactly three fields.
    return text(fmt::format("{}*{}*{}", account->id, account->name, account->music));
}

// The fields are e-mail, name, password, gender, age band, music preference and game. Broken rules
// get a 400 with the reason, while a taken name or address gets the plain answer "um" or "em".
Response Routes::registration(const Request& r) {
    if (auto v = limiter_.take(registerAction, r.client); !v.allowed) {
        return tooMany(v, "too many registrations");
    }
    auto parsed = nameFields(r, 7);
    if (auto* error = std::get_if<Response>(&parsed)) return std::move(*error);
    const auto& f = std::get<std::vector<std::string>>(parsed);
    Account a;
    a.email = f[0];
    a.name = f[1];
    const std::string& password = f[2];
    a.gender = f[3];
    a.age = f[4];
    if (f[6] != "Varnholt") return refuse(400, "unknown game");
    if (auto problem = registrationProblem(a.email, a.name, password); !problem.empty()) {
        return refuse(400, problem);
    }
    // The empty string is in both lists, so gender and age may be left out. The lists are static
    // and are built once.
    static const std::vector<std::string> genders{"", "Unspecified", "Male", "Female"};
    static const std::vector<std::string> ages{"", "13-27", "28-40", "41-59", "60+"};
    if (std::find(genders.begin(), genders.end(), a.gender) == genders.end()) {
        return refuse(400, "unknown gender");
    }
    if (std::find(ages.begin(), ages.end(), a.age) == ages.end()) {
        return refuse(400, "unknown age band");
    }
    const auto music = parseInt32(f[5]);
    if (!music || *music < 0 || *music > 4) return refuse(400, "music preference must be 0 to 4");
    a.music = *music;
    // Checked before the costly hash; the insert checks again inside its transaction.
    if (storage_.accountByName(a.name)) return text("um");
    if (storage_.accountByEmail(a.email)) return text("em");
    a.id = newAccountId();
    a.passwordHash = hasher_.hash(password);
    a.createdAt = now();
    // Another registration may take the name or address while the password is being hashed, so the
    // result of the insert decides and gives the same answers as the early checks.
    switch (storage_.createAccount(a)) {
        case CreateResult::nameTaken:
            return text("um");
        case CreateResult::emailTaken:
            return text("em");
        case CreateResult::created:
            break;
    }
    return text("ok");
}

Response Routes::forgotPassword(const Request& r) {
    if (auto v = limiter_.take(resetRequestAction, r.client); !v.allowed) {
        return tooMany(v, "too many reset requests");
    }
    auto parsed = nameFields(r, 1);
    if (auto* error = std::get_if<Response>(&parsed)) return std::move(*error);
    const auto& email = std::get<std::vector<std::string>>(parsed)[0];
    // Longer than any address an account can have: it matches none.
    const auto account = email.empty() || email.size() > maxEmailBytes
                             ? std::nullopt
                             : storage_.accountByEmail(email);
    if (!account) return text("no");
    const auto code = newResetCode();
    // Storage gets only the hash of the code; the code itself goes only into the mail. Storing
    // comes first, so the code can already be redeemed when the mail appears.
    storage_.addResetCode(account->id, hashResetCode(code), now() + resetCodeSeconds);
    sendResetMail(*account, code);
    // The game logs this answer, so it must not carry the code.
    return text("sent");
}

Response Routes::newPassword(const Request& r) {
    if (auto v = limiter_.take(newPasswordAction, r.client); !v.allowed) {
        return tooMany(v, "too many attempts");
    }
    auto parsed = nameFields(r, 2);
    if (auto* error = std::get_if<Response>(&parsed)) return std::move(*error);
    const auto& f = std::get<std::vector<std::string>>(parsed);
    // Checked before the code is looked at, so a password that breaks the rules does not use the
    // code up.
    if (auto problem = passwordProblem(f[0]); !problem.empty()) return refuse(400, problem);
    // Far longer than any code, however it is typed: it matches none.
    const auto code = f[1].size() > maxCodeBytes ? std::nullopt : normaliseResetCode(f[1]);
    if (!code) return text("no");
    // The new password is hashed before the call, so a wrong code costs a hash as well. One call
    // checks the code and passes on the new hash, and a false result gives the same "no" as an
    // unreadable code.
    if (!storage_.redeemResetCode(hashResetCode(*code), now(), hasher_.hash(f[0]))) {
        return text("no");
    }
    return text("changed");
}

Response Routes::verify(const Request& r) {
    auto parsed = nameFields(r, 1);
    if (auto* error = std::get_if<Response>(&parsed)) return std::move(*error);
    const auto& id = std::get<std::vector<std::string>>(parsed)[0];
    if (id.size() > maxIdBytes) return refuse(400, "field too long");
    // An empty id is answered without asking the storage.
    if (id.empty() || !storage_.accountById(id)) return text("no");
    return text("yes");
}

// Takes player, character and score; the slot comes from the path, not from the query. The write
// goes through board_, which also makes the answers for scores(), names() and slotData(), and not
// straight to storage_.
Response Routes::slotWrite(const Request& r, int slot) {
    auto parsed = nameFields(r, 3);
    if (auto* error = std::get_if<Response>(&parsed)) return std::move(*error);
    const auto& f = std::get<std::vector<std::string>>(parsed);
    if (tooLong(f[0], maxNameUnits) || tooLong(f[1], maxNameUnits)) {
        return refuse(400, "name too long");
    }
    const auto score = parseInt32(f[2]);
    if (!score) return refuse(400, "score must be a 32-bit decimal integer");
    board_.writeSlot(slot, {f[0], f[1], *score}, now());
    return text("ok");
}

// Sends text that the board cache supplies, without a storage call here. names() and slotData() do
// the same.
Response Routes::scores() { return text(board_.answers().scores); }

Response Routes::names() { return text(board_.answers().names); }

// Reads the storage for each request, at most settings_.historyLimit writes. A write takes five
// fields, so three writes give a list of 15.
Response Routes::history() {
    std::vector<std::string> pieces;
    for (const auto& w : storage_.slotHistory(settings_.historyLimit)) {
        pieces.push_back(isoTime(w.time));
        pieces.push_back(std::to_string(w.slot));
        pieces.push_back(w.entry.player);
        pieces.push_back(w.entry.character);
        pieces.push_back(std::to_string(w.entry.score));
    }
    return text(joinFields(pieces));
}

Response Routes::slotData() { return text(board_.answers().slotData); }

// The score comes first here, unlike in slotWrite, where it is the last field. The second field is
// measured in bytes against the id limit and the third in UTF-16 units.
Response Routes::lastUpload(const Request& r) {
    auto parsed = nameFields(r, 3);
    if (auto* error = std::get_if<Response>(&parsed)) return std::move(*error);
    const auto& f = std::get<std::vector<std::string>>(parsed);
    const auto score = parseInt32(f[0]);
    if (!score) return refuse(400, "score must be a 32-bit decimal integer");
    if (f[1].size() > maxIdBytes || tooLong(f[2], maxNameUnits)) {
        return refuse(400, "field too long");
    }
    storage_.addUploadReport({now(), *score, f[1], f[2]});
    return text("ok");
}

// Reads three separate query values instead of one "name" value split on "*".
Response Routes::addScore(const Request& r) {
    const auto query = parseQuery(r.query);
    if (!query) return refuse(400, "malformed query encoding");
    const auto name = query->find("name"), score = query->find("score"), hash = query->find("hash");
    if (name == query->end() || score == query->end() || hash == query->end()) {
        return refuse(400, "name, score and hash are needed");
    }
    if (tooLong(name->second, maxNameUnits)) return refuse(400, "name too long");
    const auto value = parseInt32(score->second);
    if (!value) return refuse(400, "score must be a 32-bit decimal integer");
    // Hashes the score as it was sent, not the parsed number: "007" has to be hashed as "007"
    // although 7 is stored.
    const auto expected = md5Hex(name->second + score->second + settings_.sharedKey);
    // Compares in constant time, so the time taken does not tell how much of the hash was right.
    if (!constantTimeEquals(expected, hash->second)) return refuse(403, "hash does not match");
    storage_.addTestScore({now(), name->second, *value});
    return text("ok");
}

Response Routes::display() {
    std::vector<std::string> pieces;
    // A score takes two fields, so the answer has at most 200.
    for (const auto& s : storage_.testScores(100)) {
        pieces.push_back(s.name);
        pieces.push_back(std::to_string(s.score));
    }
    return text(joinFields(pieces));
}

// Puts the mail into the outbox folder as a file for a mailer to collect. It throws when the file
// cannot be written, and forgotPassword() then does not answer "sent".
void Routes::sendResetMail(const Account& account, const std::string& code) {
    const auto dir = settings_.outboxDir();
    std::filesystem::create_directories(dir);
    const auto stamp = now();
    // The seconds alone would clash for two mails in the same second, so 12 characters of a fresh
    // id are added.
    const auto base = fmt::format("{}-{}", stamp, newAccountId().substr(0, 12));
    const auto temporary = dir / (base + ".tmp");
    // A blank line ends the headers. An address registered here cannot hold a line break, which
    // would start another header, because parseQuery refuses control characters.
    const auto body = fmt::format(
        "To: {}\nSubject: Your Varnholt password reset code\nDate: {}\n"
        "Content-Type: text/plain; charset=utf-8\n\n"
        "Hello {},\n\nsomeone, we hope you, asked to reset the password of your Varnholt "
        "account.\nEnter this code in the game together with your new password:\n\n    {}\n\n"
        "The code works once and expires in 30 minutes. If you did not ask for it, ignore "
        "this mail.\n",
        account.email, isoTime(stamp), account.name, code);
    // Only the owner may read a mail with a live code; the rename hands it to the mailer whole.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // O_EXCL makes an existing file of that name an error instead of overwriting a mail.
    if (fd < 0) throw std::runtime_error("cannot write to the outbox " + dir.string());
    // A short write counts as failure, and the file then keeps its .tmp name.
    const bool written = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write to the outbox " + dir.string());
    // Both names are in the same folder, so the rename does not have to copy, and the .eml name
    // appears only once the text is complete.
    std::filesystem::rename(temporary, dir / (base + ".eml"));
}

}  // namespace server
