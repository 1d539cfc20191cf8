#include "platform/web/browser.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace engine::web {

namespace {

// JavaScript's side of the persistence: one sync at a time, since IndexedDB's
// syncs must not overlap, and one more when asked meanwhile.
EM_JS(void, syncDataFolder, (), {
    var s = Module.varnholtSync || (Module.varnholtSync = {running : false, again : false});
    if (s.running) {
        s.again = true;
        return;
    }
    s.running = true;
    FS.syncfs(
        false, function(error) {
            if (error) console.error('varnholt: the save could not be kept in IndexedDB: ' + error);
            s.running = false;
            if (s.again) {
                s.again = false;
                _varnholt_sync_again();
            }
        });
});

std::function<void()>& theFrame() {
    static std::function<void()> frame;
    return frame;
}

void onAnimationFrame() { theFrame()(); }

}  // namespace

void persistDataFolder() { syncDataFolder(); }

extern "C" void varnholt_sdl_needs();

[[noreturn]] void runOnAnimationFrames(std::function<void()> frame) {
    theFrame() = std::move(frame);
    varnholt_sdl_needs();
    // 0 frames a second: on requestAnimationFrame, at the display's own rate.
    emscripten_set_main_loop(onAnimationFrame, 0, true);
    std::abort();  // not reached: the call above leaves main() for good
}

}  // namespace engine::web

extern "C" EMSCRIPTEN_KEEPALIVE void varnholt_sync_again() { engine::web::persistDataFolder(); }
