// The download pass, headless, against a running varnholt-server: the 76
// requests of one pass from the distribution to its scene load, frames spun as
// fast as they go. The server comes from VARNHOLT_HTTPS_BASE and VARNHOLT_CA_FILE
// (scripts/bench-download starts one and compares the figure with curl).
#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>
#include <memory>

#include "content/server_command.h"
#include "platform/net/http.h"
#include "state/server_index.h"

namespace {

/// The server settings as the game takes them from the variables (no flags here).
struct FromVariables {
    engine::Settings settings;
    std::string problem;
};
const FromVariables& fromVariables() {
    static const FromVariables resolved = [] {
        FromVariables r;
        r.problem = r.settings.resolve(game::serverSettings(), {});
        return r;
    }();
    return resolved;
}

/// A world with those settings and the game's HTTP client.
engine::Http& clientOf(engine::World& world) {
    world.log().setEcho(false);
    world.settings() = fromVariables().settings;
    return world.installHttp(game::httpOptions(world.settings()));
}

// The link and music lists, fetched once.
std::vector<std::string> fetchLists(std::string* error) {
    engine::World world;
    engine::Http& http = clientOf(world);
    std::vector<std::string> list;
    for (const char* path :
         {"/games/Varnholt/shootout.php", "/games/Varnholt/shootout_music.php"}) {
        auto request = http.get(game::serverUrl(game::ServerRole::content, path));
        while (!request->done()) world.runFrame(1.0 / 30.0);
        if (request->failed()) {
            *error = request->error();
            return {};
        }
        for (auto& entry : game::splitServerText(request->text())) list.push_back(entry);
    }
    return list;
}

/// The two server lists of the index's content server, fetched once; null (and the
/// benchmark skipped) when there is no server or the lists are short.
const std::vector<std::string>* serverLists(benchmark::State& state) {
    if (const std::string& problem = fromVariables().problem; !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return nullptr;
    }
    static std::string error;
    static const std::vector<std::string> lists = fetchLists(&error);
    if (lists.size() < 77) {
        state.SkipWithError(("no server lists: " + error).c_str());
        return nullptr;
    }
    return &lists;
}

void BM_DownloadPass(benchmark::State& state) {
    const std::vector<std::string>* found = serverLists(state);
    if (!found) return;
    const std::vector<std::string>& lists = *found;
    double frames = 0, connections = 0, hosts = 0, maxPerHost = 0, tracksReady = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        auto owned = std::make_unique<engine::World>();
        engine::World& world = *owned;
        engine::Http& http = clientOf(world);
        for (const char* name : {"LoadingAssets", "Menu", "NoConnection"})
            world.registerScene(name, [](engine::World&) {});
        world.switchSceneNow("LoadingAssets");
        auto& persistent = world.createObject("SceneHandler");
        world.dontDestroyOnLoad(persistent);
        auto& store = persistent.addComponent<game::ServerCommand>();
        store.globalList = lists;
        std::uint64_t first = world.frame();
        store.Distribute();
        while (world.activeSceneName() == "LoadingAssets") world.runFrame(1.0 / 30.0);
        if (world.activeSceneName() != "Menu") {
            state.SkipWithError("the pass did not end in the menu (a download failed)");
            return;
        }
        frames += double(world.frame() - first);
        connections += double(http.connectionsOpened());
        hosts += double(http.connectionsByHost().size());
        for (auto& [host, count] : http.connectionsByHost())
            maxPerHost = std::max(maxPerHost, double(count));
        // Outside the timing: when the last track could play (the pass does not
        // wait for their decoding), and the world's teardown.
        state.PauseTiming();
        while (http.decodings() > 0) world.runFrame(1.0 / 30.0);
        world.runFrame(1.0 / 30.0);  // the routines hand the last samples over
        tracksReady +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        owned.reset();
        state.ResumeTiming();
    }
    double n = double(state.iterations());
    state.counters["frames"] = frames / n;
    state.counters["connections"] = connections / n;
    state.counters["hosts"] = hosts / n;
    state.counters["max_per_host"] = maxPerHost;
    state.counters["tracks_ready_ms"] = tracksReady / n;
}
BENCHMARK(BM_DownloadPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same 75 addresses fetched one after another through the client, each on
// the frame after the previous finished, without reading the bodies: the
// client's own cost next to curl's, without the decoding of images and tracks.
void BM_SequentialGets(benchmark::State& state) {
    const std::vector<std::string>* found = serverLists(state);
    if (!found) return;
    const std::vector<std::string>& lists = *found;
    std::vector<std::string> urls(lists.begin(), lists.begin() + 55);
    urls.insert(urls.end(), lists.begin() + 57, lists.begin() + 77);
    double frames = 0, connections = 0;
    for (auto _ : state) {
        engine::World world;
        engine::Http& http = clientOf(world);
        std::uint64_t first = world.frame();
        for (const std::string& url : urls) {
            auto request = http.get(url);
            while (!request->done()) world.runFrame(1.0 / 30.0);
            if (request->failed()) {
                state.SkipWithError(request->error().c_str());
                return;
            }
        }
        frames += double(world.frame() - first);
        connections += double(http.connectionsOpened());
    }
    state.counters["frames"] = frames / double(state.iterations());
    state.counters["connections"] = connections / double(state.iterations());
}
BENCHMARK(BM_SequentialGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
