#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "server/storage.h"

struct sqlite3;

namespace server {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Storage in one SQLite file in WAL mode: readers run side by side on pooled connections,
/// writes of this process queue on one mutex (another process, such as the admin command,
/// is waited for by SQLite's busy timeout).
class SqliteStorage final : public Storage {
public:
    /// Opens or creates the database and brings its schema up to date.
    explicit SqliteStorage(std::filesystem::path file);
    ~SqliteStorage() override;

    CreateResult createAccount(const Account& account) override;
    std::optional<Account> accountByName(const std::string& name) override;
    std::optional<Account> accountByEmail(const std::string& email) override;
    std::optional<Account> accountById(const std::string& id) override;
    std::vector<Account> accounts() override;
    bool deleteAccount(const std::string& nameOrEmail) override;
    void addResetCode(const std::string& accountId, const std::string& codeHash,
                      std::int64_t expiresAt) override;
    bool redeemResetCode(const std::string& codeHash, std::int64_t now,
                         const std::string& newPasswordHash) override;
    Leaderboard leaderboard() override;
    void writeSlot(int slot, const LeaderboardEntry& entry, std::int64_t time) override;
    std::vector<SlotWrite> slotHistory(std::size_t limit) override;
    void resetLeaderboard(const Leaderboard& entries) override;
    void addUploadReport(const UploadReport& report) override;
    std::vector<UploadReport> uploadReports() override;
    void addTestScore(const TestScore& score) override;
    std::vector<TestScore> testScores(std::size_t limit) override;
    std::optional<std::string> setting(const std::string& key) override;
    void setSetting(const std::string& key, const std::string& value) override;

    class Connection;

private:
    class Lease;
    Lease acquire();
    void release(std::unique_ptr<Connection> connection);
    void migrate();
    template <class F>
    auto write(F&& body);

    std::filesystem::path file_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> pool_;
    std::mutex writeMutex_;
};

}  // namespace server
