/*
 * Keeps accounts, reset codes, the leaderboard with its write history, upload reports, test scores
 * and settings in one SQLite file. A read leases a pooled connection, runs a cached statement and
 * copies the rows out; a write goes through write(), which holds the process-wide write mutex and
 * wraps its body in one transaction. Locals are declared lease first and statement second, so the
 * statement is reset before its connection returns to the pool. The constructor runs migrate(), so
 * the tables exist before other calls. Database errors surface as StorageError.
 */
#include "server/sqlite_storage.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <string_view>
#include <unordered_map>

namespace server {

// Scores rise by 1500 per slot, so slot 2 holds 4500 and slot 4, the best, 7500. migrate() stores
// these rows when it creates the schema.
Leaderboard seedLeaderboard() {
    return {{{"Rook", "Aldo", 1500},
             {"Mira", "Brynn", 3000},
             {"Tess", "Cato", 4500},
             {"Jorund", "Dagny", 6000},
             {"Varn", "Eskil", 7500}}};
}

namespace {

/// One prepared statement in use; resets itself so the connection can reuse it.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement() {
        // An unreset SELECT would keep its read snapshot open on the pooled connection. Clearing
        // the bindings drops SQLite's copies of the text and leaves NULLs for the next use of the
        // statement.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes count from 1, whereas the column indexes of text() and integer() count
    // from 0. SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string need not
    // live until step().
    Statement& bind(int index, std::string_view text) {
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    /// True while rows come; throws on failure. A unique-constraint failure is reported
    /// separately so callers can tell it from a broken database.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Extended result codes are not switched on, so rc holds just the general constraint code;
        // the extended code tells a duplicate key from a failed CHECK or foreign key, which end up
        // as a plain StorageError.
        if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ||
            sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY) {
            throw ConstraintError(sqlite3_errmsg(db_));
        }
        throw StorageError(fmt::format("database: {}", sqlite3_errmsg(db_)));
    }
    void run() {
        while (step()) {
        }
    }
    std::string text(int column) const {
        // The text pointer is fetched before the byte count, because the fetch may convert the
        // value and change its length. NULL becomes an empty string.
        const auto* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

    struct ConstraintError : StorageError {
        using StorageError::StorageError;
    };

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw StorageError(fmt::format("database: {}", sqlite3_errmsg(db_)));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

}  // namespace

// One database handle with its own statement cache. It is opened without SQLite's mutex, so just
// one thread may use it at a time; holding it through a Lease ensures that.
class SqliteStorage::Connection {
public:
    explicit Connection(const std::filesystem::path& file) {
        const int rc = sqlite3_open_v2(
            file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            // A failed open can still yield a handle that has to be closed. The message belongs to
            // that handle, so it is copied before the close.
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageError(fmt::format("cannot open {}: {}", file.string(), message));
        }
        // Waits up to 5000 ms for a lock held elsewhere, such as by another process, before a call
        // fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        // FULL: a write we answered for is on disk even if the machine loses power.
        exec("PRAGMA synchronous=FULL");
        // SQLite keeps this switch per connection. Without it, deleting an account would leave its
        // reset codes behind, and codes for unknown accounts would be accepted.
        exec("PRAGMA foreign_keys=ON");
    }
    ~Connection() {
        // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
        // ones.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StorageError(fmt::format("database: {}", message));
        }
    }

