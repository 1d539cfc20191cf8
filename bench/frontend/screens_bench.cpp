// The menus' screens drawn by the software renderer at 800 x 480, as a player's
// device draws them every frame: what the game's look costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/sdl/frame_renderer.h"
#include "platform/ui/canvas.h"
#include "scenes/scenes.h"
#include "state/save_file.h"
#include "state/scene_handler.h"
#include "state/server_index.h"

namespace {

struct Screen {
    const char* scene;
    const char* panel;  ///< opened over it, or null
};
const Screen kScreens[] = {
    {"Menu", nullptr},      {"Menu", "Options"},         {"Character Selection", nullptr},
    {"HowToPlay", nullptr}, {"CreateSaveData", nullptr}, {"City", "Game Over Panel"},
};

void BM_Screen(benchmark::State& state) {
    const Screen& screen = kScreens[std::size_t(state.range(0))];
    state.SetLabel(std::string(screen.scene) +
                   (screen.panel ? std::string(" + ") + screen.panel : ""));
    engine::World world;
    world.log().setEcho(false);
    // A save of a signed-in player, in a folder of the benchmark's own.
    const auto folder = std::filesystem::temp_directory_path() / "varnholt-screens-bench";
    std::filesystem::create_directories(folder);
    world.files().setFolder(folder);
    (void)world.files().writeAtomic(game::kSaveFileName,
                                    game::writeSaveStream({0, 2, "ID7", "Ann", "0"}));
    // Nothing listens here: the screens' requests fail at once.
    for (const engine::Setting& base : {game::settings::httpsBase, game::settings::httpBase})
        (void)world.settings().set(base, "http://127.0.0.1:1");
    game::registerScenes(world);
    game::startInScene(world, screen.scene);
    world.runFrame(1.0 / 30.0);
    if (screen.panel)
        world.forEachObject([&](engine::GameObject& o) {
            if (o.name() == screen.panel) o.setActive(true);
        });
    engine::sdl::FrameRenderer frame(800, 480);
    if (!frame.ready()) {
        state.SkipWithError(frame.error().c_str());
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        world.runFrame(1.0 / 30.0);
        const auto start = std::chrono::steady_clock::now();
        frame.draw(engine::buildDrawList(world, &world.canvas()));
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (world.activeSceneName() != screen.scene) state.SkipWithError("the screen was left");
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
}

}  // namespace

BENCHMARK(BM_Screen)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
