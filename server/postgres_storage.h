#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "server/sql_storage.h"

namespace server {

/// Storage in a PostgreSQL database, shared by every server process that names it. Each
/// process keeps its own pool of connections; transactions run at READ COMMITTED, and the
/// promises that span processes rest on constraints and row locks (see SqlStorage).
class PostgresStorage final : public SqlStorage {
public:
    /// Connects to `url` (a postgresql:// URL as libpq reads it) and brings the schema up
    /// to date; throws StorageError with one line when the database cannot be reached.
    PostgresStorage(std::string url, std::size_t poolSize);
    ~PostgresStorage() override;

    void backup(const std::filesystem::path& file) override;
    /// LISTENs on a connection of its own, connected before it returns, for the change
    /// notices that every process's leaderboard writes send; while that connection is down,
    /// it says "changed" each second, since nothing can be known.
    void watchLeaderboard(std::function<void()> changed) override;
    void stopWatching() override;

private:
    std::unique_ptr<sql::Connection> connect() override;
    const char* beginWrite() const override { return "BEGIN"; }
    std::unique_lock<std::mutex> writeLock() override { return {}; }
    void lockSchema(sql::Connection& c) override;
    std::int64_t schemaVersion(sql::Connection& c) override;
    void setSchemaVersion(sql::Connection& c, std::int64_t version) override;
    void announceLeaderboardChange(sql::Connection& c) override;

    std::string url_;
    std::thread watcher_;
    std::atomic<bool> stopping_{false};
    int wake_ = -1;  ///< an eventfd that ends the watcher's wait
    /// Sent with this process's change notices, so that its watcher can tell them from
    /// another process's: its own writes have brought its board up to date already.
    const std::string sender_;
};

/// The URL without its password (or any parameter), fit for messages and logs.
std::string displayDatabaseUrl(const std::string& url);

}  // namespace server
