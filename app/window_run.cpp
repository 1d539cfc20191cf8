#include "app/window_run.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/sdl/window.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<engine::sdl::Window> openWindow(engine::World& world, const WindowOptions& options,
                                                std::string* error) {
    auto window = std::make_unique<engine::sdl::Window>(world);
    engine::sdl::WindowSettings settings;
    settings.fullscreen = !options.windowed && world.graphics().fullscreen;
    settings.controllerMappings = options.controllerMappings;
    settings.drawing = options.drawing;
    if (std::string e = window->open(settings); !e.empty()) {
        if (error) *error = e;
        return nullptr;
    }
    return window;
}

/// The frame rate to keep: the game's, or the platform's usual one, never an
/// unbounded spin.
Clock::duration framePeriod(engine::World& world) {
    int rate = world.graphics().targetFrameRate > 0 ? world.graphics().targetFrameRate : 60;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

}  // namespace

bool runWindowed(engine::World& world, const WindowOptions& options, std::string* error) {
    auto window = openWindow(world, options, error);
    if (!window) return false;
    Clock::time_point last = Clock::now();
    Clock::time_point deadline = last;
    while (!world.quitRequested()) {
        if (!window->pollEvents()) break;
        Clock::time_point now = Clock::now();
        // A stall (a dragged window, a debugger) counts as one long frame, not as
        // many. Whole microseconds, so that a replay keeps the time exactly.
        auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
        double dt = double(std::min<decltype(micros)>(micros, kLongestFrameMicros)) / 1e6;
        last = now;
        world.runFrame(dt);
        if (options.afterFrame) options.afterFrame(world);
        if (options.frames && world.frame() >= options.frames) break;
        // Shown on the next frame's overlay: this frame was drawn before its work was done.
        window->setFrameTime(dt, std::chrono::duration<double>(Clock::now() - now).count());
        // Sleep to the next frame's start; deadlines advance by whole periods so
        // the rate holds on average, and a late frame does not make the next ones rush.
        const Clock::duration period = framePeriod(world);
        deadline += period;
        Clock::time_point after = Clock::now();
        if (deadline < after - period) deadline = after;
        std::this_thread::sleep_until(deadline);
    }
    return true;
}

bool runReplayWindowed(engine::World& world, game::LevelPlayback& playback,
                       const WindowOptions& options, std::string* error) {
    auto window = openWindow(world, options, error);
    if (!window) return false;
    bool paused = false, step = false;
    int speed = 1;
    // Only the replay's own keys work; no other input reaches the game.
    window->takeEvent = [&](const SDL_Event& e) {
        if (e.type != SDL_KEYDOWN || e.key.repeat) return true;
        switch (e.key.keysym.scancode) {
            case SDL_SCANCODE_SPACE:
            case SDL_SCANCODE_P:
                paused = !paused;
                break;
            case SDL_SCANCODE_2:
            case SDL_SCANCODE_KP_2:
                speed = speed == 1 ? 2 : 1;
                break;
            case SDL_SCANCODE_PERIOD:
            case SDL_SCANCODE_RIGHT:
                paused = true;
                step = true;
                break;
            case SDL_SCANCODE_ESCAPE:
                world.quit();
                break;
            case SDL_SCANCODE_F3:
                window->overlay = !window->overlay;
                break;
            case SDL_SCANCODE_F11:
                window->setFullscreen(!window->fullscreen());
                break;
            default:
                break;
        }
        return true;
    };
    bool reported = false;
    Clock::time_point due = Clock::now();
    while (!world.quitRequested()) {
        if (!window->pollEvents()) break;
        const Clock::time_point now = Clock::now();
        const bool run = !playback.done() && (step || (!paused && now >= due));
        if (run) {
            // At the recorded pace: each frame is due its recorded time after the last.
            const double dt = playback.nextDeltaTime();
            due += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(dt / speed));
            if (due < now - std::chrono::milliseconds(250)) due = now;
            step = false;
        }
        const char* state = playback.done() && !run ? ", ended (Esc closes)"
                            : paused                ? ", paused"
                                                    : "";
        window->caption =
            fmt::format("Replay: frame {} of {}{}{}", playback.played() + (run ? 1 : 0),
                        playback.frameCount(), speed == 2 ? " at \u00d72" : "", state);
        if (run)
            world.runFrame(playback.nextDeltaTime());
        else
            window->redraw();
        if (playback.done() && !reported) {
            reported = true;
            fmt::print("{}\n{}\n", playback.summary(), playback.verdict());
            std::fflush(stdout);
            if (options.frames) break;
        }
        if (paused || playback.done()) {
            std::this_thread::sleep_for(framePeriod(world));
            due = Clock::now();
        } else if (!run) {
            std::this_thread::sleep_until(std::min(due, Clock::now() + framePeriod(world)));
        }
    }
    if (!reported) fmt::print("{}\n{}\n", playback.summary(), playback.verdict());
    return true;
}

}  // namespace app
