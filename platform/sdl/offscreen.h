#pragma once
/// @file Screenshots without a display: frames drawn by SDL's software renderer
/// into a surface in memory.

#include <memory>

#include "platform/core/world.h"

namespace engine::sdl {

/// @brief Gives a headless world its picture: becomes the world's presenter
/// (keeps the animators' pose clocks running), installs `world.screenshot` (a
/// PNG of the current frame, drawn when asked), and lets the frame's touches
/// press the UI as fingers do in the window. Keep the returned presenter for as
/// long as the world runs; dropping it takes all of that away again.
std::unique_ptr<Presenter> installOffscreen(World& world);

}  // namespace engine::sdl
