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
#include "ui/choice_marks.h"
#include "ui/player_two_choice.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using Align = engine::Text::Align;
constexpr float kTarget = kTheme.space.target;

// The chosen characters stand on the left, feet on one line: player one at
// twice a figure's size, player two smaller beside.
constexpr glm::vec3 kPlayerOneAt{-3.1f, -0.2f, 0.0f};
constexpr float kPlayerOneScale = 2.0f;
constexpr glm::vec3 kPlayerTwoAt{-0.6f, -0.92f, 0.0f};
constexpr float kPlayerTwoScale = 1.2f;
/// The lit spot each figure stands in, just behind it.
constexpr glm::vec4 kSpotlight{1.0f, 0.85f, 0.6f, 0.35f};

/// The choice buttons: three rows of three on the right, each with the
/// character's portrait, its number in the corner and its colour along the bottom.
constexpr glm::vec2 kChoiceSize{96.0f, 84.0f};
glm::vec2 choiceAt(int number) {
    int index = number - 1;
    return {500.0f + 106.0f * float(index % 3), 350.0f - 94.0f * float(index / 3)};
}
constexpr glm::vec2 kPortraitOffset{0.0f, 6.0f};
constexpr glm::vec2 kPortraitSize{56.0f, 56.0f};
constexpr glm::vec2 kNumberOffset{-36.0f, 28.0f};
constexpr glm::vec2 kSwatchOffset{0.0f, -32.0f};
/// The frame round the chosen character's button.
constexpr float kChosenFrame = 6.0f;
/// The eighth character's slot is offered by the server; a glow behind it and a
/// "New" ribbon across its top corner mark it.
constexpr int kEighthSlot = 8;
constexpr glm::vec4 kEighthBackground{1.0f, 0.85f, 0.35f, 0.7f};
constexpr glm::vec2 kNewOffset{28.0f, 30.0f};

// clang-format off
//                                     name                  text                at          size          font                 tone
constexpr LabelLayout kTitle         {"Title",              "Choose your fighter", {400, 426}, {720, 54}, 36};
constexpr LabelLayout kPlayerOneTag  {"Player 1 Label",     "Player 1",         {251, 336}, {160, 20},    kTheme.type.caption, Tone::Muted};
constexpr LabelLayout kPlayerTwoTag  {"Player 2 Label",     "Player 2",         {371, 262}, {120, 20},    kTheme.type.caption, Tone::Muted};
constexpr LabelLayout kNameLayout    {"Character Name",     "",                 {251, 106}, {300, 40},    30};
//                                     name          text    at          size              method    tone          key
constexpr ButtonLayout kBack         {"BackButton", "Back", {96, 51},   {144, kTarget},    "MainMenu", Tone::Plain, Key::Cancel};
constexpr ButtonLayout kPlay         {"PlayButton", "Play", {680, 53},  {180, 48},         "Retry",    Tone::Accent, Key::Default};
// Player two's row, between the ways back and on: its name between a step back and on.
constexpr LabelLayout kPlayerTwoName {"Player Two Name",   "",                 {390, 51},  {140, 22},    kTheme.type.caption};
constexpr ButtonLayout kPlayerTwoBack{"PlayerTwoPrevious", "<",   {294, 51},  {kTarget, kTarget}, "Previous"};
constexpr ButtonLayout kPlayerTwoOn  {"PlayerTwoNext",     ">",   {486, 51},  {kTarget, kTarget}, "Next"};
// clang-format on

engine::GameObject& spotlight(engine::World& w, const std::string& name, glm::vec3 feet,
                              float scale) {
    auto& spot = look(object(w, name, feet + glm::vec3(0.0f, 0.0f, 0.5f)),
                      glm::vec2(1.8f, 0.5f) * scale, kSpotlight);
    spot.sharedMaterial->mainTexture = engine::glowTexture();
    return spot.gameObject();
}

