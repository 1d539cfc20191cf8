// "NoConnection" and the download progress of "LoadingAssets".
#include "platform/net/http.h"
#include "platform/render/render.h"
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "startup/start_up.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "state/server_index.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

// clang-format off
constexpr menu::CardLayout kCard   {"Card",         {400, 214}, {580, 260}};
//                                  name            text                        at          size       font                  tone
constexpr LabelLayout kTitle       {"Title",        "No connection",            {400, 306}, {520, 40}, kTheme.type.heading};
constexpr LabelLayout kMessage     {"Message",      "Varnholt cannot reach its servers right now. Retry, or "
                                                    "play offline with the game's own looks and without the leaderboard.",
                                                                                {400, 244}, {500, 66}, kTheme.type.body, Tone::Muted};
//                                  name            text            at          size        method            tone          key
constexpr ButtonLayout kRetry      {"Retry",        "Retry",        {285, 144}, {220, 48},  "RetryConnecton", Tone::Accent, Key::Default};
constexpr ButtonLayout kPlayOffline{"PlayOffline",  "Play offline", {515, 144}, {220, 48},  "OfflineStatus"};
// clang-format on

void buildNoConnection(engine::World& world) {
    menu::backdrop(world);
    menu::logo(world, {400, 396}, 0.6f);
    menu::card(world, kCard);
    label(world, kTitle);
    label(world, kMessage);
    engine::GameObject* persistent = world.find(kPersistentObjectName);
    if (auto* record = persistent ? persistent->getComponent<SceneHandler>() : nullptr)
        button(world, kRetry, *record);
    else
        button(world, kRetry);
    // Offline for the rest of the run, then on to the menu.
    auto& controller = world.createObject("SceneRemover").addComponent<SceneRemover>();
    button(world, kPlayOffline, controller).bindThen(controller, "MainMenu");
}

// The download pass: one bar for all of it, what is coming in under it, and a
// card with one tip for a new player at a time below.
constexpr glm::vec2 kBarCentre{400.0f, 190.0f};
constexpr glm::vec2 kBarSize{480.0f, 14.0f};
constexpr glm::vec2 kBarLeftEnd{kBarCentre.x - kBarSize.x / 2, kBarCentre.y};
constexpr float kBarEnds = kBarSize.y / 2;  // round ends
// clang-format off
constexpr LabelLayout kLoadingTitle{"LoadingTitle", "Downloading game content", {400, 234}, {560, 30}, kTheme.type.subheading};
//                                   name             at           size                         colour                   radius
constexpr ImageLayout kRim          {"ProgressRim",   kBarCentre,  kBarSize + glm::vec2(10, 10), kTheme.colors.fieldEdge, kBarEnds + 5};
constexpr ImageLayout kFrame        {"ProgressFrame", kBarCentre,  kBarSize + glm::vec2(6, 6),   kTheme.colors.field,     kBarEnds + 3};
constexpr ImageLayout kFill         {"ProgressFill",  kBarLeftEnd, {0, kBarSize.y},              kTheme.colors.accent,    kBarEnds};
constexpr menu::CardLayout kTipCard {"TipCard",       {400, 72},   {700, 84}};
//                                   name             text    at          size        font                  tone
constexpr LabelLayout kTipHeading   {"TipHeading",    "Tip",  {400, 98}, {660, 22},  kTheme.type.caption,  Tone::Accent};
constexpr LabelLayout kTip          {"Tip",           "",     {400, 62},  {660, 44},  kTheme.type.body};
// clang-format on

}  // namespace

void addLoadingAssetsVisuals(engine::World& world) {
    label(world, kLoadingTitle);
    image(world, kRim);
    image(world, kFrame);
    auto& fill = image(world, kFill);
    auto& bar = world.createObject("ProgressBar").addComponent<LoadingProgressBar>();
    bar.fill = &fill;
    bar.fullWidth = kBarSize.x;
    bar.leftEnd = kBarLeftEnd;
    menu::card(world, kTipCard);
    label(world, kTipHeading);
    auto& tip = label(world, kTip);
    tip.gameObject().addComponent<LoadingHints>().label = &tip;
}

void registerContentScenes(engine::World& world) {
    // The one HTTP client of the game, for as long as the world lives.
    world.installHttp(httpOptions(world.settings()));
    world.registerScene("NoConnection", menu::comingIn(buildNoConnection));
}

}  // namespace game
