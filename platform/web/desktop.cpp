// What the browser around the canvas does with full screen: SDL's browser back
// end asks the page for it (at the next touch or key, as browsers require), and
// the canvas then covers the screen, so there is nothing to do by hand.
#include "platform/sdl/desktop.h"

namespace engine::sdl {

bool windowManagerTakesFullscreen(SDL_Window*) { return true; }

}  // namespace engine::sdl
