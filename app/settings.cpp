/*
 * Gathers pointers to the flags declared in the header, the scenes and the server index into one
 * table, built at the first call and shared by later ones, and checks the value of the drawing
 * flag.
 */
#include "app/settings.h"

#include <vector>

#include "leaderboard/test_clients.h"
#include "platform/sdl/window.h"
#include "scenes/scenes.h"
#include "state/server_index.h"

namespace app {

// An empty result means the value is accepted; other text is the reason for refusing it. The names
// are looked up in the window code, so a name added there has to be added to this message by hand.
std::string checkDrawing(std::string_view value) {
    return engine::sdl::drawingNamed(value) ? "" : "it must be auto, gpu or software";
}

engine::SettingTable gameSettings() {
    // The lambda runs once, even if several threads make the first call together, and the static
    // vector lasts until the program exits.
    static const std::vector<const engine::Setting*> table = [] {
        // The order here is the order of the help. A setting declared in a header stays out of the
        // table until its address is added.
        std::vector<const engine::Setting*> all{&kHeadless,
                                                &kWindowed,
                                                &kDrawing,
                                                &kScript,
                                                &kScene,
                                                &kSeed,
                                                &kDataDir,
                                                &kFrames,
                                                &game::kTwoPlayers,
                                                &kControllerMappings,
                                                &kAutoplay,
                                                &kAutoplayRestart,
                                                &kRecord,
                                                &kReplay,
                                                &kAnyVersion,
                                                &kVerbose,
                                                &game::settings::sharedKey};
        // Only addresses are copied, so the server settings must outlive the table. They come last
        // in it.
        for (const engine::Setting* s : game::serverSettings()) all.push_back(s);
        return all;
    }();
    return table;
}

}  // namespace app
