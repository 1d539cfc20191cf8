/*
 * Small behaviours that read state kept elsewhere and push it into components of their own object:
 * reticle counts and reload state into labels, the record's volume into a sound source, another
 * node's position into a transform. The record on the persistent object is shared: userName writes
 * the name there, while the first-game hints and the volume read from it. The pause works through
 * the world's time scale, so it also holds back the game-time waits between hints.
 */
#include "ui/hud.h"

#include "platform/audio/audio.h"
#include "platform/core/lookup.h"
#include "player/reticle_controller.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "ui/play_hints.h"

namespace game {

void GUIEnabler::Pause() {
    if (PAUSE->activeInHierarchy()) {
        PauseRelease();
        world().log().info("???");
        return;
    }
    PAUSE->setActive(true);
    world().setTimeScale(0.0f);
}

void GUIEnabler::PauseRelease() {
    // Time goes back to a scale of 1 outright, not to whatever it was before the pause.
    PAUSE->setActive(false);
    world().setTimeScale(1.0f);
}

void GUIText::describe(engine::Describer<GUIText>& d) {
    d.field("reticle", &GUIText::reticle)
        .field("dataType", &GUIText::dataType)
        .field("reticleName", &GUIText::reticleName);
}

void GUIText::update() {
    // Looked up by name each frame, and the cases below use it without a check. A dataType of 2,
    // like other unlisted numbers, leaves the label alone.
    reticle = &engine::componentOn<ReticleControllerBase>(reticleName);
    engine::Text& label = gameObject().require<engine::Text>();
    switch (dataType) {
        case 0:
            label.text = std::to_string(reticle->ammuReserve);
            break;
        case 1:
            label.text = std::to_string(reticle->bulletsToUse);
            break;
        case 3:
            label.text = "AK-47";
            break;
        default:
            break;  // keeps the text the scene gave it
    }
}

void ReloadMark::update() {
    const auto& reticle = engine::componentOn<ReticleControllerBase>(reticleName);
    // A reticle with no reloadController counts as not reloading, so the label hides.
    const engine::GameObject* timer = reticle.reloadController.get();
    gameObject().require<engine::Text>().setEnabled(timer && timer->activeSelf());
}

void FirstGameHints::start() {
    auto& label = gameObject().require<engine::Text>();
    label.setEnabled(false);
    // A new save has no best score; any game played leaves one.
    if (persistentComponent<SceneHandler>().highScore == 0) startRoutine(showing());
}

engine::Routine FirstGameHints::showing() {
    auto& label = gameObject().require<engine::Text>();
    // With the two hints now marked and the default of 6 seconds each, the label hides again after
    // 12 seconds of game time.
    for (const PlayHint& hint : playHints()) {
        if (!hint.inFirstGame) continue;
        label.text = hint.text;
        label.setEnabled(true);
        co_await engine::waitSeconds(seconds);
    }
    label.setEnabled(false);
}

void userName::start() {
    gameObject().require<engine::InputField>().setText(persistentComponent<SceneHandler>().name);
}

void userName::update() {
    // This copies whatever the field holds, so start has to fill it first, or the field's own text
    // would replace the stored name.
    persistentComponent<SceneHandler>().name = gameObject().require<engine::InputField>().text;
}

void TouchShield::update() {
    const engine::UiElement& control = *element;
    const bool shown = control.gameObject().activeInHierarchy();
    // A press that hid the control came in before this step, so a finger that
    // lands now counts if the control showed at the last step as well.
    std::set<int> down;
    for (const engine::Touch& t : world().input().touches()) {
        if (t.phase == engine::TouchPhase::Began && (shown || shownBefore_) &&
            control.contains(t.position))
            fingers_.insert(t.fingerId);
        // An ending finger still casts its last ray this frame.
        if (fingers_.count(t.fingerId)) down.insert(t.fingerId);
    }
    // Replacing the set drops each finger that this step's touches no longer list, so a later
    // touch with the same id has to land on the control itself to count.
    fingers_ = std::move(down);
    shownBefore_ = shown;
    const bool stand = shown || !fingers_.empty();
    // One box covers the control's place.
    engine::Collider& cover = gameObject().require<engine::Collider>();
    if (cover.enabled() != stand) cover.setEnabled(stand);
}

void SoundEffectVolume::update() {
    gameObject().require<engine::AudioSource>().volume =
        persistentComponent<SceneHandler>().soundEffect;
}

void LookAtCamera::update() { transform().lookAt(Gobject->transform().position()); }

void Follow::update() { transform().setPosition(objectToFollow->transform().position()); }

}  // namespace game
