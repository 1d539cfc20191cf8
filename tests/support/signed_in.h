#pragma once
// An account on a live varnholt-server, signed in on the device through its save
// file, so that the real game boots past sign-in to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/live_server.h"
#include "support/run_game.h"

namespace testing_support {

/// A GET to the server's HTTPS side, the body as text.
inline std::string serverGet(const testsupport::LiveServer& server,
                             const std::string& pathAndQuery) {
    return runProgram("curl", {"-s", "--cacert", server.certificate().string(),
                               server.httpsUrl() + pathAndQuery})
        .out;
}

/// Registers "annie" on `server` and writes `saveFile` signed in as her.
inline void signInOnDevice(const testsupport::LiveServer& server,
                           const std::filesystem::path& saveFile, int quality = 1,
                           const std::string& music = "0") {
    ASSERT_EQ(serverGet(server,
                        "/register.php?name=ann%40mail.com*annie*secret1*Female*13-27*0*Varnholt"),
              "ok");
    std::string reply = serverGet(server, "/games/Varnholt/login.php?name=annie*secret1*Varnholt");
    std::string id = reply.substr(0, reply.find('*'));
    ASSERT_FALSE(id.empty()) << reply;
    std::filesystem::create_directories(saveFile.parent_path());
    auto r =
        runProgram(VARNHOLT_BIN, {"save", "write", saveFile.string(), "--id", id, "--name", "annie",
                                  "--music", music, "--quality", std::to_string(quality)});
    ASSERT_EQ(r.status, 0) << r.err;
}

}  // namespace testing_support
