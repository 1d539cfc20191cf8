#pragma once
// A world with the persistent object's content store and character data, an
// HTTP client, and (once an address is asked for) a real file server on
// loopback whose answers the tests write as files.

#include <memory>
#include <string>
#include <string_view>

#include "content/character_slot_data.h"
#include "content/server_command.h"
#include "platform/net/http.h"
#include "support/http_server.h"

namespace content_test {

struct ContentWorld {
    http_fixture::TempDir dir;
    engine::World world;
    engine::Http* http = nullptr;
    std::unique_ptr<http_fixture::FileServer> server;
    engine::GameObject* persistent = nullptr;
    game::ServerCommand* store = nullptr;
    game::CharacterSlotData* slots = nullptr;

    ContentWorld() {
        world.log().setEcho(false);
        http = &world.installHttp();
        persistent = &world.createObject("SceneHandler");
        world.dontDestroyOnLoad(*persistent);
        store = &persistent->addComponent<game::ServerCommand>();
        slots = &persistent->addComponent<game::CharacterSlotData>();
    }

    /// Serves `body` at `path` from now on; returns its address.
    std::string serve(const std::string& path, const std::string& body) {
        http_fixture::writeFile(dir.path() / path.substr(1), body);
        return url(path);
    }
    /// The file server starts with the first address asked for.
    std::string url(const std::string& path) {
        if (!server) server = std::make_unique<http_fixture::FileServer>(dir.path());
        return server->base() + path;
    }
    /// An address the server answers with 404.
    std::string missing() { return url("/status/404"); }

    /// Log lines that contain `part`.
    std::size_t logLines(std::string_view part) {
        std::size_t n = 0;
        for (const auto& line : world.log().lines()) n += line.find(part) != std::string::npos;
        return n;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }
    /// Starts a routine on the content store, as the download pass does, and
    /// runs frames until it has ended.
    bool runOnStore(engine::Routine routine) {
        store->engine::Component::startRoutine(routine);
        return http_fixture::runUntil(world, [&] { return routine.finished(); });
    }
    /// Runs frames until no request is in flight any more.
    /// Runs frames until no request is in flight, and two more for the
    /// routines that were waiting on the last ones.
    bool settle() {
        frames(1);
        bool idle = http_fixture::runUntil(world, [&] { return http->inFlight() == 0; });
        frames(2);
        return idle;
    }
};

}  // namespace content_test
