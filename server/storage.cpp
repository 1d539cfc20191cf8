/*
 * Chooses the storage engine from the database URL and supplies the starting leaderboard.
 */
#include "server/storage.h"

#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"

namespace server {

Leaderboard seedLeaderboard() {
    return {{{"Rook", "Aldo", 1500},
             {"Mira", "Brynn", 3000},
             {"Tess", "Cato", 4500},
             {"Jorund", "Dagny", 6000},
             {"Varn", "Eskil", 7500}}};
}

std::string databaseUrlProblem(const std::string& databaseUrl) {
    if (databaseUrl.empty() || databaseUrl.starts_with("postgresql://") ||
        databaseUrl.starts_with("postgres://")) {
        return "";
    }
    return "--database must be a postgresql:// URL (leave it out for the data folder's SQLite "
           "file)";
}

std::unique_ptr<Storage> openStorage(const std::string& databaseUrl,
                                     const std::filesystem::path& sqliteFile,
                                     std::size_t poolSize) {
    // Checked before either engine is built, so a mistyped URL creates no SQLite file and opens no
    // connection.
    if (auto problem = databaseUrlProblem(databaseUrl); !problem.empty()) {
        throw StorageError(problem);
    }
    if (databaseUrl.empty()) return std::make_unique<SqliteStorage>(sqliteFile, poolSize);
    return std::make_unique<PostgresStorage>(databaseUrl, poolSize);
}

}  // namespace server
