#pragma once
/// The scene controller of the menus and the level: the target of their buttons.
/// In the level its `currentName` label names player one's character, and it
/// plays the coin sound when a pickup pays.

#include <memory>

#include "platform/audio.h"
#include "state/scene_handler.h"
#include "state/scene_remover_base.h"

namespace game {

class SceneRemover : public SceneRemoverBase {
    VARNHOLT_COMPONENT(SceneRemover, SceneRemoverBase)
    /// The `Route` that "Loading" takes next; handed to the state record every frame.
    int LevelNum = int(Route::Menu);
    int charNum = 1;
    int char2Num = 0;
    /// Set where the characters are chosen: the choice goes to the record;
    /// clear elsewhere: the record's choice comes here.
    bool on = false;
    std::shared_ptr<engine::AudioClip> clip;  ///< the coin sound

    static void describe(engine::Describer<SceneRemover>& d) {
        d.field("LevelNum", &SceneRemover::LevelNum)
            .field("charNum", &SceneRemover::charNum)
            .field("char2Num", &SceneRemover::char2Num)
            .field("on", &SceneRemover::on)
            .field("currentName", &SceneRemover::currentName)
            .method("MainMenu", &SceneRemover::MainMenu)
            .method("Retry", &SceneRemover::Retry)
            .method("Quit", &SceneRemover::Quit)
            .method("CoinGet", &SceneRemover::CoinGet);
    }
    /// Hands the routing number and the characters over to the record. (The
    /// character models, the volume sliders and the quality choice come with
    /// the menus' own controls.)
    void update() override;

    /// Saves, routes to "Menu" through "Loading" with time running again.
    void MainMenu();
    /// Saves, routes to "City" through "Loading" with time running again, and
    /// fetches the leaderboard lists afresh.
    void Retry();
    void Quit();
    /// Plays the coin sound once, over whatever plays, at the sound-effect volume.
    void CoinGet();

private:
    void route(Route route);
};

}  // namespace game
