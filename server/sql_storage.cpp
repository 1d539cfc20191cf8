/*
 * Keeps accounts, password reset codes, the leaderboard with its write history, upload reports,
 * test scores and settings in SQLite or PostgreSQL, using one set of SQL texts for both. Public
 * methods hand a lambda to read or write; write takes the write lock and has run wrap the lambda
 * in a transaction on a connection borrowed from a bounded pool. The pool's counts and idle
 * connections are shared by all threads under poolMutex_. On a new database migrate has to come
 * first, since it creates the tables that the other methods use.
 */
#include "server/sql_storage.h"

#include <fmt/format.h>

#include <iterator>

namespace server {

namespace {

/// Step N moves the schema from version N to N + 1. Both engines read the same text once
/// the two types they spell differently are filled in: {id}, a row number that the database
/// counts up, and {int64}, a 64-bit integer (SQLite's INTEGER is one already).
constexpr const char* schemaSteps[] = {
    R"sql(
        CREATE TABLE accounts(
            id TEXT PRIMARY KEY,
            email TEXT NOT NULL UNIQUE,
            name TEXT NOT NULL UNIQUE,
            password_hash TEXT NOT NULL,
            gender TEXT NOT NULL,
            age TEXT NOT NULL,
            music INTEGER NOT NULL,
            created_at {int64} NOT NULL);
        CREATE TABLE reset_codes(
            code_hash TEXT PRIMARY KEY,
            account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
            expires_at {int64} NOT NULL,
            used INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX reset_codes_account ON reset_codes(account_id);
        CREATE TABLE leaderboard(
            slot INTEGER PRIMARY KEY CHECK(slot BETWEEN 0 AND 4),
            player TEXT NOT NULL,
            character TEXT NOT NULL,
            score INTEGER NOT NULL);
        CREATE TABLE slot_writes(
            id {id},
            time {int64} NOT NULL,
            slot INTEGER NOT NULL,
            player TEXT NOT NULL,
            character TEXT NOT NULL,
            score INTEGER NOT NULL);
        CREATE TABLE upload_reports(
            id {id},
            time {int64} NOT NULL,
            score INTEGER NOT NULL,
            account_id TEXT NOT NULL,
            character TEXT NOT NULL);
        CREATE TABLE test_scores(
            id {id},
            time {int64} NOT NULL,
            name TEXT NOT NULL,
            score INTEGER NOT NULL);
        CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
        )sql",
};

// The step is known only at run time, hence fmt::runtime, and fmt reads every brace in it: a
// literal brace in a schema step has to be doubled. For example, "time {int64} NOT NULL" becomes
// "time INTEGER NOT NULL" for SQLite and "time BIGINT NOT NULL" otherwise. GENERATED ALWAYS
// refuses ids supplied by an ordinary INSERT, so the inserts below leave the id out.
std::string spell(const char* step, SqlStorage::Dialect dialect) {
    const bool sqlite = dialect == SqlStorage::Dialect::sqlite;
    return fmt::format(fmt::runtime(step),
                       fmt::arg("id", sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                             : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"),
                       fmt::arg("int64", sqlite ? "INTEGER" : "BIGINT"));
}

// The order is a contract with readAccount, which picks the columns by position; change both
// together.
constexpr const char* accountColumns =
    "id, email, name, password_hash, gender, age, music, created_at";

// Result columns count from 0, while bound parameters count from 1.
Account readAccount(const sql::Query& q) {
    return Account{q.text(0),
                   q.text(1),
                   q.text(2),
                   q.text(3),
                   q.text(4),
                   q.text(5),
                   static_cast<int>(q.integer(6)),
                   q.integer(7)};
}

// "excluded" is the row that the INSERT proposed, so a second write to a slot replaces all three
// values and the table keeps one row per slot.
constexpr const char* upsertSlot =
    "INSERT INTO leaderboard(slot, player, character, score) VALUES(?, ?, ?, ?) "
    "ON CONFLICT(slot) DO UPDATE SET player = excluded.player, "
    "character = excluded.character, score = excluded.score";

// Changes the board only: the history row and the announcement are left to the caller, whose
// transaction this runs in.
void putSlot(sql::Connection& c, int slot, const LeaderboardEntry& e) {
    c.prepare(upsertSlot)
        .bind(1, std::int64_t{slot})
        .bind(2, e.player)
        .bind(3, e.character)
        .bind(4, std::int64_t{e.score})
        .run();
}

}  // namespace

/// A connection taken from the pool; it goes back when the lease ends.
class SqlStorage::Lease {
public:
    Lease(SqlStorage& owner, std::unique_ptr<sql::Connection> c)
        : owner_(owner), connection_(std::move(c)) {}
    // Release locks poolMutex_, so a lease must not end on a thread that already holds it.
    ~Lease() {
        if (connection_) owner_.release(std::move(connection_));
    }
    // A copy would hand one connection back twice. Without copy or move, acquire can still return
    // a lease because the temporary is built directly in the caller's variable.
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    sql::Connection* operator->() const { return connection_.get(); }
    sql::Connection& operator*() const { return *connection_; }

private:
    SqlStorage& owner_;
    std::unique_ptr<sql::Connection> connection_;
};

// No connection is opened here; acquire opens them on demand. The size is raised to at least 1,
// because with 0 acquire would wait forever.
SqlStorage::SqlStorage(Dialect dialect, std::string name, std::size_t poolSize)
    : dialect_(dialect), name_(std::move(name)), poolSize_(std::max<std::size_t>(1, poolSize)) {}

SqlStorage::~SqlStorage() = default;

// Prefers an idle connection, opens another while fewer than poolSize_ exist, and otherwise blocks
// without a time limit until a lease ends.
SqlStorage::Lease SqlStorage::acquire() {
    std::unique_lock lock(poolMutex_);
    poolFree_.wait(lock, [&] { return !idle_.empty() || open_ < poolSize_; });
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(c));
    }
    // The place is claimed before the lock is dropped, so that threads connecting at the same time
    // cannot exceed poolSize_ together. Connecting happens unlocked and does not hold up threads
    // that return or take other connections.
    ++open_;
    lock.unlock();
    try {
        return Lease(*this, connect());
    } catch (...) {
        // The claimed place is given back, and one waiter is woken to try connecting itself;
        // otherwise it could sleep on although there is room.
        lock.lock();
        --open_;
        poolFree_.notify_one();
        throw;
    }
}

