#pragma once
// Runs the real game binary and collects its exit status and output.
#include <fmt/format.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/emulated.h"
#include "support/temp_dir.h"

namespace testing_support {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Closes the quote, adds an escaped one and opens it again: it's becomes 'it'\''s'.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Runs `binary` with `args` (and `env` assignments such as "NAME=value").
inline RunResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                            const std::vector<std::string>& env = {}) {
    TempDir io("varnholt-run");
    std::string command;
    for (const auto& e : env) command += e + " ";
    for (const auto& word : emulated(binary)) command += shellQuote(word) + " ";
    for (const auto& a : args) command += fmt::format(" {}", shellQuote(a));
    command += fmt::format(" >{} 2>{} </dev/null", shellQuote((io.path() / "out").string()),
                           shellQuote((io.path() / "err").string()));
    int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(io.path() / "out");
    r.err = slurp(io.path() / "err");
    return r;
}

/// Writes a script file into `dir` and runs the game headless on it.
inline RunResult runScript(const TempDir& dir, const std::string& script,
                           std::vector<std::string> args = {},
                           const std::vector<std::string>& env = {}) {
    std::filesystem::path file = dir.path() / "script.txt";
    std::ofstream(file) << script;
    std::vector<std::string> all = {
        "--headless", "--seed",     "1", "--data-dir", (dir.path() / "data").string(),
        "--script",   file.string()};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(VARNHOLT_BIN, all, env);
}

/// Runs the game headless without reachable servers, from a save signed in to an
/// account the device knows (`saveArgs` add to `save write`): through
/// "NoConnection" and its "Play offline" to the menu, then `script`. Returns the
/// failed save's result if the save could not be written.
///
/// The watch shows "NoConnection" as soon as the link list fails, while the
/// download passes go on behind it and end by loading "NoConnection" again, with
/// offline mode set. "Play offline" waits for that end: pressed before it, the
/// passes would take the player back out of the menu some frames later.
inline RunResult playOffline(const TempDir& dir, const std::string& script,
                             const std::vector<std::string>& saveArgs = {}) {
    std::filesystem::create_directories(dir.path() / "data");
    std::vector<std::string> save = {
        "save",   "write", (dir.path() / "data" / "Varnholt.data").string(), "--id", "A1",
        "--name", "annie"};
    save.insert(save.end(), saveArgs.begin(), saveArgs.end());
    RunResult saved = runProgram(VARNHOLT_BIN, save);
    if (saved.status != 0) return saved;
    return runScript(
        dir,
        "until NoConnection 60\nwait-for SceneHandler.ServerCommand.offlineMode true\nsettle\n"
        "click PlayOffline\nuntil Menu 10\nframes 2\n" +
            script,
        {}, {"VARNHOLT_HTTPS_BASE=https://127.0.0.1:1", "VARNHOLT_HTTP_BASE=http://127.0.0.1:1"});
}

}  // namespace testing_support