    // The cache compares the pointer, not the characters, so sql must stay at one address with the
    // same content for the life of the connection: a literal or a static string. A temporary's
    // address could be reused and bring back the wrong statement. Two live Statements for the same
    // sql would share one cursor, so finish one before preparing the next.
    Statement prepare(const char* sql) {
        auto& stmt = statements_[sql];
        if (!stmt && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
                         SQLITE_OK) {
            stmt = nullptr;
            throw StorageError(fmt::format("database: {}", sqlite3_errmsg(db_)));
        }
        return Statement(db_, stmt);
    }

    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// Exclusive use of one connection, given back to the pool on destruction. Moving a Lease empties
// the source, so the connection is returned once. A Lease must not outlive its SqliteStorage.
class SqliteStorage::Lease {
public:
    Lease(SqliteStorage& owner, std::unique_ptr<Connection> c)
        : owner_(owner), connection_(std::move(c)) {}
    ~Lease() {
        if (connection_) owner_.release(std::move(connection_));
    }
    Lease(Lease&&) = default;
    Connection* operator->() const { return connection_.get(); }
    Connection& operator*() const { return *connection_; }

private:
    SqliteStorage& owner_;
    std::unique_ptr<Connection> connection_;
};

SqliteStorage::Lease SqliteStorage::acquire() {
    {
        std::lock_guard lock(poolMutex_);
        if (!pool_.empty()) {
            // The most recently returned connection is taken first, so its prepared statements get
            // reused.
            auto c = std::move(pool_.back());
            pool_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    // The pool lock is already released here, so opening the file does not hold up other threads.
    // The pool has no upper limit and grows to the largest number of leases held at once.
    return Lease(*this, std::make_unique<Connection>(file_));
}

void SqliteStorage::release(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(poolMutex_);
    pool_.push_back(std::move(connection));
}

/// Runs body(connection) inside one immediate transaction; rolls back on any exception.
template <class F>
auto SqliteStorage::write(F&& body) {
    // The mutex is not recursive: a body that called another writing method of this class would
    // deadlock. It has to work through the connection it is given.
    std::lock_guard lock(writeMutex_);
    auto c = acquire();
    // IMMEDIATE takes the write lock before the body reads anything, so what the body checks still
    // holds when it writes, even with another process at work. A failure here is outside the try,
    // as there is no transaction to roll back yet.
    c->exec("BEGIN IMMEDIATE");
    try {
        if constexpr (std::is_void_v<decltype(body(*c))>) {
            body(*c);
            c->exec("COMMIT");
        } else {
            // The result is handed out after COMMIT succeeds; if COMMIT throws, the caller gets
            // the exception instead. A body that returns early, as for a taken name, still
            // commits, with nothing changed.
            auto result = body(*c);
            c->exec("COMMIT");
            return result;
        }
    } catch (...) {
        // The return code is ignored so that the original exception reaches the caller; SQLite may
        // already have ended the transaction itself.
        sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SqliteStorage::SqliteStorage(std::filesystem::path file) : file_(std::move(file)) { migrate(); }

// Defined here because destroying the pool needs the complete Connection type, which the header
// merely declares.
SqliteStorage::~SqliteStorage() = default;

void SqliteStorage::migrate() {
    // Each step moves the schema one version up; user_version records how far we are.
    static constexpr const char* steps[] = {
        R"sql(
        CREATE TABLE accounts(
            id TEXT PRIMARY KEY,
            email TEXT NOT NULL UNIQUE,
            name TEXT NOT NULL UNIQUE,
            password_hash TEXT NOT NULL,
            gender TEXT NOT NULL,
            age TEXT NOT NULL,
            music INTEGER NOT NULL,
            created_at INTEGER NOT NULL);
        CREATE TABLE reset_codes(
            code_hash TEXT PRIMARY KEY,
            account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
            expires_at INTEGER NOT NULL,
            used INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX reset_codes_account ON reset_codes(account_id);
        CREATE TABLE leaderboard(
            slot INTEGER PRIMARY KEY CHECK(slot BETWEEN 0 AND 4),
            player TEXT NOT NULL,
            character TEXT NOT NULL,
            score INTEGER NOT NULL);
        CREATE TABLE slot_writes(
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            time INTEGER NOT NULL,
            slot INTEGER NOT NULL,
            player TEXT NOT NULL,
            character TEXT NOT NULL,
            score INTEGER NOT NULL);
        CREATE TABLE upload_reports(
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            time INTEGER NOT NULL,
            score INTEGER NOT NULL,
            account_id TEXT NOT NULL,
            character TEXT NOT NULL);
        CREATE TABLE test_scores(
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            time INTEGER NOT NULL,
            name TEXT NOT NULL,
            score INTEGER NOT NULL);
        CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
        )sql",
    };
    std::lock_guard lock(writeMutex_);
    auto c = acquire();
    // The version is read under the write lock. If two processes start on a new file, the second
    // waits, then finds the version already raised and skips the steps.
    c->exec("BEGIN IMMEDIATE");
    try {
        std::int64_t version = 0;
        {
            auto st = c->prepare("PRAGMA user_version");
            if (st.step()) version = st.integer(0);
        }
        const auto target = static_cast<std::int64_t>(std::size(steps));
        if (version > target) {
            throw StorageError(
                fmt::format("{} was written by a newer server (schema {}, this one knows {})",
                            file_.string(), version, target));
        }
        // steps[v] leads from version v to v + 1. A new file has version 0 and the target is 1, so
        // steps[0] runs once; a file at version 1 runs none. A schema change is therefore appended
        // as a new entry, since editing an old one would not reach existing files.
        for (auto v = version; v < target; ++v) c->exec(steps[v]);
        if (version == 0) {
            const auto seed = seedLeaderboard();
            for (int slot = 0; slot < 5; ++slot) {
                c->prepare(
                     "INSERT INTO leaderboard(slot, player, character, score) "
                     "VALUES(?, ?, ?, ?)")
                    .bind(1, std::int64_t{slot})
                    .bind(2, seed[slot].player)
                    .bind(3, seed[slot].character)
                    .bind(4, std::int64_t{seed[slot].score})
                    .run();
            }
        }
        if (version != target) c->exec(fmt::format("PRAGMA user_version={}", target).c_str());
        c->exec("COMMIT");
    } catch (...) {
        sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

namespace {

// readAccount() picks these columns by position, so a change in order or number must be made in
// both places.
constexpr const char* accountColumns =
    "id, email, name, password_hash, gender, age, music, created_at";

Account readAccount(const Statement& st) {
    return Account{st.text(0),
                   st.text(1),
                   st.text(2),
                   st.text(3),
                   st.text(4),
                   st.text(5),
                   static_cast<int>(st.integer(6)),
                   st.integer(7)};
}

}  // namespace

CreateResult SqliteStorage::createAccount(const Account& a) {
    return write([&](Connection& c) {
        // Names are checked before e-mails, so if both are taken the answer is nameTaken. A
        // duplicate id is not checked here; the INSERT then throws and the transaction is rolled
        // back.
        if (c.prepare("SELECT 1 FROM accounts WHERE name = ?").bind(1, a.name).step()) {
            return CreateResult::nameTaken;
        }
        if (c.prepare("SELECT 1 FROM accounts WHERE email = ?").bind(1, a.email).step()) {
            return CreateResult::emailTaken;
        }
        c.prepare(
             "INSERT INTO accounts(id, email, name, password_hash, gender, age, music, "
             "created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
            .bind(1, a.id)
            .bind(2, a.email)
            .bind(3, a.name)
            .bind(4, a.passwordHash)
            .bind(5, a.gender)
            .bind(6, a.age)
            .bind(7, std::int64_t{a.music})
            .bind(8, a.createdAt)
            .run();
        return CreateResult::created;
    });
}

std::optional<Account> SqliteStorage::accountByName(const std::string& name) {
    auto c = acquire();
    // Static, so that the address given to prepare() stays the same for every call and connection.
    static const std::string sql =
        fmt::format("SELECT {} FROM accounts WHERE name = ?", accountColumns);
    auto st = c->prepare(sql.c_str());
    st.bind(1, name);
    if (!st.step()) return std::nullopt;
    return readAccount(st);
}

std::optional<Account> SqliteStorage::accountByEmail(const std::string& email) {
    auto c = acquire();
    static const std::string sql =
        fmt::format("SELECT {} FROM accounts WHERE email = ?", accountColumns);
    auto st = c->prepare(sql.c_str());
    st.bind(1, email);
    if (!st.step()) return std::nullopt;
    return readAccount(st);
}

std::optional<Account> SqliteStorage::accountById(const std::string& id) {
    auto c = acquire();
    static const std::string sql =
        fmt::format("SELECT {} FROM accounts WHERE id = ?", accountColumns);
    auto st = c->prepare(sql.c_str());
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return readAccount(st);
}

std::vector<Account> SqliteStorage::accounts() {
    auto c = acquire();
    static const std::string sql =
        fmt::format("SELECT {} FROM accounts ORDER BY created_at, name", accountColumns);
    auto st = c->prepare(sql.c_str());
    std::vector<Account> result;
    while (st.step()) result.push_back(readAccount(st));
    return result;
}

bool SqliteStorage::deleteAccount(const std::string& nameOrEmail) {
    return write([&](Connection& c) {
        c.prepare("DELETE FROM accounts WHERE name = ? OR email = ?")
            .bind(1, nameOrEmail)
            .bind(2, nameOrEmail)
            .run();
        // Counts the accounts deleted directly, not the reset codes removed by the cascade. Upload
        // reports have no foreign key to accounts and stay.
        return sqlite3_changes(c.db()) > 0;
    });
}

void SqliteStorage::addResetCode(const std::string& accountId, const std::string& codeHash,
                                 std::int64_t expiresAt) {
    write([&](Connection& c) {
        // An unknown account id violates the foreign key and a repeated hash the primary key; both
        // throw and store nothing.
        c.prepare("INSERT INTO reset_codes(code_hash, account_id, expires_at) VALUES(?, ?, ?)")
            .bind(1, codeHash)
            .bind(2, accountId)
            .bind(3, expiresAt)
            .run();
    });
}

bool SqliteStorage::redeemResetCode(const std::string& codeHash, std::int64_t now,
                                    const std::string& newPasswordHash) {
    return write([&](Connection& c) {
        std::string accountId;
        {
            // The comparison is strict: a code with expires_at 1000 works at 999 but no longer at
            // 1000. The check and the updates share one write transaction, so two simultaneous
            // requests cannot both spend the code.
            auto st = c.prepare(
                "SELECT account_id FROM reset_codes WHERE code_hash = ? AND used = 0 AND "
                "expires_at > ?");
            st.bind(1, codeHash).bind(2, now);
            if (!st.step()) return false;
            accountId = st.text(0);
        }
        c.prepare("UPDATE accounts SET password_hash = ? WHERE id = ?")
            .bind(1, newPasswordHash)
            .bind(2, accountId)
            .run();
        c.prepare("UPDATE reset_codes SET used = 1 WHERE account_id = ?").bind(1, accountId).run();
        return true;
    });
}

Leaderboard SqliteStorage::leaderboard() {
    auto c = acquire();
    auto st = c->prepare("SELECT slot, player, character, score FROM leaderboard");
    // A slot without a row keeps empty names and score 0.
    Leaderboard board{};
    while (st.step()) {
        const auto slot = st.integer(0);
        if (slot < 0 || slot > 4) continue;
        board[static_cast<std::size_t>(slot)] = {st.text(1), st.text(2),
                                                 static_cast<std::int32_t>(st.integer(3))};
    }
    return board;
}

void SqliteStorage::writeSlot(int slot, const LeaderboardEntry& e, std::int64_t time) {
    write([&](Connection& c) {
        // The slot is overwritten whatever its old score, so comparing scores is up to the caller.
        // A slot outside 0 to 4 fails the table's CHECK, and then no history row is kept either.
        c.prepare(
             "INSERT INTO leaderboard(slot, player, character, score) VALUES(?, ?, ?, ?) "
             "ON CONFLICT(slot) DO UPDATE SET player = excluded.player, "
             "character = excluded.character, score = excluded.score")
            .bind(1, std::int64_t{slot})
            .bind(2, e.player)
            .bind(3, e.character)
            .bind(4, std::int64_t{e.score})
            .run();
        c.prepare(
             "INSERT INTO slot_writes(time, slot, player, character, score) "
             "VALUES(?, ?, ?, ?, ?)")
            .bind(1, time)
            .bind(2, std::int64_t{slot})
            .bind(3, e.player)
            .bind(4, e.character)
            .bind(5, std::int64_t{e.score})
            .run();
    });
}

std::vector<SlotWrite> SqliteStorage::slotHistory(std::size_t limit) {
    auto c = acquire();
    // The inner query picks the newest rows and the outer one restores their order: with ids 1 to
    // 5 and limit 3 it picks 5, 4, 3 and returns 3, 4, 5.
    auto st = c->prepare(
        "SELECT time, slot, player, character, score FROM "
        "(SELECT * FROM slot_writes ORDER BY id DESC LIMIT ?) ORDER BY id");
    st.bind(1, static_cast<std::int64_t>(limit));
    std::vector<SlotWrite> result;
    while (st.step()) {
        result.push_back({st.integer(0),
                          static_cast<int>(st.integer(1)),
                          {st.text(2), st.text(3), static_cast<std::int32_t>(st.integer(4))}});
    }
    return result;
}

void SqliteStorage::resetLeaderboard(const Leaderboard& entries) {
    write([&](Connection& c) {
        // The history is emptied in the same transaction that replaces the five slots, and the new
        // entries are not logged as writes.
        c.exec("DELETE FROM slot_writes");
        for (int slot = 0; slot < 5; ++slot) {
            const auto& e = entries[static_cast<std::size_t>(slot)];
            c.prepare(
                 "INSERT INTO leaderboard(slot, player, character, score) "
                 "VALUES(?, ?, ?, ?) ON CONFLICT(slot) DO UPDATE SET "
                 "player = excluded.player, character = excluded.character, "
                 "score = excluded.score")
                .bind(1, std::int64_t{slot})
                .bind(2, e.player)
                .bind(3, e.character)
                .bind(4, std::int64_t{e.score})
                .run();
        }
    });
}

void SqliteStorage::addUploadReport(const UploadReport& r) {
    write([&](Connection& c) {
        c.prepare(
             "INSERT INTO upload_reports(time, score, account_id, character) "
             "VALUES(?, ?, ?, ?)")
            .bind(1, r.time)
            .bind(2, std::int64_t{r.score})
            .bind(3, r.accountId)
            .bind(4, r.character)
            .run();
    });
}

std::vector<UploadReport> SqliteStorage::uploadReports() {
    auto c = acquire();
    auto st =
        c->prepare("SELECT time, score, account_id, character FROM upload_reports ORDER BY id");
    std::vector<UploadReport> result;
    while (st.step()) {
        result.push_back(
            {st.integer(0), static_cast<std::int32_t>(st.integer(1)), st.text(2), st.text(3)});
    }
    return result;
}

void SqliteStorage::addTestScore(const TestScore& s) {
    write([&](Connection& c) {
        c.prepare("INSERT INTO test_scores(time, name, score) VALUES(?, ?, ?)")
            .bind(1, s.time)
            .bind(2, s.name)
            .bind(3, std::int64_t{s.score})
            .run();
    });
}

std::vector<TestScore> SqliteStorage::testScores(std::size_t limit) {
    auto c = acquire();
    // Equal scores are listed in order of insertion: 300, 500, 300 comes back as 500, then the
    // earlier 300, then the later one.
    auto st =
        c->prepare("SELECT time, name, score FROM test_scores ORDER BY score DESC, id LIMIT ?");
    st.bind(1, static_cast<std::int64_t>(limit));
    std::vector<TestScore> result;
    while (st.step()) {
        result.push_back({st.integer(0), st.text(1), static_cast<std::int32_t>(st.integer(2))});
    }
    return result;
}

std::optional<std::string> SqliteStorage::setting(const std::string& key) {
    auto c = acquire();
    auto st = c->prepare("SELECT value FROM settings WHERE key = ?");
    st.bind(1, key);
    // A missing key gives nullopt, which differs from a key stored with an empty value.
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

void SqliteStorage::setSetting(const std::string& key, const std::string& value) {
    write([&](Connection& c) {
        c.prepare(
             "INSERT INTO settings(key, value) VALUES(?, ?) "
             "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
            .bind(1, key)
            .bind(2, value)
            .run();
    });
}

}  // namespace server
