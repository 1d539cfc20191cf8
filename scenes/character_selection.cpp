// "Character Selection": player one chooses one of nine characters; player two's
// choice comes from the record. The server's lists dress the figures, its names
// and portraits fill the choice, and its switch offers the eighth character.
#include "art/character_figures.h"
#include "content/character_choice.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "state/persistent_object.h"
#include "ui/player_two_choice.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using menu::button;
using menu::label;

// The chosen characters stand on the left, feet on one line: player one at
// twice a figure's size, player two smaller behind.
constexpr glm::vec3 kPlayerOneAt{-2.6f, -0.6f, 0.0f};
constexpr float kPlayerOneScale = 2.0f;
constexpr glm::vec3 kPlayerTwoAt{-0.2f, -1.32f, 0.0f};
constexpr float kPlayerTwoScale = 1.2f;

/// The choice buttons: three rows of three on the right, each with the
/// character's portrait, its number in the corner and its colour along the bottom.
constexpr glm::vec2 kChoiceSize{72.0f, 60.0f};
glm::vec2 choiceAt(int number) {
    int index = number - 1;
    return {560.0f + 84.0f * float(index % 3), 330.0f - 72.0f * float(index / 3)};
}
constexpr glm::vec2 kPortraitOffset{0.0f, 4.0f};
constexpr glm::vec2 kPortraitSize{40.0f, 40.0f};
constexpr glm::vec2 kNumberOffset{-27.0f, 20.0f};
constexpr glm::vec2 kSwatchOffset{0.0f, -22.0f};
/// The eighth character's slot is offered by the server; its background marks it.
constexpr int kEighthSlot = 8;
constexpr glm::vec4 kEighthBackground{1.0f, 0.85f, 0.35f, 0.9f};
constexpr glm::vec2 kNewOffset{0.0f, 40.0f};
/// Player two's row under the choice: its name between a step back and on.
constexpr glm::vec2 kPlayerTwoRow{644.0f, 112.0f};
constexpr glm::vec2 kPlayerTwoStep{100.0f, 0.0f};
constexpr glm::vec2 kStepSize{44.0f, 44.0f};

void buildCharacterSelection(engine::World& w) {
    menu::backdrop(w);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = int(Route::CharacterSelection);
    c.on = true;
    // The screen opens on the characters chosen last (this run's, or the last
    // run's, which the record takes from the preferences file).
    const engine::GameObject* persistent = w.find(kPersistentObjectName);
    const SceneHandler* record = persistent ? persistent->getComponent<SceneHandler>() : nullptr;
    c.charNum = record ? record->charNum : 1;
    c.char2Num = record && record->char2Num > 0 ? record->char2Num : kPlayerTwoCharacter;
    menu::title(w, "Choose your fighter", {400.0f, 440.0f}, 36);

    auto& eighth = w.createObject("EighthSlot").addComponent<EighthSlot>();
    // A glow behind it and a "New" over it, which no focus ring looks like.
    auto& background = image(w, {"Eighth Slot Background", choiceAt(kEighthSlot),
                                 kChoiceSize * 1.9f, kEighthBackground});
    background.sprite = engine::glowTexture();
    background.raycastTarget = false;
    label(w, "Eighth Slot New", "New", choiceAt(kEighthSlot) + kNewOffset, 13, {40.0f, 16.0f},
          &background.gameObject(), kEighthBackground);
    background.gameObject().setActive(false);
    eighth.background = &background.gameObject();

    auto& portraits = w.createObject("Portraits").addComponent<PortraitHandler>();
    PortraitHandler::ImageRef* portraitFields[] = {&portraits.s1, &portraits.s2, &portraits.s3,
                                                   &portraits.s4, &portraits.s5, &portraits.s6,
                                                   &portraits.s7, &portraits.s8};
    // Player two's figure stands beside player one's only when two play.
    const bool two = w.settings().on(kTwoPlayers);
    for (int k = 1; k <= 9; ++k) {
        const std::string n = std::to_string(k);
        c.model(k) = &makeCharacterModel(w, k, "Character " + n, kPlayerOneAt, kPlayerOneScale);
        if (two)
            c.model2(k) =
                &makeCharacterModel(w, k, "Character 2-" + n, kPlayerTwoAt, kPlayerTwoScale);
        auto& name =
            label(w, "Character Name " + n, characterName(k), {270.0f, 86.0f}, 30, {300.0f, 40.0f});
        name.gameObject().addComponent<CharacterName>().slotnum = k - 1;
        c.nameLabel(k) = &name;

        auto& choice =
            button(w, "Char" + n + "Button", "", choiceAt(k), kChoiceSize, c, "Char" + n);
        auto& portrait =
            w.createObject("Portrait " + n, &choice.gameObject()).addComponent<engine::RawImage>();
        portrait.size = kPortraitSize;
        portrait.setScreenPosition(choiceAt(k) + kPortraitOffset);
        portrait.texture = builtInPortrait(k);
        portrait.raycastTarget = false;
        if (k <= 8) *portraitFields[k - 1] = &portrait;
        label(w, "Char" + n + "Number", n, choiceAt(k) + kNumberOffset, 14, {16.0f, 18.0f},
              &choice.gameObject(), {0.1f, 0.1f, 0.12f, 1.0f});
        const std::string swatch = "Swatch " + n;
        image(w, {swatch.c_str(), choiceAt(k) + kSwatchOffset, {60.0f, 8.0f}, characterColour(k)},
              &choice.gameObject())
            .raycastTarget = false;
        if (k == kEighthSlot) {
            choice.gameObject().setActive(false);
            eighth.slot = &choice.gameObject();
        }
    }
    c.currentName = c.nameLabel(1);

    if (two) {
        // Player two steps through the nine below the choice.
        auto& choice = w.createObject("PlayerTwoChoice").addComponent<PlayerTwoChoice>();
        choice.controller = &c;
        choice.label = &label(w, "Player Two Name", "", kPlayerTwoRow, 16, {150.0f, 28.0f});
        button(w, "PlayerTwoPrevious", "<", kPlayerTwoRow - kPlayerTwoStep, kStepSize, choice,
               "Previous");
        button(w, "PlayerTwoNext", ">", kPlayerTwoRow + kPlayerTwoStep, kStepSize, choice, "Next");
    }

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
