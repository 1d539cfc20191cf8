#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

/// Everything the server keeps. One implementation sits on SQLite; the interface is what a
/// second back end (a database server, once one machine is not enough) has to provide. Every
/// call is one transaction and safe to make from any thread. Times are Unix seconds.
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
    virtual std::vector<UploadReport> uploadReports() = 0;

    virtual void addTestScore(const TestScore& score) = 0;
    /// Best first.
    virtual std::vector<TestScore> testScores(std::size_t limit) = 0;

    virtual std::optional<std::string> setting(const std::string& key) = 0;
    virtual void setSetting(const std::string& key, const std::string& value) = 0;
};

/// The five entries a fresh leaderboard starts with, slot 0 (fifth best) first.
Leaderboard seedLeaderboard();

}  // namespace server
