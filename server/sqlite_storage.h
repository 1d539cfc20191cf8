#pragma once

#include <filesystem>
#include <mutex>

#include "server/sql_storage.h"

namespace server {

/// Storage in one SQLite file in WAL mode: readers run side by side on pooled connections,
/// writes of this process queue on one mutex (another process, such as the admin command,
/// is waited for by SQLite's busy timeout).
class SqliteStorage final : public SqlStorage {
public:
    /// Opens or creates the database and brings its schema up to date.
    explicit SqliteStorage(std::filesystem::path file, std::size_t poolSize = 16);
    ~SqliteStorage() override;

    void backup(const std::filesystem::path& file) override;

private:
    std::unique_ptr<sql::Connection> connect() override;
    const char* beginWrite() const override { return "BEGIN IMMEDIATE"; }
    std::unique_lock<std::mutex> writeLock() override { return std::unique_lock(writeMutex_); }
    void lockSchema(sql::Connection&) override {}
    std::int64_t schemaVersion(sql::Connection& c) override;
    void setSchemaVersion(sql::Connection& c, std::int64_t version) override;

    std::filesystem::path file_;
    std::mutex writeMutex_;
};

}  // namespace server
