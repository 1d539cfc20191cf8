// "Information": the page the account server keeps, in the panel that scrolls as
// the credits' does.
#include "ui/information.h"

#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

// The way back stands where every screen's does, at the bottom left, below the page.
constexpr menu::PanelLayout kPage{"Info", "Information", {680, 360}, {400, 270}};
constexpr ButtonLayout kBack{"BackButton", "Back",      {96, 51},   {144, kTheme.space.target},
                             "MainMenu",   Tone::Plain, Key::Cancel};
// The scene's own text stays when the page cannot be fetched.
constexpr const char* kOffline =
    "The information page cannot be reached right now. Try again when the game is online.";

void buildInformation(engine::World& w) {
    menu::backdrop(w);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = int(Route::Menu);
    menu::TextPanel page = menu::textPanel(w, kPage, kOffline, kBack, c);
    page.panel.setActive(true);
    auto& info = w.createObject("Information").addComponent<Information>();
    info.information = &page.text;
}

}  // namespace

void registerInformation(engine::World& world) {
    world.registerScene("Information", menu::comingIn(buildInformation));
}

}  // namespace game
