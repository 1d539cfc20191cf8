// "Character Selection": player one chooses one of nine characters; player two's
// choice comes from the record.
#include "platform/render.h"
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using menu::button;
using menu::label;

constexpr glm::vec3 kPlayerOneAt{-2.6f, -0.6f, 0.0f};
constexpr glm::vec3 kPlayerTwoAt{-0.2f, -1.2f, 0.0f};

/// The choice buttons: three rows of three on the right.
glm::vec2 choiceAt(int number) {
    int index = number - 1;
    return {560.0f + 84.0f * float(index % 3), 330.0f - 72.0f * float(index / 3)};
}

void buildCharacterSelection(engine::World& w) {
    menu::backdrop(w);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = 3;
    c.on = true;
    menu::title(w, "Choose your fighter", {400.0f, 440.0f}, 36);

    for (int k = 1; k <= 9; ++k) {
        const std::string n = std::to_string(k);
        c.model(k) = &makeCharacterModel(w, k, "Character " + n, kPlayerOneAt, 1.0f);
        c.model2(k) = &makeCharacterModel(w, k, "Character 2-" + n, kPlayerTwoAt, 0.6f);
        c.nameLabel(k) = &label(w, "Character Name " + n, characterName(k), {270.0f, 86.0f}, 30,
                                {300.0f, 40.0f});
        auto& choice =
            button(w, "Char" + n + "Button", n, choiceAt(k), {72.0f, 60.0f}, c, "Char" + n);
        const std::string swatch = "Swatch " + n;
        image(w,
              {swatch.c_str(),
               choiceAt(k) - glm::vec2(0.0f, 22.0f),
               {60.0f, 8.0f},
               characterColour(k)},
              &choice.gameObject())
            .raycastTarget = false;
    }
    c.currentName = c.nameLabel(1);

    button(w, "BackButton", "Back", {100.0f, 36.0f}, {150.0f, 40.0f}, c, "MainMenu").isCancel =
        true;
    button(w, "PlayButton", "Play", {650.0f, 36.0f}, {200.0f, 44.0f}, c, "Retry", nullptr,
           menu::kAccent)
        .isDefault = true;
}

}  // namespace

void registerCharacterSelection(engine::World& world) {
    world.registerScene("Character Selection", buildCharacterSelection);
}

}  // namespace game
