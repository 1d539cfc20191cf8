/*
 * Leads from the first scene to "LoadingAssets": the starting component has the record loaded,
 * waits and sets the server command going, while the other two components work from the persistent
 * object on each update.
 */
#include "state/start_up.h"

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
    // start() must have set serverCommand before this routine runs, since it is used unchecked.
    serverCommand->startRoutine();
    world().loadSceneAsync("LoadingAssets");
}

void SceneLoader::update() {
    scene = &persistentObject();
    startRoutine(scene->require<SceneHandler>().StartIEN());
}

void LoadingScreenData::update() {
    serverText = &persistentObject().require<ServerCommand>();
    if (auto* label = getComponent<engine::Text>()) label->text = serverText->data;
}

}  // namespace game
