#include "ui/scene_remover.h"

#include "content/server_command.h"
#include "leaderboard/score_uploading.h"
#include "platform/lookup.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

void SceneRemover::update() {
    SceneHandler& record = persistentComponent<SceneHandler>();
    record.LevelNum = LevelNum;
    if (on) {
        record.charNum = charNum;
        record.char2Num = char2Num;
    } else {
        charNum = record.charNum;
        char2Num = record.char2Num;
    }
}

void SceneRemover::route(Route route) {
    const int level = int(route);
    // The per-frame step hands the number over too, but a button pressed after
    // it in the frame would otherwise route on the old number.
    LevelNum = level;
    persistentComponent<SceneHandler>().LevelNum = level;
    world().setTimeScale(1.0f);
    world().loadScene("Loading");
}

void SceneRemover::MainMenu() {
    persistentComponent<SceneHandler>().Save();
    route(Route::Menu);
}

void SceneRemover::Retry() {
    engine::GameObject& persistent = persistentObject();
    persistent.require<SceneHandler>().Save();
    LevelNum = int(Route::City);
    persistent.require<SceneHandler>().LevelNum = int(Route::City);
    world().setTimeScale(1.0f);
    auto& board = persistent.require<ScoreUploading>();
    board.num.clear();
    board.oName.clear();
    persistent.require<ServerCommand>().Download();
    world().loadScene("Loading");
}

void SceneRemover::Quit() { world().quit(); }

void SceneRemover::CoinGet() {
    auto& voice = gameObject().require<engine::AudioSource>();
    voice.volume = persistentComponent<SceneHandler>().soundEffect;
    voice.playOneShot(clip);
}

}  // namespace game
