// "HowToPlay": the controls for keyboard and mouse, touch, and game controller.
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "ui/play_hints.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using Align = engine::Text::Align;

struct Line {
    const char* action;
    const char* how;
};
// An initializer_list only points at its elements. Those in kColumns last as long as the table,
// but a braced list assigned to `lines` later would leave it dangling.
struct Column {
    const char* heading;
    float x;
    std::initializer_list<Line> lines;
};

// Centres 252 px apart with cards 240 wide leave 12 px between cards: the first spans 28 to 268
// and the second starts at 280.
const Column kColumns[] = {
    {"Keyboard and mouse",
     148.0f,
     {{"Run", "A and D (player 2: ← →)"},
      {"Jump", "W or Space (player 2: ↑)"},
      {"Aim and fire", "Click or hold the mouse"},
      {"Reload", "R (player 2: Right Shift)"},
      {"Pause", "Escape, or the II button"}}},
    {"Touch",
     400.0f,
     {{"Run", "Drag the pad, bottom left"},
      {"Aim and fire", "Touch or hold the spot"},
      {"Reload", "An empty clip reloads itself"},
      {"Pause", "The II button, top right"}}},
    {"Game controller",
     652.0f,
     {{"Run", "Left stick, d-pad, A and D"},
      {"Aim", "Right stick, or I J K L"},
      {"Fire", "Right trigger, Left Ctrl, U"},
      {"Jump", "A"},
      {"Reload", "X"}}},
};

// Each column is a card: its heading, then its lines from the top down.
constexpr glm::vec2 kCardSize{240.0f, 260.0f};
constexpr float kCardMiddle = 242.0f;
constexpr float kHeadingY = 350.0f;
constexpr float kFirstLine = 314.0f;
// Five lines are the most a card holds: the fifth sits at 314 - 4 * 41 = 150, while a sixth, at
// 109, would fall below the card's lower edge at 242 - 130 = 112.
constexpr float kLinePitch = 41.0f;
constexpr float kLineWidth = 224.0f;

// clang-format off
//                                   name    text                                                                                  at          size        font                 tone
constexpr LabelLayout kTitle       {"Title", "How to play",                                                                          {400, 426}, {720, 54}, 36};
constexpr LabelLayout kGoal        {"Goal",  "Survive: 22 points a second, 300 for each falling enemy. Catch coins, hearts and ammo.", {400, 390}, {752, 22}, kTheme.type.caption, Tone::Muted};
constexpr LabelLayout kModes       {"Modes", "Keys run while the mouse aims; in controller mode (Options) a stick aims.\n"
                                             "Menus: Tab or the d-pad moves, Enter or A chooses, Escape or B goes back.",
                                                                                                                   {478, 51},  {576, 44}, kTheme.type.minimum, Tone::Muted};
// The strip shares its centre with kModes and is 20 px wider, and its left edge, 478 - 298 = 180,
// clears the Back button's right edge at 168. Moving one means moving the others.
constexpr menu::CardLayout kModesStrip{"Modes Strip", {478, 51}, {596, 54}};
constexpr ButtonLayout kBack       {"BackButton", "Back", {96, 51}, {144, kTheme.space.target}, "MainMenu", Tone::Plain, Key::Cancel};
// clang-format on

void buildHowToPlay(engine::World& w) {
    menu::backdrop(w);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = int(Route::HowToPlay);
    menu::title(w, kTitle);
    // What ends most first games, first.
    const std::string goal = std::string(playHints()[0].text) + ".";
    // Takes the name, place, size and tone from kGoal but the text from the first play hint, so a
    // change to that list's order shows here. The list must not be empty.
    label(w, {kGoal.name, goal.c_str(), kGoal.at, kGoal.size, kGoal.fontSize, kGoal.tone});
    for (const Column& column : kColumns) {
        const std::string card = std::string(column.heading) + " Card";
        menu::card(w, {card.c_str(), {column.x, kCardMiddle}, kCardSize});
        const std::string heading = std::string(column.heading) + " Heading";
        label(w, {heading.c_str(),
                  column.heading,
                  {column.x, kHeadingY},
                  {kLineWidth, 28},
                  kTheme.type.subheading,
                  Tone::Accent});
        float y = kFirstLine;
        for (const Line& line : column.lines) {
            // Actions such as "Run" occur in more than one column, so the heading goes in front to
            // tell the objects apart: "Touch Run" and "Touch Run How".
            const std::string action = std::string(column.heading) + " " + line.action;
            const std::string how = action + " How";
            // y is the reference height of the pair, not of this label: for the first line, 314,
            // the action stands at 323 and its explanation at 304, and the two boxes meet at 313.
            label(w, {action.c_str(),
                      line.action,
                      {column.x, y + 9.0f},
                      {kLineWidth, 20},
                      kTheme.type.caption});
            label(w, {how.c_str(),
                      line.how,
                      {column.x, y - 10.0f},
                      {kLineWidth, 18},
                      kTheme.type.minimum,
                      Tone::Muted});
            y -= kLinePitch;
        }
    }
    menu::card(w, kModesStrip);
    label(w, kModes);
    button(w, kBack, c);
}

}  // namespace

// Hands over the build function without calling it.
void registerHowToPlay(engine::World& world) {
    world.registerScene("HowToPlay", menu::comingIn(buildHowToPlay));
}

}  // namespace game
