// The frame drawn on the GPU against the same draw list drawn in software: SDL's
// accelerated renderer on a hidden window of an X server of our own (Mesa's
// llvmpipe where the machine has no graphics card), where a GL driver exists.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "platform/sdl/frame_renderer.h"
#include "platform/ui/canvas.h"
#include "scenes/scenes.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

using namespace engine;
using testing_support::TempDir;

namespace {

/// How far two frames of one size are apart.
struct Difference {
    double mean = 0.0;      ///< per channel, 0 to 255
    double farShare = 0.0;  ///< pixels with a channel off by more than 40
    std::string summary() const {
        return "mean " + std::to_string(mean) + ", far " + std::to_string(farShare * 100) + " %";
    }
};

Difference compare(const Texture& a, const Texture& b) {
    const auto& pa = a.pixels();
    const auto& pb = b.pixels();
    Difference d;
    std::size_t far = 0, sum = 0;
    for (std::size_t i = 0; i < pa.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            int off = std::abs(int(pa[i + c]) - int(pb[i + c]));
            sum += std::size_t(off);
            worst = std::max(worst, off);
        }
        far += worst > 40 ? 1 : 0;
    }
    d.mean = double(sum) / double(pa.size() / 4 * 3);
    d.farShare = double(far) / double(pa.size() / 4);
    return d;
}

/// Mesa keeps a few allocations for the life of the process, reachable only from
/// its own globals: unloaded with the video subsystem, they would look like
/// leaks of ours to LeakSanitizer. Kept loaded, they stay reachable.
void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view part : {"libGL", "libEGL", "dri", "gallium", "LLVM", "glapi"})
                if (name.find(part) != std::string_view::npos) {
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
                    break;
                }
            return 0;
        },
        nullptr);
}

class GpuDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Xvfb is not installed; scripts/setup installs it";
        display = std::make_unique<testing_support::Display>(dir.path());
        if (!display->ready()) GTEST_SKIP() << "Xvfb could not start: " << display->error();
        ::setenv("DISPLAY", display->name().c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
        ASSERT_EQ(sdl::startSdl(SDL_INIT_VIDEO), "");
        window = SDL_CreateWindow("gpu", 0, 0, kScreenWidth, kScreenHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) GTEST_SKIP() << "no GL driver: " << SDL_GetError();
        gpu = std::make_unique<sdl::FrameRenderer>(renderer, kScreenWidth, kScreenHeight);
        ASSERT_TRUE(gpu->ready()) << gpu->error();
        ASSERT_TRUE(gpu->accelerated());
        ASSERT_TRUE(software.ready()) << software.error();
    }
    void TearDown() override {
        gpu.reset();
        if (window) SDL_DestroyWindow(window);
        keepGlDriverLoaded();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    /// The list drawn both ways.
    Difference both(const DrawList& list) {
        software.draw(list);
        gpu->draw(list);
        return compare(*software.capture(), *gpu->capture());
    }

    TempDir dir;
    std::unique_ptr<testing_support::Display> display;
    SDL_Window* window = nullptr;
    std::unique_ptr<sdl::FrameRenderer> gpu;
    sdl::FrameRenderer software;
};

std::shared_ptr<Texture> checker(bool holes) {
    auto t = std::make_shared<Texture>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool dark = ((x / 4) + (y / 4)) % 2 != 0;
            float a = holes && dark ? 0.0f : 1.0f;
            t->setPixel(x, y,
                        dark ? glm::vec4(0.1f, 0.2f, 0.8f, a) : glm::vec4(0.9f, 0.8f, 0.1f, a));
        }
    return t;
}

}  // namespace

TEST_F(GpuDrawTest, EveryKindOfQuadAndTextMatchesTheSoftwareFrame) {
    auto solid = checker(false), holed = checker(true);
    DrawList list;
    list.background = {0.2f, 0.3f, 0.25f, 1.0f};
    auto quad = [](glm::vec2 at, glm::vec2 size, std::shared_ptr<Texture> t, glm::vec4 colour) {
        DrawQuad q;
        q.centre = at;
        q.size = size;
        q.texture = std::move(t);
        q.color = colour;
        return q;
    };
    // Plain fills, opaque and see-through, then textures scaled, turned, mirrored,
    // cut to a region, as ellipses, added as light, and text over it all.
    list.world.push_back(quad({400, 240}, {700, 400}, nullptr, {0.5f, 0.1f, 0.1f, 1.0f}));
    list.world.push_back(quad({200, 150}, {200, 120}, nullptr, {0.1f, 0.9f, 0.3f, 0.5f}));
    list.world.push_back(quad({120, 320}, {96, 96}, solid, {1, 1, 1, 1}));
    list.world.push_back(quad({260, 320}, {96, 96}, holed, {1, 1, 1, 1}));
    list.world.push_back(quad({400, 320}, {96, 96}, solid, {1.0f, 0.6f, 0.6f, 0.6f}));
    DrawQuad turned = quad({540, 320}, {90, 60}, solid, {1, 1, 1, 1});
    turned.angle = 30.0f;
    list.world.push_back(turned);
    DrawQuad mirrored = quad({660, 320}, {80, 80}, holed, {1, 1, 1, 1});
    mirrored.flipX = true;
    mirrored.angle = -15.0f;
    list.world.push_back(mirrored);
    DrawQuad region = quad({120, 120}, {100, 60}, solid, {1, 1, 1, 1});
    region.uv = {0.25f, 0.0f, 0.75f, 0.5f};
    list.world.push_back(region);
    DrawQuad ellipse = quad({600, 130}, {140, 80}, nullptr, {0.9f, 0.9f, 0.2f, 1.0f});
    ellipse.ellipse = true;
    list.world.push_back(ellipse);
    DrawQuad light = quad({420, 150}, {160, 160}, glowTexture(), {1.0f, 0.7f, 0.3f, 0.8f});
    light.blend = Blend::Add;
    list.world.push_back(light);
    DrawText text;
    text.text = "Score 12345";
    text.pixelSize = 28;
    text.centre = {400, 440};
    list.ui.push_back(text);

    struct Case {
        const char* what;
        int quality;
    } cases[] = {{"fastest: a quarter-size world, nearest pixels", 0},
                 {"the default", 2},
                 {"best: filtered, with the effects layer", 5}};
    for (const Case& c : cases) {
        list.quality = GraphicsSettings::preset(c.quality);
        Difference d = both(list);
        EXPECT_LT(d.mean, 2.0) << c.what << ": " << d.summary();
        EXPECT_LT(d.farShare, 0.01) << c.what << ": " << d.summary();
    }
}

TEST_F(GpuDrawTest, TheLevelMatchesTheSoftwareFrame) {
    World world;
    world.log().setEcho(false);
    world.files().setFolder(dir.path() / "data");
    world.random().seed(3);
    game::registerScenes(world);
    game::startInScene(world, "City");
    for (int i = 0; i < 90; ++i) world.runFrame(1.0 / 30);
    for (int quality : {0, 2, 5}) {
        world.graphics().setQualityLevel(quality);
        Difference d = both(buildDrawList(world, &world.canvas()));
        EXPECT_LT(d.mean, 2.0) << "quality " << quality << ": " << d.summary();
        // Sprites on whole pixels in one, between them in the other: their edges
        // may land a pixel apart.
        EXPECT_LT(d.farShare, 0.02) << "quality " << quality << ": " << d.summary();
    }
}
