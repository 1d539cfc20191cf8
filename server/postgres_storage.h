#pragma once

#include <string>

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

private:
    std::unique_ptr<sql::Connection> connect() override;
    const char* beginWrite() const override { return "BEGIN"; }
    std::unique_lock<std::mutex> writeLock() override { return {}; }
    void lockSchema(sql::Connection& c) override;
    std::int64_t schemaVersion(sql::Connection& c) override;
    void setSchemaVersion(sql::Connection& c, std::int64_t version) override;

    std::string url_;
};

/// The URL without its password (or any parameter), fit for messages and logs.
std::string displayDatabaseUrl(const std::string& url);

}  // namespace server
