#pragma once
/// @file What the desktop around the window does with it.

#include <SDL2/SDL.h>

namespace engine::sdl {

/// @brief Whether a window manager will act on a request for full screen.
/// Without one (an X server on its own: a kiosk, a test display), SDL reports
/// the window as filling the display while it keeps its size, so the window
/// has to cover the display by itself.
bool windowManagerTakesFullscreen(SDL_Window* window);

/// @brief Whether the machine may have a graphics card for GL to draw with. On
/// Linux a card's driver makes device nodes (/dev/dri, /dev/nvidia*); where none
/// are there, GL could only draw in software, and asking it costs the driver's
/// memory for as long as the game runs. Elsewhere: true.
bool mayHaveGpu();

}  // namespace engine::sdl
