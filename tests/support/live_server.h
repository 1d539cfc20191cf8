#pragma once
// Starts the real varnholt-server on loopback with a fresh data folder and ephemeral ports,
// for tests that talk to it over the network. Header-only so that any suite can use it; the
// suite defines VARNHOLT_SERVER_BIN as the path of the built binary and
// VARNHOLT_TEST_CONTENT_DIR as where the shared content pack lives.

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/emulated.h"

extern char** environ;

namespace testsupport {

/// A folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "varnholt-test") {
        auto pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct LiveServerOptions {
    /// Extra command-line flags; a flag given here replaces the test default of the same name.
    std::vector<std::string> args;
    /// Use this data folder (kept afterwards) instead of a fresh temporary one.
    std::filesystem::path dataDir;
    /// --database: a postgresql:// URL; empty keeps the data folder's SQLite file.
    std::string database;
    /// Let the server draw its own content pack on first start instead of sharing one pack
    /// (made once per test process) between all servers.
    bool freshContent = false;
    std::filesystem::path binary = VARNHOLT_SERVER_BIN;
    std::chrono::seconds startTimeout{120};
};

inline LiveServerOptions withArgs(std::vector<std::string> args) {
    LiveServerOptions o;
    o.args = std::move(args);
    return o;
}
inline LiveServerOptions inDataDir(std::filesystem::path dir) {
    LiveServerOptions o;
    o.dataDir = std::move(dir);
    return o;
}
inline LiveServerOptions withFreshContent() {
    LiveServerOptions o;
    o.freshContent = true;
    return o;
}

class LiveServer {
public:
    explicit LiveServer(LiveServerOptions options = {}) : options_(std::move(options)) {
        if (options_.binary.empty()) throw std::runtime_error("no varnholt-server binary given");
        if (options_.dataDir.empty()) {
            ownDir_ = std::make_unique<TempDir>("varnholt-server");
            dataDir_ = ownDir_->path() / "data";
        } else {
            dataDir_ = options_.dataDir;
        }
        logDir_ = std::make_unique<TempDir>("varnholt-server-out");
        start();
    }
    ~LiveServer() {
        if (pid_ > 0) {
            try {
                stop();
            } catch (...) {
            }
        }
    }
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    /// "https://127.0.0.1:PORT" and "http://127.0.0.1:PORT".
    const std::string& httpsUrl() const { return httpsUrl_; }
    /// "http://127.0.0.1:PORT" of the operator's listener (/metrics, /healthz, /readyz).
    const std::string& metricsUrl() const { return metricsUrl_; }
    const std::string& httpUrl() const { return httpUrl_; }
    int httpsPort() const { return httpsPort_; }
    int httpPort() const { return httpPort_; }
    /// The certificate the server made (or was given), for the client's trust store.
    const std::filesystem::path& certificate() const { return certificate_; }
    /// The variables that point a game run by the shell at this server and make
    /// it trust the server's certificate ("NAME=value", the value quoted for the shell).
    std::vector<std::string> gameEnvironment() const {
        std::string ca = "'";
        for (char c : certificate_.string())
            ca += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return {"VARNHOLT_HTTPS_BASE=" + httpsUrl_, "VARNHOLT_HTTP_BASE=" + httpUrl_,
                "VARNHOLT_CA_FILE=" + ca + "'"};
    }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    /// The --database URL it was started with; empty for the data folder's SQLite file.
    const std::string& database() const { return options_.database; }
    pid_t pid() const { return pid_; }
    std::string standardOutput() const { return readFile(logDir_->path() / "stdout"); }
    std::string standardError() const { return readFile(logDir_->path() / "stderr"); }

