#pragma once
/// @file Screenshots without a display: frames drawn by SDL's software renderer
/// into a surface in memory.

#include <memory>

#include "platform/world.h"

namespace engine::sdl {

/// @brief Gives a headless world its picture: installs `world.screenshot` (a PNG
/// of the current frame, drawn when asked), keeps the animators' pose clocks
/// running, and lets the frame's touches press the UI as fingers do in the window. Keep the
/// returned subsystem for as long as the world runs; dropping it takes the screenshot function away
/// again.
std::unique_ptr<Subsystem> installOffscreen(World& world);

}  // namespace engine::sdl