void SqlStorage::release(std::unique_ptr<sql::Connection> connection) {
    std::unique_lock lock(poolMutex_);
    if (!connection->broken()) {
        idle_.push_back(std::move(connection));
        poolFree_.notify_one();
        return;
    }
    // The database went away (a restart, a failover): the idle connections were made
    // before it did and are as dead as this one, so all of them make room for fresh ones.
    std::vector<std::unique_ptr<sql::Connection>> dead;
    dead.swap(idle_);
    // The 1 is the broken connection itself, which is not in the idle list. With 5 open, 2 idle
    // and 1 broken, 2 remain: those still leased to other threads.
    open_ -= dead.size() + 1;
    // Unlocked first, so the dead connections are closed without blocking the pool. Several places
    // may have come free, so every waiter is woken.
    lock.unlock();
    poolFree_.notify_all();
}

/// Runs body(connection), inside one transaction when asked, and rolls back on any
/// exception. When the connection turns out to be lost before COMMIT went out, the database
/// has rolled the transaction back and nothing was written, so the body runs once more on a
/// fresh connection: after a database restart every pooled connection fails that way once.
/// A COMMIT whose answer was lost is not retried, since it may have taken effect; the caller
/// sees an error and the write was never acknowledged.
template <class F>
auto SqlStorage::run(bool transaction, F&& body) {
    // The body may run twice, so it must keep its effects inside the database and build its
    // results from scratch. It must not call another method here that takes a connection either:
    // with a pool of one it would wait for its own.
    for (int attempt = 1;; ++attempt) {
        auto c = acquire();
        // Set just before COMMIT is sent; from then on a lost connection no longer proves that
        // nothing was written. Without a transaction it stays false, so a read is retried too.
        bool committing = false;
        try {
            if (!transaction) return body(*c);
            c->exec(beginWrite());
            // A void result cannot be stored in a variable, so the two kinds of body need separate
            // branches.
            if constexpr (std::is_void_v<decltype(body(*c))>) {
                body(*c);
                committing = true;
                c->exec("COMMIT");
                return;
            } else {
                // Held back until COMMIT has succeeded, so a caller never gets the result of a
                // write that did not take effect.
                auto result = body(*c);
                committing = true;
                c->exec("COMMIT");
                return result;
            }
        } catch (const StorageError& e) {
            if (c->broken()) {
                // Leaving the iteration ends the lease, and release then drops the idle
                // connections along with the broken one before the second acquire. A first loss
                // that is retried is not counted as a failure.
                if (!committing && attempt == 1) continue;
                ++failed_;
                throw;
            }
            ++(e.unavailable() ? failed_ : otherErrors_);
            if (transaction) {
                // The connection is still usable and goes back to the pool, so its transaction
                // must end first. An error from ROLLBACK is swallowed so that the caller sees the
                // original one.
                try {
                    c->exec("ROLLBACK");
                } catch (const StorageError&) {
                }
            }
            throw;
        } catch (...) {
            // Covers exceptions other than StorageError, such as a failed allocation in a body;
            // these are not counted in the statistics.
            if (transaction && !c->broken()) {
                try {
                    c->exec("ROLLBACK");
                } catch (const StorageError&) {
                }
            }
            throw;
        }
    }
}

