/*
 * Turns the canvas's cues into one-shot clips on the AudioSource beside this component; errors
 * have no cue here and come in through soundError, and both paths end in play.
 */
#include "ui/ui_sounds.h"

#include "platform/ui/canvas.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

void UiSounds::update() {
    for (engine::UiCue cue : world().canvas().cues()) {
        switch (cue) {
            case engine::UiCue::Focus:
                play(focus);
                break;
            case engine::UiCue::Press:
                play(press);
                break;
            case engine::UiCue::Back:
                play(back);
                break;
        }
    }
}

void UiSounds::play(const std::shared_ptr<engine::AudioClip>& clip) {
    auto* source = getComponent<engine::AudioSource>();
    // A clip left unset silences its own cue alone.
    if (!clip || !source) return;
    // Looked up again for each sound, so a changed volume counts from the next one; with no record
    // the volume is 1.
    engine::GameObject* persistent = world().find(kPersistentObjectName);
    const SceneHandler* record = persistent ? persistent->getComponent<SceneHandler>() : nullptr;
    source->volume = record ? record->soundEffect : 1.0f;
    source->playOneShot(clip);
}

void soundError(engine::World& world) {
    if (engine::GameObject* o = world.find(kUiSoundsName))
        if (auto* sounds = o->getComponent<UiSounds>()) sounds->play(sounds->error);
}

}  // namespace game
