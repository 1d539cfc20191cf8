// A crowded frame drawn by the software renderer at 800 x 480: 3,000 textured
// boxes and 200 world labels, the way a busy level would be.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "platform/sdl/frame_renderer.h"

using namespace engine;

namespace {

// Measures the drawing alone: Scene fills a world once, and run() draws it over and over without
// ever running a frame, so nothing moves between samples. The benchmark's argument becomes the
// quality level. When asked, run() rewrites the labels through the pointers Scene keeps, which
// stay usable because the world lives beside them. The full-HD benchmark needs no Scene and times
// only the copy to the window-sized surface.
struct Scene {
    World world;
    std::vector<TextMesh*> labels;

    explicit Scene(int quality) {
        world.graphics().setQualityLevel(quality);
        GameObject& cam = world.createObject("Main Camera");
        cam.transform().localPosition = {0, 0, -10};
        cam.addComponent<Camera>().orthographicSize = 5.0f;
        std::vector<std::shared_ptr<Material>> materials;
        for (int m = 0; m < 8; ++m) {
            auto t = std::make_shared<Texture>(32, 32);
            // Red shifts by five texels per material and wraps: for m = 7, x = 0 it is 35 % 32 =
            // 3, so 3/31.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    t->setPixel(
                        x, y,
                        {float((x + m * 5) % 32) / 31.0f, float(y) / 31.0f, float(m) / 7.0f, 1.0f});
            auto mat = std::make_shared<Material>(fmt::format("m{}", m));
            mat->mainTexture = t;
            materials.push_back(mat);
        }
        // The fixed seed repeats the same layout in every run, which keeps figures comparable.
        // Boxes and labels draw from one sequence, so changing the box count also moves the
        // labels.
        world.random().seed(42);
        for (int i = 0; i < 3000; ++i) {
            GameObject& o = world.createObject(fmt::format("Box {}", i));
            o.transform().localPosition = {world.random().range(-8.0f, 8.0f),
                                           world.random().range(-4.8f, 4.8f),
                                           world.random().range(0.0f, 10.0f)};
            auto& r = o.addComponent<Renderer>();
            r.size = {0.5f, 0.5f};
            // Materials go round in turn, so boxes created one after another differ and each
            // material serves 375 boxes.
            r.sharedMaterial = materials[std::size_t(i) % materials.size()];
        }
        for (int i = 0; i < 200; ++i) {
            GameObject& o = world.createObject(fmt::format("Enemy {}", i));
            // At z = -1 the labels lie between the camera at -10 and the boxes, which start at 0.
            o.transform().localPosition = {world.random().range(-7.5f, 7.5f),
                                           world.random().range(-4.5f, 4.5f), -1.0f};
            auto& label = o.addComponent<TextMesh>();
            label.text = fmt::format("HP: {}", i % 7);
            label.characterSize = 0.3f;
            labels.push_back(&label);
        }
    }
};

void run(benchmark::State& state, bool changingLabels) {
    Scene scene(int(state.range(0)));
    sdl::FrameRenderer frame(800, 480);
    if (!frame.ready()) {
        state.SkipWithError(frame.error().c_str());
        return;
    }
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        // Texts never repeat within a run: frame 0 numbers the labels 0 to 199, frame 1 from 200
        // to 399. This comes before the clock is read, so median_ms leaves the formatting out,
        // though the benchmark's own time includes it.
        if (changingLabels)
            for (std::size_t i = 0; i < scene.labels.size(); ++i)
                scene.labels[i]->text =
                    fmt::format("HP: {}", std::size_t(n) * scene.labels.size() + i);
        auto start = std::chrono::steady_clock::now();
        frame.draw(buildDrawList(scene.world));
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        ++n;
    }
    std::sort(ms.begin(), ms.end());
    // With an even count this is the upper of the middle two: of four samples, the third.
    state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
}

void BM_CrowdedFrame(benchmark::State& state) { run(state, false); }
// Every label changes its text every frame: nothing can be reused from the last one.
void BM_CrowdedFrameChangingLabels(benchmark::State& state) { run(state, true); }

// Blowing the finished frame up into a full-HD window surface, bars included.
void BM_PresentFullHd(benchmark::State& state) {
    sdl::FrameRenderer frame(800, 480);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_RGB888);
    if (!frame.ready() || !out) {
        state.SkipWithError("no surfaces");
        return;
    }
    for (auto _ : state) frame.presentTo(out);
    SDL_FreeSurface(out);
}

}  // namespace

BENCHMARK(BM_PresentFullHd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdedFrame)
    ->ArgName("quality")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
// Quality is fixed at 2, so the row to compare with is the unchanging one at the same level.
BENCHMARK(BM_CrowdedFrameChangingLabels)
    ->ArgName("quality")
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_MAIN();
