// "Character Selection": player one chooses one of nine characters; player two's
// choice comes from the record.
#include "platform/render.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using menu::button;
using menu::label;

/// The characters as the game knows them before the server names them.
constexpr const char* kNames[9] = {"Aldo",  "Brynn",  "Cato",  "Dagny", "Eskil",
                                   "Freya", "Gunnar", "Hedda", "Ivar"};
/// Each character's colours: coat, trousers, skin.
struct Colours {
    glm::vec4 coat, legs, skin;
};
constexpr Colours kColours[9] = {
    {{0.35f, 0.6f, 0.9f, 1}, {0.2f, 0.22f, 0.3f, 1}, {0.93f, 0.78f, 0.64f, 1}},
    {{0.85f, 0.3f, 0.3f, 1}, {0.25f, 0.2f, 0.2f, 1}, {0.96f, 0.82f, 0.7f, 1}},
    {{0.3f, 0.7f, 0.45f, 1}, {0.22f, 0.25f, 0.2f, 1}, {0.78f, 0.6f, 0.45f, 1}},
    {{0.9f, 0.7f, 0.25f, 1}, {0.3f, 0.25f, 0.18f, 1}, {0.95f, 0.8f, 0.68f, 1}},
    {{0.55f, 0.4f, 0.8f, 1}, {0.2f, 0.18f, 0.28f, 1}, {0.62f, 0.46f, 0.34f, 1}},
    {{0.9f, 0.5f, 0.7f, 1}, {0.28f, 0.2f, 0.26f, 1}, {0.97f, 0.84f, 0.74f, 1}},
    {{0.5f, 0.55f, 0.58f, 1}, {0.18f, 0.2f, 0.22f, 1}, {0.85f, 0.7f, 0.58f, 1}},
    {{0.25f, 0.75f, 0.8f, 1}, {0.18f, 0.24f, 0.28f, 1}, {0.7f, 0.52f, 0.4f, 1}},
    {{0.12f, 0.12f, 0.14f, 1}, {0.45f, 0.08f, 0.1f, 1}, {0.9f, 0.9f, 0.95f, 1}},
};

constexpr glm::vec3 kPlayerOneAt{-2.6f, -0.6f, 0.0f};
constexpr glm::vec3 kPlayerTwoAt{-0.2f, -1.2f, 0.0f};

void part(engine::World& w, engine::GameObject& figure, const char* name, glm::vec3 at,
          glm::vec2 size, glm::vec4 colour) {
    auto& o = w.createObject(name, &figure);
    o.transform().localPosition = at;
    auto& r = o.addComponent<engine::Renderer>();
    r.size = size;
    r.sharedMaterial = std::make_shared<engine::Material>(name, colour);
}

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
        c.nameLabel(k) =
            &label(w, "Character Name " + n, kNames[k - 1], {270.0f, 86.0f}, 30, {300.0f, 40.0f});
        auto& choice =
            button(w, "Char" + n + "Button", n, choiceAt(k), {72.0f, 60.0f}, c, "Char" + n);
        auto& swatch =
            w.createObject("Swatch " + n, &choice.gameObject()).addComponent<engine::Image>();
        swatch.raycastTarget = false;
        swatch.size = {60.0f, 8.0f};
        swatch.color = kColours[k - 1].coat;
        swatch.setScreenPosition(choiceAt(k) - glm::vec2(0.0f, 22.0f));
    }
    c.currentName = c.nameLabel(1);

    button(w, "BackButton", "Back", {100.0f, 36.0f}, {150.0f, 40.0f}, c, "MainMenu").isCancel =
        true;
    button(w, "PlayButton", "Play", {650.0f, 36.0f}, {200.0f, 44.0f}, c, "Retry", nullptr,
           menu::kAccent)
        .isDefault = true;
}

}  // namespace

engine::GameObject& makeCharacterModel(engine::World& w, int number, const std::string& name,
                                       glm::vec3 at, float scale) {
    const Colours& colour = kColours[std::clamp(number, 1, 9) - 1];
    auto& figure = w.createObject(name);
    figure.transform().localPosition = at;
    figure.transform().localScale = glm::vec3(scale);
    part(w, figure, "Legs", {0.0f, -1.3f, 0.0f}, {0.9f, 1.4f}, colour.legs);
    part(w, figure, "Coat", {0.0f, 0.1f, -0.01f}, {1.3f, 1.6f}, colour.coat);
    part(w, figure, "Arm L", {-0.8f, 0.0f, -0.02f}, {0.32f, 1.3f}, colour.coat);
    part(w, figure, "Arm R", {0.8f, 0.0f, -0.02f}, {0.32f, 1.3f}, colour.coat);
    part(w, figure, "Head", {0.0f, 1.35f, 0.0f}, {0.8f, 0.8f}, colour.skin);
    part(w, figure, "Hair", {0.0f, 1.75f, -0.01f}, {0.86f, 0.22f}, colour.legs);
    figure.setActive(false);
    return figure;
}

void registerCharacterSelection(engine::World& world) {
    world.registerScene("Character Selection", buildCharacterSelection);
}

}  // namespace game