template <class F>
auto SqlStorage::write(F&& body) {
    // Taken before a connection, so a writer waiting here occupies no place in the pool, and held
    // until the COMMIT, across a retry as well.
    auto lock = writeLock();
    return run(true, std::forward<F>(body));
}

void SqlStorage::migrate() {
    write([&](sql::Connection& c) {
        // Comes before the version is read, since the steps to run are chosen from that number.
        lockSchema(c);
        const std::int64_t version = schemaVersion(c);
        const auto target = static_cast<std::int64_t>(std::size(schemaSteps));
        if (version > target) {
            throw StorageError(
                fmt::format("{} was written by a newer server (schema {}, this one knows {})",
                            name_, version, target));
        }
        // Version v is also the index of the next step: with one step, version 0 runs
        // schemaSteps[0] and ends at 1. Steps, seed and new version share one transaction, so a
        // failure leaves the old schema. Append new steps and leave released ones alone, as
        // databases past them never run them again.
        for (auto v = version; v < target; ++v) c.exec(spell(schemaSteps[v], dialect_).c_str());
        // Only a new database is seeded; an upgrade keeps its board. The seed is written after all
        // steps, so putSlot has to fit the newest schema.
        if (version == 0) {
            const auto seed = seedLeaderboard();
            for (int slot = 0; slot < 5; ++slot) putSlot(c, slot, seed[slot]);
        }
        if (version != target) setSchemaVersion(c, target);
    });
}

CreateResult SqlStorage::createAccount(const Account& a) {
    return write([&](sql::Connection& c) {
        // The unique constraints decide: of two processes inserting one name at the same
        // time, the database lets one in and makes the other wait and then skip. Only then
        // is it read which of the values was taken, name first as the game's form asks.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto insert = c.prepare(
                "INSERT INTO accounts(id, email, name, password_hash, gender, age, music, "
                "created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
            insert.bind(1, a.id)
                .bind(2, a.email)
                .bind(3, a.name)
                .bind(4, a.passwordHash)
                .bind(5, a.gender)
                .bind(6, a.age)
                .bind(7, std::int64_t{a.music})
                .bind(8, a.createdAt)
                .run();
            // No changed row means that a unique value was already there and the INSERT was
            // skipped.
            if (insert.changes() > 0) return CreateResult::created;
            if (c.prepare("SELECT 1 FROM accounts WHERE name = ?").bind(1, a.name).step()) {
                return CreateResult::nameTaken;
            }
            if (c.prepare("SELECT 1 FROM accounts WHERE email = ?").bind(1, a.email).step()) {
                return CreateResult::emailTaken;
            }
            // The account in the way was deleted meanwhile: try once more.
        }
        // Also reached when the id itself is taken: the INSERT is skipped both times although name
        // and email are free.
        throw StorageError("an account could not be stored; the database kept refusing it");
    });
}

// The SQL must have exactly one placeholder. The value is bound rather than pasted into the text,
// so quotes in a name cannot alter the statement.
std::optional<Account> SqlStorage::oneAccount(const std::string& sql, const std::string& value) {
    return read([&](sql::Connection& c) -> std::optional<Account> {
        auto q = c.prepare(sql.c_str());
        q.bind(1, value);
        if (!q.step()) return std::nullopt;
        return readAccount(q);
    });
}

