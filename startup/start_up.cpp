#include "startup/start_up.h"

namespace game {

void StartApplication::start() {
    engine::GameObject& persistent = persistentObject();
    serverCommand = &persistent.require<ServerCommand>();
    handler = &persistent.require<SceneHandler>();
    handler->Load();
    startRoutine(Waiting());
}

engine::Routine StartApplication::Waiting() {
    co_await engine::waitSeconds(3.0);
    serverCommand->startRoutine();
    world().loadSceneAsync("LoadingAssets");
}

void SceneLoader::update() {
    scene = &persistentObject();
    startRoutine(scene->require<SceneHandler>().StartIEN());
}

namespace {
ServerCommand* contentStore(engine::World& world) {
    engine::GameObject* persistent = world.find(kPersistentObjectName);
    return persistent ? persistent->getComponent<ServerCommand>() : nullptr;
}
}  // namespace

void LoadingScreenData::update() {
    serverText = &persistentObject().require<ServerCommand>();
    if (auto* label = getComponent<engine::Text>()) label->text = serverText->data;
}

void LoadingProgressBar::update() {
    ServerCommand* store = contentStore(world());
    progress = store ? store->progress.share() : 0.0f;
    if (engine::Image* bar = fill.get()) {
        bar->size.x = fullWidth * progress;
        bar->setScreenPosition({leftEnd.x + bar->size.x / 2, leftEnd.y});
    }
}

}  // namespace game
