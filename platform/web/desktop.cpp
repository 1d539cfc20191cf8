// What the browser around the canvas does with full screen: SDL's browser back
// end asks the page for it (at the next touch or key, as browsers require), and
// the canvas then covers the screen, so there is nothing to do by hand.
#include "platform/sdl/desktop.h"

namespace engine::sdl {

bool windowManagerTakesFullscreen(SDL_Window*) { return true; }

// The page always has WebGL, drawn on the device's GPU where there is one.
bool mayHaveGpu() { return true; }

}  // namespace engine::sdl
