// "NoConnection" and the download progress of "LoadingAssets".
#include "platform/net/http.h"
#include "platform/render/render.h"
#include "scenes/builders.h"
#include "scenes/scenes.h"
#include "startup/start_up.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "state/server_index.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

constexpr glm::vec2 kBarCentre{400.0f, 180.0f};
constexpr glm::vec2 kBarSize{400.0f, 18.0f};
constexpr glm::vec2 kBarLeftEnd{kBarCentre.x - kBarSize.x / 2, kBarCentre.y};

// clang-format off
//                                  name            text                        at          size       font
constexpr LabelLayout kTitle       {"Title",        "No connection",            {400, 350}, {700, 60}, 40};
constexpr LabelLayout kMessage     {"Message",      "Varnholt cannot reach its servers right now. Retry, or "
                                                    "play offline with the game's own looks and without the leaderboard.",
                                                                                {400, 270}, {700, 80}, 20};
constexpr ButtonLayout kRetry      {"Retry",        "Retry",                    {280, 150}, {220, 48}};
constexpr ButtonLayout kPlayOffline{"PlayOffline",  "Play offline",             {520, 150}, {220, 48}};
constexpr LabelLayout kLoadingTitle{"LoadingTitle", "Downloading game content", {400, 320}, {700, 50}, 30};
//                                   name             at           size                        colour
constexpr ImageLayout kFrame        {"ProgressFrame", kBarCentre,  kBarSize + glm::vec2(6, 6), {0.2f, 0.22f, 0.28f, 1}};
constexpr ImageLayout kFill         {"ProgressFill",  kBarLeftEnd, {0, kBarSize.y},            {0.35f, 0.75f, 0.45f, 1}};
// clang-format on

void buildNoConnection(engine::World& world) {
    camera(world);
    label(world, kTitle);
    label(world, kMessage);
    engine::GameObject* persistent = world.find(kPersistentObjectName);
    engine::Component* record = persistent ? persistent->getComponent<SceneHandler>() : nullptr;
    button(world, kRetry, record, "RetryConnecton");
    // Offline for the rest of the run, then on to the menu.
    auto& controller = world.createObject("SceneRemover").addComponent<SceneRemover>();
    button(world, kPlayOffline, &controller, "OfflineStatus").bindThen(controller, "MainMenu");
}

}  // namespace

void addLoadingAssetsVisuals(engine::World& world) {
    label(world, kLoadingTitle);
    image(world, kFrame);
    auto& fill = image(world, kFill);
    auto& bar = world.createObject("ProgressBar").addComponent<LoadingProgressBar>();
    bar.fill = &fill;
    bar.fullWidth = kBarSize.x;
    bar.leftEnd = kBarLeftEnd;
}

void registerContentScenes(engine::World& world) {
    // The one HTTP client of the game, for as long as the world lives.
    world.installHttp(httpOptions(world.settings()));
    world.registerScene("NoConnection", buildNoConnection);
}

}  // namespace game
