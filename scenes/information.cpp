// "Information": the page the account server keeps, in a text that scrolls.
#include "ui/information.h"

#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

constexpr glm::vec2 kPage{680.0f, 300.0f};
constexpr glm::vec2 kPageAt{400.0f, 236.0f};

void buildInformation(engine::World& w) {
    menu::backdrop(w);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = int(Route::Menu);
    menu::title(w, "Information", {400.0f, 440.0f}, 36);
    image(w, {"PageFrame", kPageAt, kPage + glm::vec2(24.0f), {0.12f, 0.14f, 0.2f, 0.92f}})
        .raycastTarget = false;
    // The scene's own text stays when the page cannot be fetched.
    auto& page = menu::label(w, "InfoText",
                             "The information page cannot be reached right now. Try again when "
                             "the game is online.",
                             kPageAt, 17, kPage, nullptr, menu::kInk, engine::Text::Align::Left);
    page.gameObject().addComponent<engine::ScrollView>().size = kPage;
    auto& info = w.createObject("Information").addComponent<Information>();
    info.information = &page;
    menu::button(w, "BackButton", "Back", {80.0f, 36.0f}, {120.0f, 40.0f}, c, "MainMenu").isCancel =
        true;
}

}  // namespace

void registerInformation(engine::World& world) {
    world.registerScene("Information", buildInformation);
}

}  // namespace game