std::optional<Account> SqlStorage::accountByName(const std::string& name) {
    // Built once, on the first call; C++ makes that initialization safe between threads.
    static const std::string sql =
        fmt::format("SELECT {} FROM accounts WHERE name = ?", accountColumns);
    return oneAccount(sql, name);
}

std::optional<Account> SqlStorage::accountByEmail(const std::string& email) {
    static const std::string sql =
        fmt::format("SELECT {} FROM accounts WHERE email = ?", accountColumns);
    return oneAccount(sql, email);
}

std::optional<Account> SqlStorage::accountById(const std::string& id) {
    static const std::string sql =
        fmt::format("SELECT {} FROM accounts WHERE id = ?", accountColumns);
    return oneAccount(sql, id);
}

std::vector<Account> SqlStorage::accounts() {
    // Names are unique, so they settle the order of accounts created at the same time.
    static const std::string sql =
        fmt::format("SELECT {} FROM accounts ORDER BY created_at, name", accountColumns);
    return read([&](sql::Connection& c) {
        auto q = c.prepare(sql.c_str());
        std::vector<Account> result;
        while (q.step()) result.push_back(readAccount(q));
        return result;
    });
}

bool SqlStorage::deleteAccount(const std::string& nameOrEmail) {
    return write([&](sql::Connection& c) {
        // One text may match two accounts, one by name and another by email, and then both go.
        // Their reset codes follow through ON DELETE CASCADE, which SQLite honours only on
        // connections with foreign keys switched on.
        auto q = c.prepare("DELETE FROM accounts WHERE name = ? OR email = ?");
        q.bind(1, nameOrEmail).bind(2, nameOrEmail).run();
        return q.changes() > 0;
    });
}

// Earlier codes of the account stay valid; redeeming one of them spends them all.
void SqlStorage::addResetCode(const std::string& accountId, const std::string& codeHash,
                              std::int64_t expiresAt) {
    write([&](sql::Connection& c) {
        c.prepare("INSERT INTO reset_codes(code_hash, account_id, expires_at) VALUES(?, ?, ?)")
            .bind(1, codeHash)
            .bind(2, accountId)
            .bind(3, expiresAt)
            .run();
    });
}

bool SqlStorage::redeemResetCode(const std::string& codeHash, std::int64_t now,
                                 const std::string& newPasswordHash) {
    return write([&](sql::Connection& c) {
        // Spent by one conditional update: of two redeemers at once, the second waits for
        // the first and then finds the code used.
        std::string accountId;
        {
            // Unknown, used and expired codes all give no row and so the same false. The expiry is
            // exclusive: a code with expires_at 1000 works at 999 and no longer at 1000.
            auto q = c.prepare(
                "UPDATE reset_codes SET used = 1 WHERE code_hash = ? AND used = 0 AND "
                "expires_at > ? RETURNING account_id");
            q.bind(1, codeHash).bind(2, now);
            if (!q.step()) return false;
            accountId = q.text(0);
            q.run();
        }
        c.prepare("UPDATE accounts SET password_hash = ? WHERE id = ?")
            .bind(1, newPasswordHash)
            .bind(2, accountId)
            .run();
        // Spends the account's other codes too, so an older one cannot change the password again.
        // All three updates commit together: a code is never used up without the new password
        // being stored.
        c.prepare("UPDATE reset_codes SET used = 1 WHERE account_id = ?").bind(1, accountId).run();
        return true;
    });
}

Leaderboard SqlStorage::leaderboard() {
    return read([&](sql::Connection& c) {
        // No ORDER BY is needed, since the slot number picks the place in the board. A slot
        // without a row keeps its empty entry.
        auto q = c.prepare("SELECT slot, player, character, score FROM leaderboard");
        Leaderboard board{};
        while (q.step()) {
            const auto slot = q.integer(0);
            // Keeps the array index in range whatever the table holds.
            if (slot < 0 || slot > 4) continue;
            board[static_cast<std::size_t>(slot)] = {q.text(1), q.text(2),
                                                     static_cast<std::int32_t>(q.integer(3))};
        }
        return board;
    });
}

