#include "server/postgres_storage.h"

#include <fmt/format.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <charconv>
#include <optional>
#include <random>
#include <unordered_map>

namespace server {

namespace {

/// libpq's messages run over several lines ("...failed: Connection refused\n\tIs the server
/// running..."); the server's own messages are one line each.
std::string oneLine(const char* message) {
    std::string out;
    bool space = false;
    for (const char* p = message ? message : ""; *p; ++p) {
        if (*p == '\n' || *p == '\t' || *p == '\r' || *p == ' ') {
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(*p);
    }
    return out.empty() ? "unknown error" : out;
}

/// Numbers the "?" parameters as PostgreSQL wants them ($1, $2, ...), outside quotes.
std::string numberParameters(const char* sql) {
    std::string out;
    int next = 0;
    char quote = 0;
    for (const char* p = sql; *p; ++p) {
        if (quote) {
            if (*p == quote) quote = 0;
        } else if (*p == '\'' || *p == '"') {
            quote = *p;
        } else if (*p == '?') {
            out += fmt::format("${}", ++next);
            continue;
        }
        out.push_back(*p);
    }
    return out;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

/// The failure of a statement: passing when the link is lost, or when the database says it
/// lacks resources (class 53: disk, memory, connections), is shutting down or starting
/// (class 57, 57P0x) or lost the connection (class 08).
StorageError failure(PGconn* conn, const PGresult* result) {
    const std::string message =
        oneLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string_view code = state ? state : "";
    const bool passing = PQstatus(conn) == CONNECTION_BAD || code.starts_with("53") ||
                         code.starts_with("57P") || code.starts_with("08");
    return StorageError("database: " + message, passing);
}

class PostgresStatement final : public sql::Statement {
public:
    PostgresStatement(PGconn* conn, std::string name) : conn_(conn), name_(std::move(name)) {}

    void bind(int index, std::string_view text) override { slot(index) = std::string(text); }
    void bind(int index, std::int64_t value) override { slot(index) = std::to_string(value); }
    bool step() override {
        if (!result_) execute();
        return ++row_ < PQntuples(result_.get());
    }
    std::string text(int column) const override {
        return std::string(PQgetvalue(result_.get(), row_, column),
                           static_cast<std::size_t>(PQgetlength(result_.get(), row_, column)));
    }
    std::int64_t integer(int column) const override {
        const char* p = PQgetvalue(result_.get(), row_, column);
        const char* end = p + PQgetlength(result_.get(), row_, column);
        std::int64_t value = 0;
        std::from_chars(p, end, value);
        return value;
    }
    std::int64_t changes() const override {
        if (!result_) return 0;
        const char* rows = PQcmdTuples(result_.get());
        std::int64_t value = 0;
        std::from_chars(rows, rows + std::char_traits<char>::length(rows), value);
        return value;
    }
    void reset() override {
        result_.reset();
        row_ = -1;
        parameters_.clear();
    }

private:
    std::optional<std::string>& slot(int index) {
        if (parameters_.size() < static_cast<std::size_t>(index)) {
            parameters_.resize(static_cast<std::size_t>(index));
        }
        return parameters_[static_cast<std::size_t>(index - 1)];
    }
    void execute() {
        // Every value goes as text in its own protocol field, never into the SQL.
        std::vector<const char*> values;
        for (const auto& p : parameters_) values.push_back(p ? p->c_str() : nullptr);
        result_.reset(PQexecPrepared(conn_, name_.c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0));
        const auto status = result_ ? PQresultStatus(result_.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            auto error = failure(conn_, result_.get());
            result_.reset();
            throw error;
        }
        row_ = -1;
    }

    PGconn* conn_;
    std::string name_;
    std::vector<std::optional<std::string>> parameters_;
    Result result_{nullptr, &PQclear};
    int row_ = -1;
};

class PostgresConnection final : public sql::Connection {
public:
    explicit PostgresConnection(const std::string& url) {
        // Defaults first: the URL's own parameters override them.
        const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {"10", "varnholt-server", url.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string message = oneLine(conn_ ? PQerrorMessage(conn_) : "out of memory");
            PQfinish(conn_);
            throw StorageError(
                fmt::format("cannot reach the database {}: {}", displayDatabaseUrl(url), message),
                true);
        }
        // Notices ("relation already exists, skipping") are not the operator's business.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override {
        statements_.clear();
        PQfinish(conn_);
    }

    void exec(const char* sql) override {
        Result result(PQexec(conn_, sql), &PQclear);
        const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw failure(conn_, result.get());
        }
    }
    bool broken() const override { return PQstatus(conn_) == CONNECTION_BAD; }

private:
    sql::Statement& statement(const char* sql) override {
        auto& slot = statements_[sql];
        if (!slot) {
            auto name = fmt::format("s{}", statements_.size());
            Result result(PQprepare(conn_, name.c_str(), numberParameters(sql).c_str(), 0, nullptr),
                          &PQclear);
            if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
                statements_.erase(sql);
                throw failure(conn_, result.get());
            }
            slot = std::make_unique<PostgresStatement>(conn_, std::move(name));
        }
        return *slot;
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<const char*, std::unique_ptr<PostgresStatement>> statements_;
};

}  // namespace

std::string displayDatabaseUrl(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return "the database";
    const auto start = scheme + 3;
    auto rest = url.substr(start, url.find('?', start) - start);
    // userinfo@host...: the password follows the first ":" of the userinfo.
    const auto at = rest.rfind('@', rest.find('/'));
    if (at != std::string::npos) {
        const auto colon = rest.find(':');
        if (colon < at) rest.erase(colon, at - colon);
    }
    return url.substr(0, start) + rest;
}

namespace {

/// A name for this process's notices that no other process's shares.
std::string noticeSender() {
    std::random_device device;
    return fmt::format("{:08x}{:08x}-{}", device(), device(), ::getpid());
}

}  // namespace

PostgresStorage::PostgresStorage(std::string url, std::size_t poolSize)
    : SqlStorage(Dialect::postgresql, displayDatabaseUrl(url), poolSize),
      url_(std::move(url)),
      sender_(noticeSender()) {
    migrate();
}

PostgresStorage::~PostgresStorage() { stopWatching(); }

void PostgresStorage::stopWatching() {
    stopping_ = true;
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        (void)::write(wake_, &one, sizeof one);
    }
    if (watcher_.joinable()) watcher_.join();
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
}

namespace {

constexpr const char* boardChannel = "varnholt_leaderboard";

/// A connection of its own that LISTENs on the board's channel, or nothing.
PGconn* listenForBoardChanges(const std::string& url) {
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "varnholt-server", url.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    bool listening = conn && PQstatus(conn) == CONNECTION_OK;
    if (listening) {
        Result result(PQexec(conn, (std::string("LISTEN ") + boardChannel).c_str()), &PQclear);
        listening = result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
    }
    if (!listening) {
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

}  // namespace

void PostgresStorage::announceLeaderboardChange(sql::Connection& c) {
    // Sent when the transaction commits, and only then.
    c.prepare("SELECT pg_notify(?, ?)")
        .bind(1, std::string_view(boardChannel))
        .bind(2, std::string_view(sender_))
        .run();
}

void PostgresStorage::watchLeaderboard(std::function<void()> changed) {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) throw StorageError("cannot make an eventfd for the leaderboard watcher");
    // The first connection is made before the server answers anyone, so that from its first
    // answer on another process's write reaches the board at once, not only with its age,
    // and the re-read for the time nobody listened comes before any answer.
    PGconn* first = listenForBoardChanges(url_);
    // Whatever happened while nobody listened counts as a change.
    changed();
    watcher_ = std::thread([this, first, changed = std::move(changed)] {
        // Waits up to `ms` for the connection's socket (or none) and the wake-up; false
        // when it is time to stop.
        const auto wait = [this](int socket, int ms) {
            pollfd fds[2] = {{wake_, POLLIN, 0}, {socket, POLLIN, 0}};
            ::poll(fds, socket >= 0 ? 2 : 1, ms);
            return !stopping_;
        };
        PGconn* conn = first;
        while (!stopping_) {
            while (conn && wait(PQsocket(conn), 1000)) {
                if (PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK) break;
                bool any = false;
                while (PGnotify* notice = PQnotifies(conn)) {
                    any = any || sender_ != notice->extra;
                    PQfreemem(notice);
                }
                if (any) changed();
            }
            PQfinish(conn);
            if (!wait(-1, 1000)) return;
            conn = listenForBoardChanges(url_);
            changed();
        }
    });
}

void PostgresStorage::backup(const std::filesystem::path&) {
    throw StorageError(
        "a PostgreSQL database is backed up with its own tools: pg_dump --format=custom " +
        displayDatabaseUrl(url_));
}

std::unique_ptr<sql::Connection> PostgresStorage::connect() {
    return std::make_unique<PostgresConnection>(url_);
}

void PostgresStorage::lockSchema(sql::Connection& c) {
    // A lock of the transaction, so two processes starting on an empty database do not
    // create the tables twice. The key is any number of ours that no other lock uses.
    c.prepare("SELECT pg_advisory_xact_lock(?)").bind(1, std::int64_t{0x5641524e}).run();
}

std::int64_t PostgresStorage::schemaVersion(sql::Connection& c) {
    c.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    auto q = c.prepare("SELECT coalesce(max(version), 0) FROM schema_version");
    return q.step() ? q.integer(0) : 0;
}

void PostgresStorage::setSchemaVersion(sql::Connection& c, std::int64_t version) {
    c.exec("DELETE FROM schema_version");
    c.prepare("INSERT INTO schema_version(version) VALUES(?)").bind(1, version).run();
}

}  // namespace server
