#pragma once
/// The windowed front end. Returns false (with `error` set) where no window can be opened.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/world.h"

namespace app {

struct WindowOptions {
    bool windowed = false;  ///< a window instead of full screen
    /// An SDL game controller mappings file to read, optional.
    std::string controllerMappings;
    std::function<void(engine::World&)> afterFrame;  ///< the script driver, when there is one
    std::uint64_t frames = 0;  ///< stop after this many frames (0: when the game quits)
};

/// Opens the window and runs frames until the game quits. Returns false at once,
/// with `error` set, when no display can be opened.
bool runWindowed(engine::World& world, const WindowOptions& options, std::string* error);

}  // namespace app