    /// SIGTERM and wait; returns the exit status (or 128 + signal).
    int stop() { return finish(SIGTERM); }
    /// SIGKILL and wait: the server gets no chance to tidy up.
    int kill() { return finish(SIGKILL); }
    /// Waits for a server that the test itself told to stop; one still running after
    /// `limit` is killed. stop() would signal again, and a second SIGTERM ends a server
    /// that is already on its way out with 128 + SIGTERM.
    int waitForExit(std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return exitStatus(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return kill();
    }

    /// Pack shared by the servers of the test run, drawn on first use. With
    /// VARNHOLT_TEST_CONTENT_DIR defined it lives there (one pack per build of the binary, made
    /// under a file lock, so parallel test processes draw it once); otherwise once per process.
    static std::filesystem::path sharedContent(const std::filesystem::path& binary) {
        static std::mutex mutex;
        static std::filesystem::path content;
        std::lock_guard lock(mutex);
        if (!content.empty()) return content;
        const auto stamp = std::filesystem::last_write_time(binary).time_since_epoch().count();
        const std::filesystem::path root =
            std::filesystem::path(VARNHOLT_TEST_CONTENT_DIR) / std::to_string(stamp);
        std::filesystem::create_directories(root);
        const int lockFd = ::open((root / "lock").c_str(), O_RDWR | O_CREAT, 0644);
        if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
        if (!std::filesystem::exists(root / "content" / "pack-complete")) {
            // fmt, not operator+: g++ 12's optimiser takes the literal copies for overlapping.
            std::string program;
            for (const auto& word : testing_support::emulated(binary.string()))
                program += fmt::format("'{}' ", word);
            const std::string command = fmt::format(
                "{}generate-content --data-dir '{}' >/dev/null 2>&1", program, root.string());
            if (std::system(command.c_str()) != 0) {
                if (lockFd >= 0) ::close(lockFd);
                throw std::runtime_error("generate-content failed");
            }
        }
        if (lockFd >= 0) ::close(lockFd);
        content = root / "content";
        return content;
    }

private:
    void start() {
        std::vector<std::string> args = testing_support::emulated(options_.binary.string());
        args.insert(args.end(), {"--data-dir", dataDir_.string()});
        if (!options_.database.empty()) {
            args.push_back("--database");
            args.push_back(options_.database);
        }
        // Cheap password hashing and generous rate limits keep suites fast, and generous
        // deadlines for a request to come in keep a loaded machine, whose client may take
        // seconds for a TLS handshake, from having its connections closed. The tests that are
        // about these settings pass their own values.
        const std::vector<std::pair<std::string, std::string>> defaults{
            {"--bind", "127.0.0.1"},  {"--https-port", "0"}, {"--http-port", "0"},
            {"--metrics-port", "0"},  {"--argon-ops", "1"},  {"--argon-memory", "8192"},
            {"--auth-rate", "10000"}, {"--threads", "4"},    {"--first-byte-timeout", "60"},
            {"--read-timeout", "60"},
        };
        for (const auto& [flag, value] : defaults) {
            bool given = false;
            for (const auto& a : options_.args) given = given || a == flag;
            if (!given) {
                args.push_back(flag);
                args.push_back(value);
            }
        }
        bool contentGiven = false;
        for (const auto& a : options_.args) contentGiven = contentGiven || a == "--content-dir";
        if (!options_.freshContent && !contentGiven) {
            args.push_back("--content-dir");
            args.push_back(sharedContent(options_.binary).string());
        }
        args.insert(args.end(), options_.args.begin(), options_.args.end());

        const auto out = logDir_->path() / "stdout", err = logDir_->path() / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + options_.binary.string());

        const auto deadline = std::chrono::steady_clock::now() + options_.startTimeout;
        for (;;) {
            if (parseStartLines(standardOutput())) return;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("varnholt-server exited during start: " + standardError());
            }
            if (std::chrono::steady_clock::now() > deadline) {
                finish(SIGKILL);
                throw std::runtime_error("varnholt-server did not start in time");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    /// Reads "varnholt-server listening on https://A:P and http://A:P" and the certificate line.
    bool parseStartLines(const std::string& text) {
        const std::string marker = "varnholt-server listening on ";
        const auto at = text.find(marker);
        if (at == std::string::npos) return false;
        const auto end = text.find('\n', at);
        if (end == std::string::npos) return false;
        const auto line = text.substr(at + marker.size(), end - at - marker.size());
        const auto and_ = line.find(" and ");
        if (and_ == std::string::npos) return false;
        httpsUrl_ = line.substr(0, and_);
        httpUrl_ = line.substr(and_ + 5);
        httpsPort_ = std::stoi(httpsUrl_.substr(httpsUrl_.rfind(':') + 1));
        httpPort_ = std::stoi(httpUrl_.substr(httpUrl_.rfind(':') + 1));
        const std::string metricsMarker = "varnholt-server: metrics on ";
        if (const auto m = text.find(metricsMarker); m != std::string::npos) {
            const auto start = m + metricsMarker.size();
            metricsUrl_ = text.substr(start, text.find("/metrics", start) - start);
        }
        const std::string certMarker = "varnholt-server: certificate ";
        if (const auto c = text.find(certMarker); c != std::string::npos) {
            const auto start = c + certMarker.size();
            certificate_ = text.substr(start, text.find('\n', start) - start);
        }
        return true;
    }

    int finish(int signal) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return exitStatus(status);
    }
    static int exitStatus(int status) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    LiveServerOptions options_;
    std::unique_ptr<TempDir> ownDir_;
    std::unique_ptr<TempDir> logDir_;
    std::filesystem::path dataDir_;
    std::filesystem::path certificate_;
    pid_t pid_ = -1;
    std::string httpsUrl_, httpUrl_, metricsUrl_;
    int httpsPort_ = 0, httpPort_ = 0;
};

}  // namespace testsupport
