// The level's heads-up display: the health label and weapon readouts, each
// player's hearts, capacity markers and score, the movement pads, the pause
// button and panel, the game-over panel, and the scene controller that the
// panels' buttons call.
#include <fmt/format.h>

#include <array>
#include <string>

#include "art/character_figures.h"
#include "content/character_choice.h"
#include "platform/physics/physics.h"
#include "player/reticle_controller.h"
#include "player/thumb_pad.h"
#include "scenes/builders.h"
#include "scenes/city_parts.h"
#include "scenes/menu_look.h"
#include "state/scene_handler.h"
#include "ui/best_mark.h"
#include "ui/hud.h"
#include "ui/player_two_choice.h"
#include "ui/scene_remover.h"

namespace game::city_scene {

namespace {

using Align = engine::Text::Align;

// ---- the heads-up display, in screen pixels ----------------------------------------------
/// A label that shows one of the reticle's figures (`GUIText`).
struct Readout {
    LabelLayout label;
    int dataType;  ///< 0 the reserve, 1 the clip, 3 the weapon's name
};

/// What one player's controller shows: its own score, hearts and capacity
/// markers along the top, and its rows on the pause and game-over panels.
struct PlayerHudLayout {
    LabelLayout score;
    ImageLayout heart;     ///< the first of six, the rest follow `heartStep` apart
    ImageLayout capacity;  ///< behind each heart; 4 to 6 show the extra capacity gained
    float heartStep;
    LabelLayout pauseCaption;
    LabelLayout pauseScore;
    LabelLayout gameOverCaption;
    LabelLayout gameOverScore;
    LabelLayout bestScore;
};

constexpr glm::vec4 kHeartRed{0.92f, 0.16f, 0.24f, 1.0f};
constexpr glm::vec4 kCapacityGrey{1.0f, 1.0f, 1.0f, 0.7f};
constexpr float kTarget = kTheme.space.target;

// The top line stands clear of the screen's edge, where a phone's corners and
// notch would cut it.
constexpr float kTop = 440.0f;
// The game-over panel's columns: the captions, the scores, the best scores;
// a column's header and its values share one box, so they line up.
constexpr float kCaptions = 300.0f, kScores = 450.0f, kBests = 560.0f;
constexpr glm::vec2 kCaptionBox{150, 32}, kNumberBox{110, 32};

// clang-format off
// One player: the top line holds the hearts and the score on the left; the
// panels show one score row (and the best).
constexpr PlayerHudLayout kSoloHud{
    //  name                  text         at                 size        font
    {"Score",                 "Score: 0",  {262, kTop},       {190, 30},  22},
    {"Heart 1",                            {40, kTop},        {24, 24},   kHeartRed},
    {"Heart Capacity 1",                   {40, kTop},        {24, 24},   kCapacityGrey},
    24.0f,
    {"Pause Score Caption",   "Score",     {330, 284},        {140, 34},  24, Tone::Muted, Align::Left},
    {"Pause Score",           "0",         {470, 284},        {140, 34},  28, Tone::Plain, Align::Right},
    {"Game Over Score Caption", "Score",   {kCaptions, 290},  kCaptionBox, 24, Tone::Muted, Align::Left},
    {"Game Over Score",       "0",         {kScores, 290},    {160, 34},  28, Tone::Accent, Align::Right},
    {"Best Score",            "0",         {kScores, 254},    {160, 34},  24, Tone::Plain, Align::Right},
};
// Two players: player one on the left of the top line, player two on the
// right; the panels show a row each.
constexpr std::array<PlayerHudLayout, 2> kDuoHud{{
    {{"Score",                "Score: 0",  {262, kTop},       {190, 30},  22},
     {"Heart 1",                           {40, kTop},        {24, 24},   kHeartRed},
     {"Heart Capacity 1",                  {40, kTop},        {24, 24},   kCapacityGrey},
     24.0f,
     {"Pause Score Caption",  "Player 1",  {330, 290},        {150, 32},  22, Tone::Muted, Align::Left},
     {"Pause Score",          "0",         {470, 290},        {140, 32},  24, Tone::Plain, Align::Right},
     {"Game Over Score Caption", "Player 1", {kCaptions, 278}, kCaptionBox, 22, Tone::Muted, Align::Left},
     {"Game Over Score",      "0",         {kScores, 278},    kNumberBox, 24, Tone::Accent, Align::Right},
     {"Best Score",           "0",         {kBests, 278},     kNumberBox, 22, Tone::Plain, Align::Right}},
    {{"Score 2",              "Score: 0",  {522, kTop},       {120, 30},  22},
     {"Heart 2-1",                         {596, kTop},       {24, 24},   {0.95f, 0.55f, 0.15f, 1.0f}},
     {"Heart Capacity 2-1",                {596, kTop},       {24, 24},   kCapacityGrey},
     22.0f,
     {"Pause Score Caption 2", "Player 2", {330, 256},        {150, 32},  22, Tone::Muted, Align::Left},
     {"Pause Score 2",        "0",         {470, 256},        {140, 32},  24, Tone::Plain, Align::Right},
     {"Game Over Score Caption 2", "Player 2", {kCaptions, 244}, kCaptionBox, 22, Tone::Muted, Align::Left},
     {"Game Over Score 2",    "0",         {kScores, 244},    kNumberBox, 24, Tone::Accent, Align::Right},
     {"Best Score 2",         "0",         {kBests, 244},     kNumberBox, 22, Tone::Plain, Align::Right}},
}};
// clang-format on

struct HudLayout {
    // clang-format off
    //                         name                text         at          size       font
    LabelLayout health        {"HP",               "Health: 6", {400, kTop}, {150, 30}, 18};
    LabelLayout character     {"Character Name",   "",          {88, 416},  {120, 22}, kTheme.type.minimum};  // one a character
    LabelLayout pauseTitle    {"Pause Title",      "Paused",    {400, 336}, {320, 56}, 40};
    LabelLayout gameOverTitle {"Game Over Title",  "Game Over", {400, 356}, {400, 60}, 44};
    LabelLayout bestCaption   {"Best Caption",     "Best",      {kCaptions, 254}, kCaptionBox, 22, Tone::Muted, Align::Left};
    LabelLayout columnScore   {"Score Column",     "Score",     {kScores, 312}, kNumberBox, 18, Tone::Muted, Align::Right};
    LabelLayout columnBest    {"Best Column",      "Best",      {kBests, 312},  kNumberBox, 18, Tone::Muted, Align::Right};
    LabelLayout newBest       {"New Best",         "New best!", {400, 214}, {300, 30}, 24, Tone::Accent};
    // The pause button stands clear of the corner and answers a finger that reaches into it.
    ButtonLayout pause        {"Pause Button",     "II",        {752, 432}, {kTarget, kTarget}};
    ButtonLayout resume       {"Resume Button",    "Resume",    {400, 200}, {200, kTarget}, nullptr, Tone::Accent, Key::Default};
    ButtonLayout pauseMenu    {"Pause Menu Button", "Main menu", {400, 148}, {200, kTarget}};
    ButtonLayout retry        {"Retry Button",     "Play again", {310, 158}, {170, kTarget}, nullptr, Tone::Accent, Key::Default};
    ButtonLayout mainMenu     {"Main Menu Button", "Main menu", {490, 158}, {170, kTarget}};
    std::array<Readout, 3> readouts{{
        {{                     "Ammo Clip",        "30",        {674, 44},  {60, 32},  24, Tone::Plain, Align::Right}, 1},
        {{                     "Ammo Reserve",     "90",        {744, 44},  {56, 32},  18, Tone::Muted, Align::Left}, 0},
        {{                     "Weapon",           "",          {712, 76},  {120, 28}, 18, Tone::Muted}, 3},
    }};
    // Player two's clip and reserve under its hearts, beside its character's name.
    std::array<Readout, 2> readouts2{{
        {{                     "Ammo Clip 2",      "30",        {690, 430}, {44, 26},  20}, 1},
        {{                     "Ammo Reserve 2",   "90",        {732, 430}, {44, 26},  15}, 0},
    }};
    LabelLayout character2    {"Player 2 Character", "",          {636, 430}, {96, 22},  14, Tone::Plain, engine::Text::Align::Left};
    // While a gun reloads, over its player's ammunition.
    LabelLayout reloading     {"Reloading",        "Reloading", {720, 102}, {120, 24}, 16, Tone::Accent};
    LabelLayout reloading2    {"Reloading 2",      "Reloading", {711, 408}, {100, 20}, 14, Tone::Accent};
    // The first game's tips, under the top line, across the middle.
    LabelLayout hint          {"Hint",             "",          {400, 398}, {740, 26}, 17, Tone::Accent};
    //                         name                at                 size                 colour
    ImageLayout pad           {"Move Pad",         kValues.padCentre, kValues.padSize,     {0.6f, 0.9f, 1, 0.55f}};
    ImageLayout thumb         {"Move Thumb",       kValues.padCentre, {44, 44},            {0.6f, 0.9f, 1, 0.75f}};
    // Player two's pad rests in the same stop window, above player one's.
    ImageLayout pad2          {"Move Pad 2",       kValues.pad2Centre, kValues.padSize,    {1, 0.75f, 0.45f, 0.55f}};
    ImageLayout thumb2        {"Move Thumb 2",     kValues.pad2Centre, {44, 44},           {1, 0.75f, 0.45f, 0.75f}};
    // The panels dim the level and carry a card of their own in the middle.
    ImageLayout pausePanel    {"Pause Panel",      kScreenCentre,     engine::kScreenSize, kTheme.colors.dim};
    ImageLayout gameOverPanel {"Game Over Panel",  kScreenCentre,     engine::kScreenSize, {0.06f, 0.01f, 0.04f, 0.7f}};
    // clang-format on
    menu::CardLayout pauseBox{"Pause Box", {400, 244}, {380, 268}};
    menu::CardLayout gameOverBox{"Game Over Box", {400, 254}, {460, 296}};
    /// A finger's reach past the pause button, into the screen's corner.
    glm::vec2 pauseReach{6.0f, 8.0f};
};
const HudLayout kHud;

/// Keeps presses on a control from aiming: touch rays meet the shield before the
/// wall while the control shows (`TouchShield`).
void shieldTouches(engine::World& w, const engine::Camera& camera, engine::UiElement& control) {
    const glm::vec2 at = control.screenPosition();
    glm::vec3 centre = camera.viewportToWorldPoint(camera.screenToViewportPoint({at, 0.0f}));
    // As far as the control answers the pointer, so a press there never aims.
    glm::vec3 corner = camera.viewportToWorldPoint(
        camera.screenToViewportPoint({at + control.size * 0.5f + control.reach, 0.0f}));
    engine::GameObject& o =
        object(w, control.gameObject().name() + " Shield", {centre.x, centre.y, kBackdropZ - 0.5f});
    o.layer = kValues.backdropLayer;
    o.tag = kTouchShieldTag;
    box(o, {2.0f * (corner.x - centre.x), 2.0f * (corner.y - centre.y), 0.2f}, true);
    o.addComponent<TouchShield>().element = &control;
}

/// A player's score, hearts and capacity markers along the top, and its rows on
/// the two panels (under `pauseRows` and `gameOverRows`). `top` holds the top
/// line's pieces (so they show and hide with the player).
PlayerDisplays buildDisplays(engine::World& w, const PlayerHudLayout& layout,
                             engine::GameObject& top, engine::GameObject& pauseRows,
                             engine::GameObject& gameOverRows) {
    PlayerDisplays d;
    for (int k = 0; k < 6; ++k) {
        const glm::vec2 step{layout.heartStep * float(k), 0.0f};
        // "Heart 1" is followed by "Heart 2"..., "Heart 2-1" by "Heart 2-2"...
        auto numbered = [k](const char* first) {
            std::string name = first;
            return name.substr(0, name.size() - 1) + std::to_string(k + 1);
        };
        // An empty heart behind each heart the player can hold, so a lost one
        // leaves its outline: the first three always, 4 to 6 once gained (the
        // capacity the players start with shows from the start).
        const std::string markerName = numbered(layout.capacity.name);
        engine::Image& marker = image(w,
                                      {markerName.c_str(), layout.capacity.at + step,
                                       layout.capacity.size, layout.capacity.color},
                                      &top);
        marker.sprite = art::capacityIcon();
        if (k >= 3) {
            d.markers[k - 3] = &marker.gameObject();
            d.markers[k - 3]->setActive(kValues.startMaxHP > k);
        }
        const std::string name = numbered(layout.heart.name);
        engine::Image& heart = image(
            w, {name.c_str(), layout.heart.at + step, layout.heart.size, layout.heart.color}, &top);
        heart.sprite = art::heartIcon();
        d.hearts[k] = &heart.gameObject();
    }
    d.score = &label(w, layout.score, &top);
    label(w, layout.pauseCaption, &pauseRows);
    d.scorePause = &label(w, layout.pauseScore, &pauseRows);
    label(w, layout.gameOverCaption, &gameOverRows);
    d.scoreGameOver = &label(w, layout.gameOverScore, &gameOverRows);
    d.scoreGameOver->gameObject().addComponent<engine::CountUp>();
    d.scoreHighest = &label(w, layout.bestScore, &gameOverRows);
    return d;
}

}  // namespace

CityHud buildHud(engine::World& w, bool two) {
    label(w, kHud.health);
    for (const Readout& readout : kHud.readouts)
        label(w, readout.label).gameObject().addComponent<GUIText>().dataType = readout.dataType;
    label(w, kHud.reloading).gameObject().addComponent<ReloadMark>();
    label(w, kHud.hint).gameObject().addComponent<FirstGameHints>();

    // Player two's displays are there in every game and show in a two-player one.
    // The top lines come before the panels, which lie over them.
    engine::GameObject& top1 = object(w, "Player 1 Display");
    engine::GameObject& top2 = object(w, "Player 2 Display");
    for (const Readout& readout : kHud.readouts2) {
        auto& text = label(w, readout.label, &top2).gameObject().addComponent<GUIText>();
        text.dataType = readout.dataType;
        text.reticleName = "Reticle2";
    }
    label(w, kHud.reloading2, &top2).gameObject().addComponent<ReloadMark>().reticleName =
        "Reticle2";
    // The movement pads, one a player, both resting in the controllers' stop window.
    struct PadLayout {
        const ImageLayout& pad;
        const ImageLayout& thumb;
        const char* axis;
    };
    std::array<engine::Image*, 2> padImages{}, thumbs{};
    const std::array<PadLayout, 2> pads{
        {{kHud.pad, kHud.thumb, "Horizontal"}, {kHud.pad2, kHud.thumb2, "Horizontal 2"}}};
    for (std::size_t i = 0; i < pads.size(); ++i) {
        engine::Image& pad = *(padImages[i] = &image(w, pads[i].pad));
        pad.sprite = art::padRing();
        thumbs[i] = &image(w, pads[i].thumb, &pad.gameObject());
        thumbs[i]->sprite = art::padThumb();
        auto& thumbPad = pad.gameObject().addComponent<ThumbPad>();
        thumbPad.thumb = thumbs[i];
        thumbPad.reach = kValues.padReach;
        thumbPad.axis = pads[i].axis;
        if (i == 1 && !two) pad.gameObject().setActive(false);
    }

    // Escape pauses, resumes and, once the game is over, leads to the menu: the
    // way back is the topmost of these that takes a press.
    engine::Button& pauseButton = button(w, kHud.pause);
    pauseButton.isCancel = true;
    pauseButton.reach = kHud.pauseReach;
    engine::GameObject& pausePanel = image(w, kHud.pausePanel).gameObject();
    // The panels fade in over the level (they do not rise: their dim is their own).
    pausePanel.addComponent<engine::Transition>().rise = false;
    menu::card(w, kHud.pauseBox, &pausePanel);
    menu::title(w, kHud.pauseTitle, &pausePanel);
    engine::Button& resume = button(w, kHud.resume, &pausePanel);
    resume.isCancel = true;
    engine::Button& pauseToMenu = button(w, kHud.pauseMenu, &pausePanel);
    auto& enabler = pauseButton.gameObject().addComponent<GUIEnabler>();
    enabler.PAUSE = &pausePanel;
    pauseButton.bind(enabler, "Pause");
    resume.bind(enabler, "PauseRelease");

    engine::GameObject& gameOver = image(w, kHud.gameOverPanel).gameObject();
    gameOver.addComponent<engine::Transition>().rise = false;
    menu::card(w, kHud.gameOverBox, &gameOver);
    menu::title(w, kHud.gameOverTitle, &gameOver);
    // "New best!" when the game beat the best the level began with.
    auto& newBest = label(w, kHud.newBest, &gameOver);
    auto& mark = object(w, "Best Mark").addComponent<BestMark>();
    mark.mark = &newBest.gameObject();
    if (two) {
        label(w, kHud.columnScore, &gameOver);
        label(w, kHud.columnBest, &gameOver);
    } else {
        label(w, kHud.bestCaption, &gameOver);
    }
    engine::Button& again = button(w, kHud.retry, &gameOver);
    engine::Button& toMenu = button(w, kHud.mainMenu, &gameOver);
    toMenu.isCancel = true;

    engine::GameObject& pauseRow2 = object(w, "Player 2 Pause Row", {}, &pausePanel);
    engine::GameObject& gameOverRow2 = object(w, "Player 2 Game Over Row", {}, &gameOver);
    PlayerDisplays hud1 = buildDisplays(w, two ? kDuoHud[0] : kSoloHud, top1, pausePanel, gameOver);
    PlayerDisplays hud2 = buildDisplays(w, kDuoHud[1], top2, pauseRow2, gameOverRow2);
    for (engine::GameObject* row : {&top2, &pauseRow2, &gameOverRow2}) row->setActive(two);
    pausePanel.setActive(false);
    gameOver.setActive(false);
    // Whichever player's game ends, the one panel shows with both rows.
    hud1.gameOver = hud2.gameOver = &gameOver;
    hud1.pause = hud2.pause = &pauseButton;
    hud1.thumb = thumbs[0];
    hud2.thumb = thumbs[1];

    return {hud1,         hud2,        &top1,     &top2,  {padImages[0], padImages[1]},
            &pauseButton, &pausePanel, &gameOver, &again, &toMenu,
            &pauseToMenu};
}

SceneRemover& buildController(engine::World& w, const CityHud& hud) {
    engine::GameObject& top1 = *hud.top1;
    auto& controller = w.createObject("SceneRemover").addComponent<SceneRemover>();
    controller.LevelNum = int(Route::City);
    // The characters come from the record; the label of player one's names them
    // on the HUD (under the hearts, with player one's top line; with the server's
    // names) and, at game over, on the leaderboard.
    for (int k = 1; k <= 9; ++k) {
        const std::string name = std::string(kHud.character.name) + fmt::format(" {}", k);
        auto& label = game::label(w,
                                  {name.c_str(), characterName(k), kHud.character.at,
                                   kHud.character.size, kHud.character.fontSize},
                                  &top1);
        label.gameObject().addComponent<CharacterName>().slotnum = k - 1;
        controller.nameLabel(k) = &label;
    }
    controller.currentName = controller.nameLabel(1);
    // Player two's character under its hearts, by the same names.
    label(w, kHud.character2, hud.top2).gameObject().addComponent<PlayerTwoName>().controller =
        &controller;
    hud.again->bind(controller, "Retry");
    hud.toMenu->bind(controller, "MainMenu");
    hud.pauseToMenu->bind(controller, "MainMenu");
    return controller;
}

void shieldHud(engine::World& w, const engine::Camera& camera, const CityHud& hud) {
    // The shields come before the reticles, so that each frame they stand or fall
    // before the reticles' touch rays are cast.
    const std::array<engine::UiElement*, 5> controls{hud.pads[0], hud.pads[1], hud.pause,
                                                     &hud.pausePanel->require<engine::Image>(),
                                                     &hud.gameOver->require<engine::Image>()};
    for (engine::UiElement* control : controls) shieldTouches(w, camera, *control);
}

}  // namespace game::city_scene
