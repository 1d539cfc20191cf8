#pragma once
// An X server of its own (Xvfb) for tests that need a real display, and the
// child processes that run on it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/run_game.h"

extern char** environ;

namespace testing_support {

/// A child process, stopped with SIGTERM (then SIGKILL) when it goes.
class Child {
public:
    /// `args[0]` is looked up in PATH; `extraEnv` ("NAME=value") joins the test's
    /// environment; `out` receives standard output and error. Descriptors of the
    /// test without close-on-exec stay open in the child.
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
          const std::filesystem::path& out) {
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && !exited(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!exited()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }
    bool exited() {
        if (done_) return true;
        int status = 0;
        done_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
        return done_;
    }

private:
    pid_t pid_ = -1;
    bool done_ = false;
};

/// An X server of its own on a free display, with no window manager.
class Display {
public:
    explicit Display(const std::filesystem::path& dir) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        server_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24",
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, dir / "xvfb.log");
        ::close(fds[1]);
        // Xvfb writes the display's number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 20000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
        error_ = slurp(dir / "xvfb.log");
    }
    bool ready() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<Child> server_;
    std::string name_;
    std::string error_;
};

}  // namespace testing_support
