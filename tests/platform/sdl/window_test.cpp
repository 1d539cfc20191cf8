// The window front end on SDL's dummy display: the frame loop, pacing, quitting
// and screenshots, and the clear refusal where there is no display at all.
#include "platform/sdl/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/window_run.h"
#include "platform/core/world.h"
#include "platform/render/render.h"

using namespace engine;

namespace {

/// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    // Passing null for value removes the variable. Call this before the code under test reads the
    // environment, since nothing else in the class makes a change.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may not stay valid after setenv. An unset variable is kept as nullopt, so
        // the destructor can tell it from one that was set but empty.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~Environment() {
        // Undoing runs from last to first, so a name set twice gets back the value it had before
        // the first call.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->second ? ::setenv(it->first, it->second->c_str(), 1) : ::unsetenv(it->first);
    }

private:
    // The names are kept as bare pointers, so they must outlive this object; the tests pass string
    // literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

std::shared_ptr<Texture> readPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return Texture::decode(bytes.str());
}

}  // namespace

TEST(WindowRun, RunsPacedFramesDrawsAndQuits) {
    Environment env;
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("SDL_AUDIODRIVER", "dummy");
    World world;
    world.createObject("Main Camera").addComponent<Camera>().background = {0, 0, 1, 1};
    auto path = std::filesystem::temp_directory_path() /
                ("varnholt-window-" + std::to_string(::getpid()) + ".png");
    // The callback below captures these locals by reference, which works because runWindowed
    // returns before they go out of scope.
    int frames = 0;
    // Starts as a non-empty text, so the later check for "" also fails when the third frame never
    // comes.
    std::string shotError = "not taken";
    app::WindowOptions options;
    options.windowed = true;
    options.afterFrame = [&](World& w) {
        if (++frames == 3) shotError = w.screenshot(path.string());
        if (frames == 6) w.quit();
    };
    auto start = std::chrono::steady_clock::now();
    std::string error;
    ASSERT_TRUE(app::runWindowed(world, options, &error)) << error;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(frames, 6);
    // Six frames have five waits between them, so at 30 frames a second the run takes at least
    // 5/30, about 0.167 seconds. There is no upper limit, as a busy machine may take longer.
    EXPECT_GE(seconds, 5.0 / 30) << "frames are paced to the target rate";
    EXPECT_EQ(world.frame(), 6u);
    EXPECT_EQ(shotError, "");
    auto png = readPng(path);
    ASSERT_TRUE(png);
    // The world holds nothing but a camera with a blue background, so this pixel shows whether the
    // frame was really drawn.
    EXPECT_EQ(png->pixel(400, 240), glm::vec4(0, 0, 1, 1));
    std::filesystem::remove(path);
    EXPECT_FALSE(world.screenshot) << "the window took its screenshot function with it";
}

TEST(WindowRun, StopsAfterTheFramesAskedFor) {
    Environment env;
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("SDL_AUDIODRIVER", "dummy");
    World world;
    app::WindowOptions options;
    options.windowed = true;
    // No afterFrame callback quits here, so this limit alone ends the run.
    options.frames = 4;
    std::string error;
    ASSERT_TRUE(app::runWindowed(world, options, &error)) << error;
    EXPECT_EQ(world.frame(), 4u);
}

TEST(WindowRun, WithoutADisplayItSaysSoAndLeavesTheWorldAlone) {
    Environment env;
    // Null unsets all three variables, and Environment puts them back even when a check fails.
    env.set("SDL_VIDEODRIVER", nullptr);
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    World world;
    std::string error;
    EXPECT_FALSE(app::runWindowed(world, {}, &error));
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(world.frame(), 0u);
    EXPECT_FALSE(world.screenshot);
}

TEST(WindowRun, F3ShowsTheDebugOverlay) {
    Environment env;
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("SDL_AUDIODRIVER", "dummy");
    World world;
    world.createObject("Main Camera").addComponent<Camera>().background = {0, 0, 0, 1};
    // The window is opened directly instead of through runWindowed, so the test can hand it key
    // events and step single frames itself.
    sdl::Window window(world);
    sdl::WindowSettings settings;
    settings.fullscreen = false;
    ASSERT_EQ(window.open(settings), "");
    auto path = std::filesystem::temp_directory_path() /
                ("varnholt-overlay-" + std::to_string(::getpid()) + ".png");
    // Runs one frame, saves it and counts the pixels with green above 0.5 in the 200 by 80 pixels
    // at the picture's origin. The background is black, so lit pixels come from the overlay. An
    // unreadable picture counts as 0.
    auto litInCorner = [&] {
        world.runFrame(1.0 / 30);
        EXPECT_EQ(world.screenshot(path.string()), "");
        auto png = readPng(path);
        int lit = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 200; ++x) lit += png && png->pixel(x, y).y > 0.5f;
        return lit;
    };
    EXPECT_EQ(litInCorner(), 0);
    SDL_Event f3{};
    f3.type = SDL_KEYDOWN;
    f3.key.state = SDL_PRESSED;
    f3.key.keysym.scancode = SDL_SCANCODE_F3;
    window.input().handle(f3);
    EXPECT_TRUE(window.overlay);
    EXPECT_GT(litInCorner(), 100) << "frame time, objects and scene in the corner";
    // The key is released before it goes down again, so the second press is a new one and switches
    // the overlay back off.
    f3.type = SDL_KEYUP;
    f3.key.state = SDL_RELEASED;
    window.input().handle(f3);
    f3.type = SDL_KEYDOWN;
    f3.key.state = SDL_PRESSED;
    window.input().handle(f3);
    EXPECT_FALSE(window.overlay);
    std::filesystem::remove(path);
}
