// "HowToPlay": the controls for keyboard and mouse, touch, and game controller.
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "ui/play_hints.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using menu::label;

struct Line {
    const char* action;
    const char* how;
};
struct Column {
    const char* heading;
    float x;
    std::initializer_list<Line> lines;
};

const Column kColumns[] = {
    {"Keyboard and mouse",
     140.0f,
     {{"Run", "A and D (player 2: Left and Right)"},
      {"Jump", "W or Space (player 2: Up)"},
      {"Aim and fire", "Click or hold the mouse on the spot"},
      {"Reload", "R (player 2: Right Shift)"},
      {"Pause", "Escape, or the II button top right"}}},
    {"Touch",
     400.0f,
     {{"Run", "Drag the pad at the bottom left"},
      {"Aim and fire", "Touch or hold the spot to hit"},
      {"Reload", "An empty clip reloads by itself"},
      {"Pause", "The II button, top right"}}},
    {"Game controller",
     660.0f,
     {{"Run", "Left stick or d-pad (or A and D)"},
      {"Aim", "Right stick (or I J K L)"},
      {"Fire", "Right trigger (or Left Ctrl, U)"},
      {"Jump", "A"},
      {"Reload", "X"}}},
};

constexpr float kTop = 350.0f;
constexpr glm::vec4 kCard{0.12f, 0.14f, 0.2f, 0.9f};
constexpr float kLineHeight = 46.0f;

void buildHowToPlay(engine::World& w) {
    menu::backdrop(w);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = int(Route::HowToPlay);
    menu::title(w, "How to play", {400.0f, 440.0f}, 36);
    // What ends most first games comes first.
    label(w, "Goal",
          std::string(playHints()[0].text) +
              ".\nSurvive: 22 points a second, 300 for each falling enemy. Catch coins, hearts "
              "and ammo.",
          {400.0f, 396.0f}, 14, {760.0f, 38.0f}, nullptr, menu::kMuted);
    for (const Column& column : kColumns) {
        const std::string card = std::string(column.heading) + " Card";
        image(w, {card.c_str(), {column.x, kTop - 110.0f}, {250.0f, 270.0f}, kCard}).raycastTarget =
            false;
        label(w, std::string(column.heading) + " Heading", column.heading, {column.x, kTop}, 20,
              {240.0f, 28.0f}, nullptr, menu::kAccent);
        float y = kTop - 38.0f;
        for (const Line& line : column.lines) {
            label(w, std::string(column.heading) + " " + line.action, line.action,
                  {column.x, y + 9.0f}, 15, {240.0f, 20.0f}, nullptr, menu::kInk);
            label(w, std::string(column.heading) + " " + line.action + " How", line.how,
                  {column.x, y - 9.0f}, 13, {240.0f, 18.0f}, nullptr, menu::kMuted);
            y -= kLineHeight;
        }
    }
    image(w, {"Modes Strip", {430.0f, 60.0f}, {580.0f, 50.0f}, kCard}).raycastTarget = false;
    label(w, "Modes",
          "Keys run while the mouse aims. Controller on in Options: sticks or I J K L aim. "
          "Menus: Tab or the d-pad moves, Enter or A chooses, Escape or B goes back.",
          {430.0f, 60.0f}, 14, {560.0f, 40.0f}, nullptr, menu::kMuted);
    menu::button(w, "BackButton", "Back", {80.0f, 36.0f}, {120.0f, 40.0f}, c, "MainMenu").isCancel =
        true;
}

}  // namespace

void registerHowToPlay(engine::World& world) { world.registerScene("HowToPlay", buildHowToPlay); }

}  // namespace game
