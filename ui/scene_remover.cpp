#include "ui/scene_remover.h"

#include "player/lookup.h"
#include "state/scene_handler.h"

namespace game {

void SceneRemover::CoinGet() {
    auto& voice = gameObject().require<engine::AudioSource>();
    voice.volume = componentOn<SceneHandler>("SceneHandler").soundEffect;
    voice.playOneShot(clip);
}

}  // namespace game
