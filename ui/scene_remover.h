#pragma once
/// The scene controller of the menus and the level: the target of their buttons.
/// In the level its `currentName` label names player one's character, and it
/// plays the coin sound when a pickup pays.

#include <memory>

#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

class SceneRemover : public engine::Behaviour {
    VARNHOLT_COMPONENT(SceneRemover, engine::Behaviour)
    engine::Weak<engine::Text> currentName;
    std::shared_ptr<engine::AudioClip> clip;  ///< the coin sound

    static void describe(engine::Describer<SceneRemover>& d) {
        d.field("currentName", &SceneRemover::currentName)
            .method("CoinGet", &SceneRemover::CoinGet);
    }
    /// Plays the coin sound once, over whatever plays, at the sound-effect volume.
    void CoinGet();
};

}  // namespace game
