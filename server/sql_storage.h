#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage.h"

namespace server {

namespace sql {

/// A prepared statement of one connection. Parameters are bound by position, from 1; the
/// statement runs on the first step.
class Statement {
public:
    virtual ~Statement() = default;
    virtual void bind(int index, std::string_view text) = 0;
    virtual void bind(int index, std::int64_t value) = 0;
    /// True while rows come; throws StorageError on failure.
    virtual bool step() = 0;
    virtual std::string text(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    /// Rows written by the statement once it has run.
    virtual std::int64_t changes() const = 0;
    /// Drops rows and parameters so that the statement can be used again.
    virtual void reset() = 0;
};

/// One use of a statement; resets it when it ends, so that an unfinished read holds no lock.
class Query {
public:
    explicit Query(Statement& statement) : statement_(statement) {}
    ~Query() { statement_.reset(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int index, std::string_view text) {
        statement_.bind(index, text);
        return *this;
    }
    Query& bind(int index, std::int64_t value) {
        statement_.bind(index, value);
        return *this;
    }
    bool step() { return statement_.step(); }
    void run() {
        while (step()) {
        }
    }
    std::string text(int column) const { return statement_.text(column); }
    std::int64_t integer(int column) const { return statement_.integer(column); }
    std::int64_t changes() const { return statement_.changes(); }

private:
    Statement& statement_;
};

/// A connection to the database. SQL is written with "?" for each parameter; an engine that
/// numbers its parameters rewrites it. Used by one thread at a time.
class Connection {
public:
    virtual ~Connection() = default;
    /// The connection's prepared statement for `sql`, which must be a string that outlives it
    /// (statements are kept by its address).
    Query prepare(const char* sql) { return Query(statement(sql)); }
    /// Runs one or more statements without parameters or rows.
    virtual void exec(const char* sql) = 0;
    /// True once the link to the database is lost; such a connection is never reused.
    virtual bool broken() const = 0;

protected:
    virtual Statement& statement(const char* sql) = 0;
};

}  // namespace sql

/// Storage on an SQL database. Every query is written once, in the SQL that SQLite and
/// PostgreSQL share (upserts with ON CONFLICT, RETURNING); the engines supply connections,
/// how a write transaction begins and where the schema version is kept.
///
/// Promises that must hold for several server processes on one database are decided by the
/// database itself: a taken name or address by the unique constraints, a reset code by one
/// conditional update, so that no check-then-write can interleave with another process.
class SqlStorage : public Storage {
public:
    /// The SQL spellings of the schema steps.
    enum class Dialect { sqlite, postgresql };

    ~SqlStorage() override;

    CreateResult createAccount(const Account& account) final;
    std::optional<Account> accountByName(const std::string& name) final;
    std::optional<Account> accountByEmail(const std::string& email) final;
    std::optional<Account> accountById(const std::string& id) final;
    std::vector<Account> accounts() final;
    bool deleteAccount(const std::string& nameOrEmail) final;
    void addResetCode(const std::string& accountId, const std::string& codeHash,
                      std::int64_t expiresAt) final;
    bool redeemResetCode(const std::string& codeHash, std::int64_t now,
                         const std::string& newPasswordHash) final;
    Leaderboard leaderboard() final;
    void writeSlot(int slot, const LeaderboardEntry& entry, std::int64_t time) final;
    std::vector<SlotWrite> slotHistory(std::size_t limit) final;
    void resetLeaderboard(const Leaderboard& entries) final;
    void addUploadReport(const UploadReport& report) final;
    void addTestScore(const TestScore& score) final;
    std::vector<TestScore> testScores(std::size_t limit) final;
    std::optional<std::string> setting(const std::string& key) final;
    void setSetting(const std::string& key, const std::string& value) final;
    void ping() final;
    Stats stats() final;

protected:
    /// `name` says which database it is in messages; `poolSize` caps the connections open at
    /// once, and a caller waits for a free one.
    SqlStorage(Dialect dialect, std::string name, std::size_t poolSize);

    /// Brings the schema up to date. Engines call it at the end of their constructor, once
    /// connect() works, so that a database that cannot be reached stops the start.
    void migrate();

    virtual std::unique_ptr<sql::Connection> connect() = 0;
    /// The statement that opens a write transaction.
    virtual const char* beginWrite() const = 0;
    /// Held around each write transaction; an engine whose writers queue inside the database
    /// returns an empty lock.
    virtual std::unique_lock<std::mutex> writeLock() = 0;
    /// Inside the migration's transaction, before the version is read: keeps other processes
    /// from migrating at the same time.
    virtual void lockSchema(sql::Connection& c) = 0;
    virtual std::int64_t schemaVersion(sql::Connection& c) = 0;
    virtual void setSchemaVersion(sql::Connection& c, std::int64_t version) = 0;
    /// Inside a transaction that changes the leaderboard: tells the other processes, once it
    /// commits, where the engine can.
    virtual void announceLeaderboardChange(sql::Connection& c) { (void)c; }

private:
    class Lease;
    Lease acquire();
    void release(std::unique_ptr<sql::Connection> connection);
    template <class F>
    auto run(bool transaction, F&& body);
    template <class F>
    auto read(F&& body) {
        return run(false, std::forward<F>(body));
    }
    template <class F>
    auto write(F&& body);
    /// The account that `sql` (a static string) finds with `value` as its one parameter.
    std::optional<Account> oneAccount(const std::string& sql, const std::string& value);

    Dialect dialect_;
    std::string name_;
    std::size_t poolSize_;
    std::mutex poolMutex_;
    std::condition_variable poolFree_;
    std::vector<std::unique_ptr<sql::Connection>> idle_;
    std::size_t open_ = 0;
    std::atomic<std::uint64_t> failed_{0}, otherErrors_{0};
};

}  // namespace server
