// "NoConnection" and the download progress of "LoadingAssets".
#include "content/content_scenes.h"

#include "content/server_command.h"
#include "content/server_index.h"
#include "platform/http.h"
#include "platform/render.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"

namespace game {

namespace {

constexpr glm::vec2 kBarCentre{400.0f, 180.0f};
constexpr glm::vec2 kBarSize{400.0f, 18.0f};

ServerCommand* contentStore(engine::World& world) {
    engine::GameObject* persistent = world.find("SceneHandler");
    return persistent ? persistent->getComponent<ServerCommand>() : nullptr;
}

engine::Text& text(engine::World& world, const std::string& name, const std::string& value,
                   glm::vec2 at, int fontSize, glm::vec2 size) {
    auto& t = world.createObject(name).addComponent<engine::Text>();
    t.text = value;
    t.fontSize = fontSize;
    t.size = size;
    t.setScreenPosition(at);
    return t;
}

engine::Image& panel(engine::World& world, const std::string& name, glm::vec2 at, glm::vec2 size,
                     glm::vec4 color) {
    auto& image = world.createObject(name).addComponent<engine::Image>();
    image.size = size;
    image.color = color;
    image.setScreenPosition(at);
    return image;
}

engine::Button& button(engine::World& world, const std::string& name, const std::string& label,
                       glm::vec2 at, engine::Component* target, const std::string& method) {
    auto& b = world.createObject(name).addComponent<engine::Button>();
    b.label = label;
    b.size = {220.0f, 48.0f};
    b.setScreenPosition(at);
    if (target) b.bind(*target, method);
    return b;
}

void buildNoConnection(engine::World& world) {
    auto& cam = world.createObject("Main Camera");
    cam.transform().localPosition = {0.0f, 0.0f, -10.0f};
    cam.addComponent<engine::Camera>();
    text(world, "Title", "No connection", {400.0f, 350.0f}, 40, {700.0f, 60.0f});
    text(world, "Message",
         "Varnholt cannot reach its servers right now. Retry, or play offline with the built-in "
         "skins and music.",
         {400.0f, 270.0f}, 20, {700.0f, 80.0f});
    engine::GameObject* persistent = world.find("SceneHandler");
    engine::Component* record = persistent ? persistent->getComponent<SceneHandler>() : nullptr;
    button(world, "Retry", "Retry", {280.0f, 150.0f}, record, "RetryConnecton");
    auto& offline = world.createObject("Offline").addComponent<OfflinePlay>();
    button(world, "PlayOffline", "Play offline", {520.0f, 150.0f}, &offline, "PlayOffline");
}

}  // namespace

void LoadingProgressBar::update() {
    ServerCommand* store = contentStore(world());
    progress = store ? downloadProgress(store->data) : 0.0f;
    if (engine::Image* bar = fill.get()) {
        bar->size.x = fullWidth * progress;
        // Grows from the left edge of the frame.
        bar->setScreenPosition({kBarCentre.x - fullWidth / 2 + bar->size.x / 2, kBarCentre.y});
    }
}

void OfflinePlay::PlayOffline() {
    if (ServerCommand* store = contentStore(world())) store->offlineMode = true;
    engine::GameObject* persistent = world().find("SceneHandler");
    if (auto* record = persistent ? persistent->getComponent<SceneHandler>() : nullptr) {
        record->LevelNum = 2;
        record->Save();
    }
    world().setTimeScale(1.0f);
    world().loadScene("Loading");
}

void addLoadingAssetsVisuals(engine::World& world) {
    text(world, "LoadingTitle", "Downloading game content", {400.0f, 320.0f}, 30, {700.0f, 50.0f});
    panel(world, "ProgressFrame", kBarCentre, kBarSize + glm::vec2(6.0f, 6.0f),
          {0.2f, 0.22f, 0.28f, 1.0f});
    auto& fill = panel(world, "ProgressFill", {kBarCentre.x - kBarSize.x / 2, kBarCentre.y},
                       {0.0f, kBarSize.y}, {0.35f, 0.75f, 0.45f, 1.0f});
    auto& bar = world.createObject("ProgressBar").addComponent<LoadingProgressBar>();
    bar.fill = &fill;
    bar.fullWidth = kBarSize.x;
}

void registerContentScenes(engine::World& world) {
    // The one HTTP client of the game, for as long as the world lives.
    world.installHttp(httpOptions(world.settings()));
    world.registerScene("NoConnection", buildNoConnection);
}

}  // namespace game
