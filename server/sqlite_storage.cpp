/*
 * Adapts SQLite to the shared SQL layer: it wraps the library's handles as connections and
 * statements, prepares the database file and copies it while in use. connect() gives the base
 * class a connection that keeps one prepared statement per SQL string address and lends it out
 * through a Query, which resets it afterwards. SQLite's result codes become StorageError, with a
 * flag for failures that may pass. backup() stays outside the pool and opens two connections of
 * its own.
 */
#include "server/sqlite_storage.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <unordered_map>

#include "server/private_files.h"

namespace server {

namespace {

/// Errors that pass: no space or descriptor for now, a lock held too long, memory.
bool transient(int rc) {
    // The low byte is the primary code and higher bits only refine it: SQLITE_BUSY_SNAPSHOT, 517,
    // gives 517 & 0xff = 5, which is SQLITE_BUSY.
    switch (rc & 0xff) {
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_IOERR:
            return true;
        default:
            return false;
    }
}

// The connection's own message is the more precise one; without a connection only the general text
// for the code is left.
[[noreturn]] void fail(sqlite3* db, int rc) {
    throw StorageError(fmt::format("database: {}", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                       transient(rc));
}

class SqliteStatement final : public sql::Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    void bind(int index, std::string_view text) override {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's view need not live
        // until step().
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
    }
    void bind(int index, std::int64_t value) override {
        check(sqlite3_bind_int64(stmt_, index, value));
    }
    bool step() override {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) {
            // SQLite keeps this count per connection, so it is saved as the statement finishes,
            // before another one on the same connection can replace it.
            changes_ = sqlite3_changes64(db_);
            return false;
        }
        fail(db_, rc);
    }
    std::string text(int column) const override {
        // NULL reads as an empty string. The length is asked for after the text, so that it counts
        // the bytes of the UTF-8 form, and embedded zero bytes survive.
        const auto* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::int64_t changes() const override { return changes_; }
    void reset() override {
        // The result only repeats the error of the last step, which step() has already thrown.
        // Bindings outlast a reset, so they are cleared separately; a parameter not bound next
        // time is then NULL.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        changes_ = 0;
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) fail(db_, rc);
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    std::int64_t changes_ = 0;
};

class SqliteConnection final : public sql::Connection {
public:
    explicit SqliteConnection(const std::filesystem::path& file) {
        // NOMUTEX drops SQLite's own locking of the connection, which relies on one thread at a
        // time using it.
        const int rc = sqlite3_open_v2(
            file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still leaves a handle, which holds the message and must be
            // closed; the text is copied first.
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageError(fmt::format("cannot open {}: {}", file.string(), message),
                               transient(rc));
        }
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        // FULL: a write we answered for is on disk even if the machine loses power.
        exec("PRAGMA synchronous=FULL");
        // SQLite keeps this setting per connection, not in the file, so each new connection has to
        // set it.
        exec("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() override {
        // Statements are finalized first, because sqlite3_close refuses a connection that still
        // has some; the map itself would be destroyed only after this body.
        statements_.clear();
        sqlite3_close(db_);
    }

    void exec(const char* sql) override {
        char* error = nullptr;
        if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StorageError(fmt::format("database: {}", message), transient(rc));
        }
    }
    bool broken() const override { return false; }

private:
    sql::Statement& statement(const char* sql) override {
        // The key is the pointer, not the characters. Two overlapping uses of one string on a
        // connection would share a single cursor and its bindings.
        auto& slot = statements_[sql];
        if (!slot) {
            sqlite3_stmt* stmt = nullptr;
            if (const int rc =
                    sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
                rc != SQLITE_OK) {
                statements_.erase(sql);
                fail(db_, rc);
            }
            slot = std::make_unique<SqliteStatement>(db_, stmt);
        }
        return *slot;
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, std::unique_ptr<SqliteStatement>> statements_;
};

}  // namespace

// The base receives the path's text before the path is moved into file_. migrate() comes last
// since it needs connect(), and so file_, and the overrides of this class are in force by then.
SqliteStorage::SqliteStorage(std::filesystem::path file, std::size_t poolSize)
    : SqlStorage(Dialect::sqlite, file.string(), poolSize), file_(std::move(file)) {
    // SQLite makes the database 0644 and gives its -wal and -shm files the database's mode;
    // a file made first with 0600 keeps all three to the owner.
    makePrivateFile(file_);
    narrowToOwner(file_.string() + "-wal");
    narrowToOwner(file_.string() + "-shm");
    migrate();
}

SqliteStorage::~SqliteStorage() = default;

void SqliteStorage::backup(const std::filesystem::path& file) {
    // SQLite's online backup: one read transaction over the whole copy, so the copy is the
    // database as of one moment while the server's writers go on beside it in the log.
    if (std::filesystem::exists(file)) {
        throw StorageError(
            fmt::format("{} exists already; the backup makes a new file", file.string()));
    }
    // The copy grows under a temporary name and is renamed only when complete, so a failed copy
    // never appears under the requested name.
    const auto temporary = std::filesystem::path(file.string() + ".part");
    std::filesystem::remove(temporary);
    makePrivateFile(temporary);
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    const auto close = [&] {
        sqlite3_close(target);
        sqlite3_close(source);
    };
    // The target is opened without SQLITE_OPEN_CREATE, so it has to be the private file made
    // above.
    if (sqlite3_open_v2(file_.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(temporary.c_str(), &target, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(target ? target : source);
        close();
        throw StorageError(fmt::format("cannot back up to {}: {}", file.string(), message));
    }
    sqlite3_busy_timeout(source, 5000);
    sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main");
    // A step of -1 copies all remaining pages in one call. Success gives SQLITE_DONE, and after
    // the finish the target's own code replaces it, so an error from finishing is noticed too.
    int rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(target);
    if (copy) sqlite3_backup_finish(copy);
    if (rc == SQLITE_DONE) rc = sqlite3_errcode(target);
    // Copied before close(), which frees the handle that owns the text.
    const std::string message = sqlite3_errmsg(target);
    close();
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::filesystem::remove(temporary);
        throw StorageError(fmt::format("cannot back up to {}: {}", file.string(), message),
                           transient(rc));
    }
    std::filesystem::rename(temporary, file);
}

std::unique_ptr<sql::Connection> SqliteStorage::connect() {
    return std::make_unique<SqliteConnection>(file_);
}

// A new SQLite file has user_version 0, so 0 stands for a database without a schema.
std::int64_t SqliteStorage::schemaVersion(sql::Connection& c) {
    auto q = c.prepare("PRAGMA user_version");
    return q.step() ? q.integer(0) : 0;
}

void SqliteStorage::setSchemaVersion(sql::Connection& c, std::int64_t version) {
    c.exec(fmt::format("PRAGMA user_version={}", version).c_str());
}

}  // namespace server
