#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct Account {
    std::string id;
    std::string email;
    std::string name;
    std::string passwordHash;
    std::string gender;
    std::string age;
    int music = 0;
    std::int64_t createdAt = 0;
};

enum class CreateResult { created, nameTaken, emailTaken };

struct LeaderboardEntry {
    std::string player;
    std::string character;
    std::int32_t score = 0;
};
using Leaderboard = std::array<LeaderboardEntry, 5>;

struct SlotWrite {
    std::int64_t time = 0;
    int slot = 0;
    LeaderboardEntry entry;
};

struct UploadReport {
    std::int64_t time = 0;
    std::int32_t score = 0;
    std::string accountId;
    std::string character;
};

struct TestScore {
    std::int64_t time = 0;
    std::string name;
    std::int32_t score = 0;
};

/// A database that cannot be reached or refused a statement.
class StorageError : public std::runtime_error {
public:
    /// `unavailable`: the database is out of reach for now (lost, restarting, out of disk
    /// space or descriptors, busy), so that the same request may well succeed a little later;
    /// otherwise the statement itself failed.
    explicit StorageError(const std::string& message, bool unavailable = false)
        : std::runtime_error(message), unavailable_(unavailable) {}
    bool unavailable() const { return unavailable_; }

private:
    bool unavailable_;
};

/// Everything the server keeps: in one SQLite file by default, or in a PostgreSQL database
/// that several server processes share. Every call is one transaction and safe to make from
/// any thread; failures throw StorageError. Times are Unix seconds.
class Storage {
public:
    virtual ~Storage() = default;

    virtual CreateResult createAccount(const Account& account) = 0;
    virtual std::optional<Account> accountByName(const std::string& name) = 0;
    virtual std::optional<Account> accountByEmail(const std::string& email) = 0;
    virtual std::optional<Account> accountById(const std::string& id) = 0;
    virtual std::vector<Account> accounts() = 0;
    /// Deletes by user name or e-mail address, with the account's reset codes.
    virtual bool deleteAccount(const std::string& nameOrEmail) = 0;

    virtual void addResetCode(const std::string& accountId, const std::string& codeHash,
                              std::int64_t expiresAt) = 0;
    /// Spends an unused, unexpired code: sets the new password hash of its account and retires
    /// every code of that account. False when no such code exists.
    virtual bool redeemResetCode(const std::string& codeHash, std::int64_t now,
                                 const std::string& newPasswordHash) = 0;

    virtual Leaderboard leaderboard() = 0;
    virtual void writeSlot(int slot, const LeaderboardEntry& entry, std::int64_t time) = 0;
    /// The latest writes, oldest first.
    virtual std::vector<SlotWrite> slotHistory(std::size_t limit) = 0;
    virtual void resetLeaderboard(const Leaderboard& entries) = 0;

    virtual void addUploadReport(const UploadReport& report) = 0;

    virtual void addTestScore(const TestScore& score) = 0;
    /// Best first.
    virtual std::vector<TestScore> testScores(std::size_t limit) = 0;

    virtual std::optional<std::string> setting(const std::string& key) = 0;
    virtual void setSetting(const std::string& key, const std::string& value) = 0;

    /// Runs a query on a connection of the pool; throws StorageError when it cannot.
    virtual void ping() = 0;
    /// Calls `changed`, on a thread of its own, whenever another process may have changed
    /// the leaderboard, as far as the engine can tell; an engine that cannot tell never calls
    /// it. Called once, before the server serves.
    virtual void watchLeaderboard(std::function<void()> changed) { (void)changed; }
    /// Ends the watching: `changed` is not called any more once this returns.
    virtual void stopWatching() {}
    /// Copies the whole database, consistent as of one moment, into `file` (a new SQLite
    /// file) while the server goes on; throws StorageError when this engine cannot.
    virtual void backup(const std::filesystem::path& file) = 0;

    struct Stats {
        std::size_t open = 0;           ///< connections of the pool
        std::size_t inUse = 0;          ///< of those, lent out now
        std::uint64_t failed = 0;       ///< statements that failed as the database was out of reach
        std::uint64_t otherErrors = 0;  ///< statements that failed otherwise
    };
    virtual Stats stats() = 0;
};

/// The five entries a fresh leaderboard starts with, slot 0 (fifth best) first.
Leaderboard seedLeaderboard();

/// Where the server keeps its data: `databaseUrl` when it is set (a postgresql:// URL),
/// otherwise the SQLite file `sqliteFile`. Opens at most `poolSize` connections and brings
/// the schema up to date; throws StorageError with one line when that cannot be done.
std::unique_ptr<Storage> openStorage(const std::string& databaseUrl,
                                     const std::filesystem::path& sqliteFile, std::size_t poolSize);

/// Why `databaseUrl` cannot name a database this server speaks to; "" when it can.
std::string databaseUrlProblem(const std::string& databaseUrl);

}  // namespace server
