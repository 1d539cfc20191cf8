// The windowed front end in the browser: the canvas is the window, frames run on
// the page's animation frames at the game's own rate, the data folder persists
// to IndexedDB, and a script given through the page drives the running game
// with the same commands as a headless one.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/script.h"
#include "app/window_run.h"
#include "platform/sdl/window.h"
#include "platform/web/browser.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

/// Frame times kept for the benchmark: an hour of play.
constexpr std::size_t kKeptFrameTimes = 108000;

/// Everything the frames use; it lives as long as the page.
struct Page {
    engine::World* world = nullptr;
    std::unique_ptr<engine::sdl::Window> window;
    WindowOptions options;
    std::unique_ptr<ScriptDriver> script;
    Clock::time_point last;
    Clock::time_point due;
    /// How long each game frame's work took, for the benchmark (varnholt_frame_stats).
    std::vector<float> workMs;
};

Page& page() {
    static Page p;
    return p;
}

// The page hears that the game runs (Module.varnholtStarted).
EM_JS(void, tellStarted, (), {
    if (Module.varnholtStarted) Module.varnholtStarted();
});

// Where the page hears how a script ended (Module.varnholtScriptEnded).
EM_JS(void, tellScriptEnded, (int status), {
    if (Module.varnholtScriptEnded) Module.varnholtScriptEnded(status);
});

/// The animation frames come at the display's rate (60 a second or more); the
/// game steps at its own, so most of them only take the events in. A frame is
/// run a few milliseconds early rather than one display frame late.
void onAnimationFrame() {
    Page& p = page();
    engine::World& world = *p.world;
    if (!p.window->pollEvents()) return;
    const Clock::time_point now = Clock::now();
    const int rate = world.graphics().targetFrameRate > 0 ? world.graphics().targetFrameRate : 60;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    if (now + std::chrono::milliseconds(4) < p.due) return;
    p.due += period;
    if (p.due < now) p.due = now + period;
    // A hidden tab gets no frames: its return counts as one long frame, as a
    // stall does on the desktop. Whole microseconds, so a replay keeps the time.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - p.last).count();
    p.last = now;
    world.runFrame(double(std::min<decltype(micros)>(micros, kLongestFrameMicros)) / 1e6);
    if (p.options.afterFrame) p.options.afterFrame(world);
    if (p.script) {
        const ScriptStep step = p.script->advance();
        if (step != ScriptStep::Frame) {
            const int status = step == ScriptStep::Done ? 0 : 1;
            std::cout << "script: ended with status " << status << std::endl;
            p.script.reset();
            tellScriptEnded(status);
        }
    }
    const double work = std::chrono::duration<double>(Clock::now() - now).count();
    p.window->setFrameTime(double(micros) / 1e6, work);
    if (p.workMs.size() < kKeptFrameTimes) p.workMs.push_back(float(work * 1000.0));
}

}  // namespace

bool runWindowed(engine::World& world, const WindowOptions& options, std::string* error) {
    Page& p = page();
    p.world = &world;
    p.options = options;
    p.window = std::make_unique<engine::sdl::Window>(world);
    engine::sdl::WindowSettings settings;
    settings.fullscreen = !options.windowed && world.graphics().fullscreen;
    settings.controllerMappings = options.controllerMappings;
    if (std::string e = p.window->open(settings); !e.empty()) {
        if (error) *error = e;
        p.window.reset();
        return false;
    }
    world.files().onChanged = engine::web::persistDataFolder;
    p.last = p.due = Clock::now();
    tellStarted();
    engine::web::runOnAnimationFrames(onAnimationFrame);
}

bool runReplayWindowed(engine::World&, game::LevelPlayback&, const WindowOptions&,
                       std::string* error) {
    if (error) *error = "the browser plays replays back headless";
    return false;
}

}  // namespace app

/// Drives the running game with a script (the script driver's commands, one a
/// line), from the next frame on; the page hears the status through
/// Module.varnholtScriptEnded. Returns 0 when it started, 2 when the script was
/// refused (the reason goes to the console) or no game runs yet.
extern "C" EMSCRIPTEN_KEEPALIVE int varnholt_run_script(const char* text) {
    app::Page& p = app::page();
    if (!p.world) {
        std::cerr << "script: the game is not running yet" << std::endl;
        return 2;
    }
    std::string error;
    auto commands = app::parseScript(text, "script", &error);
    if (!commands) {
        std::cerr << error << std::endl;
        return 2;
    }
    p.script = std::make_unique<app::ScriptDriver>(*p.world, std::move(*commands), "script",
                                                   std::cout, std::cerr);
    return 0;
}

/// The work time of the game frames since the last call, for scripts/bench-web:
/// "COUNT MEDIAN_MS P99_MS MAX_MS"; the count starts again from here.
extern "C" EMSCRIPTEN_KEEPALIVE const char* varnholt_frame_stats() {
    static std::string text;
    std::vector<float>& times = app::page().workMs;
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times.empty() ? 0.0 : double(times[std::size_t(q * double(times.size() - 1))]);
    };
    text = std::to_string(times.size()) + " " + std::to_string(at(0.5)) + " " +
           std::to_string(at(0.99)) + " " + std::to_string(at(1.0));
    times.clear();
    return text.c_str();
}
