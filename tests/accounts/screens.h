#pragma once
// A world with the game's scenes and an HTTP client whose account server is a
// small file server on loopback: each request path answers with the body of the
// file of that name, so a test sets the reply by writing the file.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/world.h"
#include "platform/net/http.h"
#include "scenes/scenes.h"
#include "state/save_file.h"
#include "state/scene_handler.h"
#include "state/server_index.h"
#include "support/http_server.h"

namespace accounts_test {

namespace fs = std::filesystem;

/// Nothing listens here, so a request fails as with a server that is down.
inline constexpr const char* kNobodyListens = "http://127.0.0.1:1";
/// What the account screens say when no answer came at all.
inline constexpr const char* kUnreachable =
    "The account server cannot be reached. Check your connection and try again.";

struct Screens : ::testing::Test {
    http_fixture::TempDir dir;
    engine::World world;
    engine::Http* http = nullptr;
    std::unique_ptr<http_fixture::FileServer> server;

    Screens() {
        world.log().setEcho(false);
        world.files().setFolder(dir.path() / "data");
        fs::create_directories(dir.path() / "www");
        game::registerScenes(world);
        http = world.http();  // the scenes install the game's client
        server = std::make_unique<http_fixture::FileServer>(dir.path() / "www");
        reachServer();
    }
    void reachServer() { accountServerAt(server->base()); }
    void serverDown() { accountServerAt(kNobodyListens); }
    void accountServerAt(const std::string& base) {
        ASSERT_EQ(world.settings().set(game::settings::accountHost, base), "");
    }
    /// The account server's reply to requests of `path`.
    void reply(const std::string& path, const std::string& body) {
        http_fixture::writeFile(dir.path() / "www" / path.substr(1), body);
        fs::remove(dir.path() / "www" / (path.substr(1) + ".status"));
    }
    /// As reply, with an HTTP status of its own (and a Retry-After, unless empty).
    void replyWithStatus(const std::string& path, int status, const std::string& retryAfter,
                         const std::string& body = "") {
        reply(path, body);
        http_fixture::writeFile(dir.path() / "www" / (path.substr(1) + ".status"),
                                std::to_string(status) + " " + retryAfter);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }
    /// Runs frames until every request has finished and the routines that waited
    /// for them have gone on.
    void settle() {
        frames(1);
        ASSERT_TRUE(http_fixture::runUntil(world, [&] { return http->inFlight() == 0; }));
        frames(2);
    }

    template <class T>
    T& on(const std::string& objectName) {
        engine::GameObject* o = world.find(objectName);
        if (!o) throw std::runtime_error("no active object named " + objectName);
        return o->require<T>();
    }
    bool shown(const std::string& objectName) {
        engine::GameObject* o = world.find(objectName);
        return o && o->activeInHierarchy();
    }
    void type(const std::string& field, const std::string& text) {
        on<engine::InputField>(field).setText(text);
    }
    void click(const std::string& button) { ASSERT_EQ(on<engine::Button>(button).press(), ""); }
    std::string errorLine() { return on<engine::Text>("Error").text; }

    void writeSave(const game::Data& d) {
        ASSERT_EQ(world.files().writeAtomic(game::kSaveFileName, game::writeSaveStream(d)), "");
    }
    std::optional<game::Data> readSave() {
        auto bytes = world.files().read(game::kSaveFileName, game::kMaxSaveFileBytes);
        return bytes ? game::readSaveStream(*bytes) : std::nullopt;
    }
    bool logMentions(const std::string& text) {
        for (const auto& line : world.log().lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace accounts_test
