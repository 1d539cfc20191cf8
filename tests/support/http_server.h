/*
 * Gives a test real files and a real HTTP or HTTPS peer on loopback. A test fills a folder with
 * writeFile, makes a certificate if it wants TLS, and constructs a FileServer on that folder; the
 * constructor returns only once the child has reported its port, so base() is usable at once. The
 * test then drives its world with runUntil until the transfer has finished, and the destructor
 * ends the child.
 */
#pragma once
// Helpers for tests that talk to a server on loopback: a temporary folder, a
// self-signed certificate for 127.0.0.1, and the small file server of
// tests/support/file_server.py run as a child process.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "support/temp_dir.h"

namespace http_fixture {

namespace fs = std::filesystem;

using TempDir = testing_support::TempDir;

// Missing parent folders are made first, because ofstream creates only the file; a file already
// there is replaced.
inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Certificate {
    fs::path cert;
    fs::path key;
};

/// A self-signed certificate for 127.0.0.1 and localhost.
inline Certificate makeCertificate(const fs::path& dir, const std::string& name) {
    Certificate c{dir / (name + ".crt"), dir / (name + ".key")};
    // -nodes leaves the key without a passphrase, so a server can load it unattended. The address
    // is also given as subjectAltName because clients match an IP address there.
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
        "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
        c.key.string() + "' -out '" + c.cert.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl could not make a certificate");
    return c;
}

/// tests/support/file_server.py as a child process on an ephemeral loopback port.
class FileServer {
public:
    // `tls` is read only during construction; null means plain http.
    explicit FileServer(const fs::path& root, const Certificate* tls = nullptr)
        : tls_(tls != nullptr) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args{
            "python3", std::string(VARNHOLT_SOURCE_DIR) + "/tests/support/file_server.py", "--root",
            root.string()};
        if (tls)
            args.insert(args.end(), {"--cert", tls->cert.string(), "--key", tls->key.string()});
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            // execvp needs an array of char pointers that ends in null. They point into the
            // strings of `args`, which must stay unchanged until the call.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its write end, so if the child dies or python3 is missing, fgets
        // sees the end of the pipe instead of waiting forever.
        FILE* f = ::fdopen(out[0], "r");
        char line[64] = {};
        if (!std::fgets(line, sizeof line, f) || std::sscanf(line, "PORT %d", &port_) != 1) {
            std::fclose(f);
            // The destructor does not run when a constructor throws, so the child is ended and
            // reaped here.
            stop();
            throw std::runtime_error("the file server did not start");
        }
        std::fclose(f);
    }
    ~FileServer() { stop(); }
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    int port() const { return port_; }
    std::string base() const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }

private:
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            // Makes a second stop() do nothing, so a process id already reaped is never signalled
            // again.
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
    int port_ = 0;
    bool tls_;
};

/// Runs frames of 1/30 s until `done` holds or `seconds` of wall time pass.
inline bool runUntil(engine::World& world, const std::function<bool()>& done,
                     double seconds = 20.0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // `done` is tested before the clock, so a condition that already holds succeeds without a
    // frame. Game time can outrun wall time: a pass advances the world by 1/30 s but sleeps only
    // 200 microseconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        world.runFrame(1.0 / 30.0);
        ::usleep(200);
    }
    return true;
}

}  // namespace http_fixture
