#pragma once
/// Answers what the player does with the controls of every screen with a short
/// sound at the sound-effect volume: a tick as the focus moves, a click for a
/// press, a falling note for a way back, and a buzz when an error line shows.
/// It lives on the persistent object, so a press that changes the scene is heard
/// to its end.

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace game {

/// The object that carries it, for the error lines to find.
inline constexpr const char* kUiSoundsName = "UI Sounds";

class UiSounds : public engine::Behaviour {
    VARNHOLT_COMPONENT(UiSounds, engine::Behaviour)
    std::shared_ptr<engine::AudioClip> focus, press, back, error;
    /// Each frame: the sounds of what the canvas did in it.
    void update() override;
    /// Plays `clip` once on its object's source, at the record's sound-effect volume.
    void play(const std::shared_ptr<engine::AudioClip>& clip);
};

/// Plays the error sound, if the UI sounds are there.
void soundError(engine::World& world);

}  // namespace game