void buildCharacterSelection(engine::World& w) {
    // A still city: the figures and the choice hold the eye, and the screen looks
    // the same however long it has been open.
    menu::backdrop(w, menu::City::Still);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = int(Route::CharacterSelection);
    c.on = true;
    // The screen opens on the characters chosen last (this run's, or the last
    // run's, which the record takes from the preferences file).
    const engine::GameObject* persistent = w.find(kPersistentObjectName);
    const SceneHandler* record = persistent ? persistent->getComponent<SceneHandler>() : nullptr;
    c.charNum = record ? record->charNum : 1;
    c.char2Num = record && record->char2Num > 0 ? record->char2Num : kPlayerTwoCharacter;
    menu::title(w, kTitle);

    // Player two's figure stands beside player one's only when two play.
    const bool two = w.settings().on(kTwoPlayers);
    const float feet = kFigureHeight / 2;
    spotlight(w, "Player 1 Spot", kPlayerOneAt - glm::vec3(0, feet * kPlayerOneScale, 0),
              kPlayerOneScale);
    label(w, kPlayerOneTag);
    if (two) {
        spotlight(w, "Player 2 Spot", kPlayerTwoAt - glm::vec3(0, feet * kPlayerTwoScale, 0),
                  kPlayerTwoScale);
        label(w, kPlayerTwoTag);
    }

    auto& marks = w.createObject("Choice Marks").addComponent<ChoiceMarks>();
    marks.controller = &c;
    marks.chosenColor = kTheme.colors.accent;
    marks.otherColor = kTheme.colors.plain;
    auto& frame =
        menu::card(w, {"Chosen Frame", choiceAt(1), kChoiceSize + glm::vec2(2 * kChosenFrame)});
    frame.color = kTheme.colors.focus;
    frame.framed = frame.shadow = false;
    frame.raycastTarget = false;
    marks.frame = &frame;

    auto& eighth = w.createObject("EighthSlot").addComponent<EighthSlot>();
    auto& background = image(w, {"Eighth Slot Background", choiceAt(kEighthSlot),
                                 kChoiceSize * 1.9f, kEighthBackground});
    background.sprite = engine::glowTexture();
    background.raycastTarget = false;
    background.gameObject().setActive(false);
    eighth.background = &background.gameObject();

    auto& portraits = w.createObject("Portraits").addComponent<PortraitHandler>();
    PortraitHandler::ImageRef* portraitFields[] = {&portraits.s1, &portraits.s2, &portraits.s3,
                                                   &portraits.s4, &portraits.s5, &portraits.s6,
                                                   &portraits.s7, &portraits.s8};
    for (int k = 1; k <= 9; ++k) {
        const std::string n = std::to_string(k);
        c.model(k) = &makeCharacterModel(w, k, "Character " + n, kPlayerOneAt, kPlayerOneScale);
        if (two)
            c.model2(k) =
                &makeCharacterModel(w, k, "Character 2-" + n, kPlayerTwoAt, kPlayerTwoScale);
        const std::string nameObject = "Character Name " + n;
        LabelLayout nameLayout = kNameLayout;
        nameLayout.name = nameObject.c_str();
        nameLayout.text = characterName(k);
        auto& name = label(w, nameLayout);
        name.gameObject().addComponent<CharacterName>().slotnum = k - 1;
        c.nameLabel(k) = &name;

        const std::string buttonName = "Char" + n + "Button";
        const std::string method = "Char" + n;
        auto& choice =
            button(w, {buttonName.c_str(), "", choiceAt(k), kChoiceSize, method.c_str()}, c);
        marks.choices[std::size_t(k - 1)] = &choice;
        auto& portrait =
            w.createObject("Portrait " + n, &choice.gameObject()).addComponent<engine::RawImage>();
        portrait.size = kPortraitSize;
        portrait.setScreenPosition(choiceAt(k) + kPortraitOffset);
        portrait.texture = builtInPortrait(k);
        portrait.raycastTarget = false;
        if (k <= 8) *portraitFields[k - 1] = &portrait;
        const std::string number = "Char" + n + "Number";
        label(
            w,
            {number.c_str(), n.c_str(), choiceAt(k) + kNumberOffset, {18, 20}, kTheme.type.minimum},
            &choice.gameObject());
        const std::string swatch = "Swatch " + n;
        image(w,
              {swatch.c_str(),
               choiceAt(k) + kSwatchOffset,
               {kChoiceSize.x - 24, 6},
               characterColour(k)},
              &choice.gameObject())
            .raycastTarget = false;
        if (k == kEighthSlot) {
            auto& ribbon = menu::card(w, {"Eighth Slot Ribbon", choiceAt(k) + kNewOffset, {46, 22}},
                                      &choice.gameObject());
            ribbon.color = kTheme.colors.accent;
            ribbon.framed = false;
            ribbon.raycastTarget = false;
            auto& isNew = label(
                w,
                {"Eighth Slot New", "New", choiceAt(k) + kNewOffset, {46, 22}, kTheme.type.minimum},
                &choice.gameObject());
            isNew.color = kTheme.colors.darkInk;
            choice.gameObject().setActive(false);
            eighth.slot = &choice.gameObject();
        }
    }
    c.currentName = c.nameLabel(1);

    if (two) {
        auto& choice = w.createObject("PlayerTwoChoice").addComponent<PlayerTwoChoice>();
        choice.controller = &c;
        auto& name = label(w, kPlayerTwoName).gameObject().addComponent<PlayerTwoName>();
        name.controller = &c;
        name.prefix = "Player 2: ";
        button(w, kPlayerTwoBack, choice);
        button(w, kPlayerTwoOn, choice);
    }
    button(w, kBack, c);
    button(w, kPlay, c);
}

}  // namespace

void registerCharacterSelection(engine::World& world) {
    world.registerScene("Character Selection", buildCharacterSelection);
}

}  // namespace game
