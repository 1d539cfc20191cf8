#include "app/window_run.h"

#include <chrono>
#include <thread>

#include "platform/sdl/window.h"

namespace app {

bool runWindowed(engine::World& world, const WindowOptions& options, std::string* error) {
    engine::sdl::Window window(world);
    engine::sdl::WindowSettings settings;
    settings.fullscreen = !options.windowed && world.graphics().fullscreen;
    settings.controllerMappings = options.controllerMappings;
    if (std::string e = window.open(settings); !e.empty()) {
        if (error) *error = e;
        return false;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    Clock::time_point deadline = last;
    while (!world.quitRequested()) {
        if (!window.pollEvents()) break;
        Clock::time_point now = Clock::now();
        // A stall (a dragged window, a debugger) counts as one long frame, not as many.
        double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
        last = now;
        world.runFrame(dt);
        if (options.afterFrame) options.afterFrame(world);
        if (options.frames && world.frame() >= options.frames) break;
        // Shown on the next frame's overlay: this frame was drawn before its work was done.
        window.setFrameTime(dt, std::chrono::duration<double>(Clock::now() - now).count());
        // No rate asked for means the platform's usual one, never an unbounded spin.
        int rate = world.graphics().targetFrameRate > 0 ? world.graphics().targetFrameRate : 60;
        // Sleep to the next frame's start; deadlines advance by whole periods so
        // the rate holds on average, and a late frame does not make the next ones rush.
        auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        deadline += period;
        Clock::time_point after = Clock::now();
        if (deadline < after - period) deadline = after;
        std::this_thread::sleep_until(deadline);
    }
    return true;
}

}  // namespace app
