#include "app/window_run.h"

namespace app {

bool runWindowed(engine::World&, const WindowOptions&, std::string* error) {
    if (error) *error = "this build has no window front end";
    return false;
}

}  // namespace app
