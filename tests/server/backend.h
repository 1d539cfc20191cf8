#pragma once
// The two storage back ends as a parameter of the server suites: every live-server test runs
// once on the data folder's SQLite file and once on a fresh PostgreSQL database of a
// throwaway cluster (scripts/throwaway-postgres). Under ctest the cluster is a fixture that
// ctest starts before the PostgreSQL tests and stops after them; a test program run by hand
// starts its own cluster on first use and stops it when it exits.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/live_server.h"

namespace servertest {

enum class Backend { sqlite, postgresql };

inline const char* nameOf(Backend backend) {
    return backend == Backend::sqlite ? "sqlite" : "postgresql";
}
inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return nameOf(info.param);
}
inline void PrintTo(Backend backend, std::ostream* out) { *out << nameOf(backend); }

/// Runs a shell command; returns its exit status and what it printed.
inline std::pair<int, std::string> shell(const std::string& command) {
    testsupport::TempDir dir("varnholt-shell");
    const auto out = dir.path() / "out";
    const int status = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            testsupport::readFile(out)};
}

/// Runs one SQL text on a PostgreSQL URL; rows as Database::query prints them.
inline std::string postgresQuery(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect to " + url + ": " + message);
    }
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PGresult* result = PQexec(conn, sql.c_str());
    const auto status = PQresultStatus(result);
    std::string out;
    if (status == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(result); ++row) {
            if (row) out += '\n';
            for (int column = 0; column < PQnfields(result); ++column) {
                if (column) out += '|';
                out += PQgetvalue(result, row, column);
            }
        }
    }
    std::string error =
        status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK ? "" : PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(conn);
    if (!error.empty()) throw std::runtime_error(error);
    return out;
}

/// A throwaway PostgreSQL server started through scripts/throwaway-postgres.
class PostgresCluster {
public:
    /// Starts a cluster of its own, stopped when the object ends.
    PostgresCluster() : own_(std::make_unique<testsupport::TempDir>("varnholt-pg-state")) {
        state_ = own_->path();
        const auto [status, out] = shell(script() + " start '" + state_.string() + "'");
        if (status != 0) throw std::runtime_error("cannot start PostgreSQL: " + out);
        url_ = readUrl();
    }
    ~PostgresCluster() {
        if (own_) shell(script() + " stop '" + state_.string() + "'");
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    /// The cluster of the ctest fixture when it runs, else one of this test program's own.
    static PostgresCluster& shared() {
        static std::unique_ptr<PostgresCluster> cluster = [] {
#ifdef VARNHOLT_TEST_POSTGRES_STATE
            // A URL left behind by an interrupted ctest run names a cluster that is gone.
            if (std::filesystem::exists(std::filesystem::path(VARNHOLT_TEST_POSTGRES_STATE) /
                                        "url")) {
                std::unique_ptr<PostgresCluster> fixture(
                    new PostgresCluster(VARNHOLT_TEST_POSTGRES_STATE));
                try {
                    postgresQuery(fixture->url(), "SELECT 1");
                    return fixture;
                } catch (const std::runtime_error&) {
                }
            }
#endif
            return std::make_unique<PostgresCluster>();
        }();
        return *cluster;
    }

    /// URL of the maintenance database, for CREATE DATABASE.
    const std::string& url() const { return url_; }
    /// URL of `database` on this cluster.
    std::string urlOf(const std::string& database) const {
        return url_.substr(0, url_.rfind('/') + 1) + database;
    }
    /// A fast restart: connections are cut, the port stays.
    void restart() {
        const auto [status, out] = shell(script() + " restart '" + state_.string() + "'");
        if (status != 0) throw std::runtime_error("cannot restart PostgreSQL: " + out);
    }

private:
    /// Uses the cluster whose state folder is given (the ctest fixture's).
    explicit PostgresCluster(std::filesystem::path state) : state_(std::move(state)) {
        url_ = readUrl();
    }
    static std::string script() {
        return std::string("'") + VARNHOLT_SOURCE_DIR + "/scripts/throwaway-postgres'";
    }
    std::string readUrl() const {
        auto url = testsupport::readFile(state_ / "url");
        while (!url.empty() && (url.back() == '\n' || url.back() == ' ')) url.pop_back();
        if (url.empty()) throw std::runtime_error("no URL in " + (state_ / "url").string());
        return url;
    }

    std::unique_ptr<testsupport::TempDir> own_;
    std::filesystem::path state_;
    std::string url_;
};

/// A fresh, empty database on a cluster, dropped when the object ends.
class TestDatabase {
public:
    explicit TestDatabase(PostgresCluster& cluster = PostgresCluster::shared())
        : cluster_(cluster) {
        static std::atomic<int> counter{0};
        name_ = "varnholt_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        postgresQuery(cluster_.url(), "CREATE DATABASE " + name_);
        url_ = cluster_.urlOf(name_);
    }
    ~TestDatabase() {
        try {
            postgresQuery(cluster_.url(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (...) {
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    const std::string& url() const { return url_; }

private:
    PostgresCluster& cluster_;
    std::string name_;
    std::string url_;
};

/// Fixture of the suites that run on both back ends. The servers of one test share one
/// database on PostgreSQL (a fresh one per test); on SQLite each keeps its own in its data
/// folder, as before.
class BackendTest : public testing::TestWithParam<Backend> {
protected:
    /// `options` with the test's database added.
    testsupport::LiveServerOptions on(testsupport::LiveServerOptions options = {}) {
        if (GetParam() == Backend::postgresql) {
            if (!database_) database_.emplace();
            options.database = database_->url();
        }
        return options;
    }

private:
    std::optional<TestDatabase> database_;
};

/// Every live-server suite runs once per back end.
#define INSTANTIATE_FOR_EACH_BACKEND(suite)                                            \
    INSTANTIATE_TEST_SUITE_P(                                                          \
        Backends, suite,                                                               \
        testing::Values(servertest::Backend::sqlite, servertest::Backend::postgresql), \
        servertest::backendName)

/// Reads and changes a live server's database the way an operator would, beside it.
class Database {
public:
    explicit Database(const testsupport::LiveServer& server) : url_(server.database()) {
        if (!url_.empty()) return;
        const auto file = server.dataDir() / "varnholt.db";
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + file.string());
        }
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Database() {
        if (db_) sqlite3_close(db_);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Every row of a query, columns joined by "|", rows by "\n".
    std::string query(const std::string& sql) {
        if (!url_.empty()) return postgresQuery(url_, sql);
        std::string out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (!out.empty()) out += '\n';
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) out += '|';
                const auto* t = sqlite3_column_text(stmt, i);
                if (t) out += reinterpret_cast<const char*>(t);
            }
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    std::string url_;
    sqlite3* db_ = nullptr;
};

/// `varnholt-server admin ARGS` on the server's database; exit status and output.
inline std::pair<int, std::string> admin(const testsupport::LiveServer& server,
                                         const std::string& args) {
    std::string command = "'" + std::string(VARNHOLT_SERVER_BIN) + "' admin --data-dir '" +
                          server.dataDir().string() + "'";
    if (!server.database().empty()) command += " --database '" + server.database() + "'";
    return shell(command + " " + args);
}

}  // namespace servertest
