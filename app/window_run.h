#pragma once
/// The windowed front end. Returns false (with `error` set) where no window can be opened.

#include <cstdint>
#include <functional>
#include <string>

#include "app/city_replay.h"
#include "platform/core/world.h"
#include "platform/sdl/window.h"

namespace app {

struct WindowOptions {
    bool windowed = false;  ///< a window instead of full screen
    engine::sdl::Drawing drawing = engine::sdl::Drawing::Automatic;
    /// An SDL game controller mappings file to read, optional.
    std::string controllerMappings;
    std::function<void(engine::World&)> afterFrame;  ///< the script driver, when there is one
    std::uint64_t frames = 0;  ///< stop after this many frames (0: when the game quits)
};

/// The longest frame in whole microseconds: a stall counts as one of these.
inline constexpr long long kLongestFrameMicros =
    static_cast<long long>(engine::Time::kLongestFrame * 1e6);

/// Opens the window and runs frames until the game quits. Returns false at once,
/// with `error` set, when no display can be opened.
bool runWindowed(engine::World& world, const WindowOptions& options, std::string* error);

/// Plays a replay in the window at its recorded pace: Space (or P) pauses and
/// resumes, 2 switches between normal and double speed, the full stop (or →)
/// steps one frame, Escape closes. Prints the summary and the checks' verdict
/// when the last frame has played; the window stays open on it until closed
/// (with `frames` set, it closes then). Returns false, with `error` set, when
/// no display can be opened.
bool runReplayWindowed(engine::World& world, game::LevelPlayback& playback,
                       const WindowOptions& options, std::string* error);

}  // namespace app