void SqlStorage::writeSlot(int slot, const LeaderboardEntry& e, std::int64_t time) {
    write([&](sql::Connection& c) {
        // The upsert locks the slot's row until the commit, so the history rows of one slot
        // are numbered in the order their writes take effect, whichever process made them.
        putSlot(c, slot, e);
        // Both methods that change an existing board call this inside the transaction; a new one
        // has to do the same.
        announceLeaderboardChange(c);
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

std::vector<SlotWrite> SqlStorage::slotHistory(std::size_t limit) {
    return read([&](sql::Connection& c) {
        // The inner query takes the newest rows and the outer one puts them back in order, oldest
        // first. With ids 1 to 5 and a limit of 3, it picks 5, 4, 3 and returns 3, 4, 5.
        auto q = c.prepare(
            "SELECT time, slot, player, character, score FROM "
            "(SELECT * FROM slot_writes ORDER BY id DESC LIMIT ?) AS latest ORDER BY id");
        q.bind(1, static_cast<std::int64_t>(limit));
        std::vector<SlotWrite> result;
        while (q.step()) {
            result.push_back({q.integer(0),
                              static_cast<int>(q.integer(1)),
                              {q.text(2), q.text(3), static_cast<std::int32_t>(q.integer(4))}});
        }
        return result;
    });
}

// Clears the history and replaces all five slots in one transaction, so no half-reset board is
// ever committed. The new entries leave no history rows of their own.
void SqlStorage::resetLeaderboard(const Leaderboard& entries) {
    write([&](sql::Connection& c) {
        c.exec("DELETE FROM slot_writes");
        announceLeaderboardChange(c);
        for (int slot = 0; slot < 5; ++slot) {
            putSlot(c, slot, entries[static_cast<std::size_t>(slot)]);
        }
    });
}

// The table does not reference accounts, so a report outlives the deletion of its account.
void SqlStorage::addUploadReport(const UploadReport& r) {
    write([&](sql::Connection& c) {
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

void SqlStorage::addTestScore(const TestScore& s) {
    write([&](sql::Connection& c) {
        c.prepare("INSERT INTO test_scores(time, name, score) VALUES(?, ?, ?)")
            .bind(1, s.time)
            .bind(2, s.name)
            .bind(3, std::int64_t{s.score})
            .run();
    });
}

std::vector<TestScore> SqlStorage::testScores(std::size_t limit) {
    return read([&](sql::Connection& c) {
        // Equal scores rank by id, the earlier one first: with 50, 70 and 50 stored in that order
        // and a limit of 2, the result is 70 and then the first 50.
        auto q =
            c.prepare("SELECT time, name, score FROM test_scores ORDER BY score DESC, id LIMIT ?");
        q.bind(1, static_cast<std::int64_t>(limit));
        std::vector<TestScore> result;
        while (q.step()) {
            result.push_back({q.integer(0), q.text(1), static_cast<std::int32_t>(q.integer(2))});
        }
        return result;
    });
}

// An empty optional means the key was never stored, which differs from a stored empty string.
std::optional<std::string> SqlStorage::setting(const std::string& key) {
    return read([&](sql::Connection& c) -> std::optional<std::string> {
        auto q = c.prepare("SELECT value FROM settings WHERE key = ?");
        q.bind(1, key);
        if (!q.step()) return std::nullopt;
        return q.text(0);
    });
}

void SqlStorage::setSetting(const std::string& key, const std::string& value) {
    write([&](sql::Connection& c) {
        c.prepare(
             "INSERT INTO settings(key, value) VALUES(?, ?) "
             "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
            .bind(1, key)
            .bind(2, value)
            .run();
    });
}

// Returns nothing: an answer is success, and a failure reaches the caller as an exception.
void SqlStorage::ping() {
    read([](sql::Connection& c) { c.prepare("SELECT 1").run(); });
}

// Both pool numbers are read under one lock, so the subtraction cannot go below zero: 4 open and 3
// idle give 1 in use. A connection still being opened counts as in use, because acquire raises
// open_ first.
Storage::Stats SqlStorage::stats() {
    std::lock_guard lock(poolMutex_);
    return {open_, open_ - idle_.size(), failed_.load(), otherErrors_.load()};
}

}  // namespace server
