#pragma once
/// The heads-up display and small presentation behaviours: the pause toggle, the
/// ammunition and weapon labels, the editable player name, and two followers.

#include <set>
#include <string>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace game {

class ReticleControllerBase;

/// The pause button's action: shows the pause panel and stops game time, or,
/// pressed again, hides it and lets time run.
class GUIEnabler : public engine::Behaviour {
    VARNHOLT_COMPONENT(GUIEnabler, engine::Behaviour)
    engine::Weak<engine::GameObject> PAUSE;
    static void describe(engine::Describer<GUIEnabler>& d) {
        d.field("PAUSE", &GUIEnabler::PAUSE)
            .method("Pause", &GUIEnabler::Pause)
            .method("PauseRelease", &GUIEnabler::PauseRelease);
    }
    void Pause();
    void PauseRelease();
};

/// A label showing a player's reserve (0), clip (1) or weapon name (3): player
/// one's, or the player whose reticle `reticleName` names.
class GUIText : public engine::Behaviour {
    VARNHOLT_COMPONENT(GUIText, engine::Behaviour)
    engine::Weak<ReticleControllerBase> reticle;
    int dataType = 0;
    /// Scene value: the reticle looked up each frame.
    std::string reticleName = "Reticle";
    static void describe(engine::Describer<GUIText>& d);
    void update() override;
};

/// Shows its label while the gun of the player whose reticle `reticleName` names
/// reloads, so that a player who cannot shoot sees why.
class ReloadMark : public engine::Behaviour {
    VARNHOLT_COMPONENT(ReloadMark, engine::Behaviour)
    std::string reticleName = "Reticle";
    static void describe(engine::Describer<ReloadMark>& d) {
        d.field("reticleName", &ReloadMark::reticleName);
    }
    void update() override;
};

/// In the first game of a new save (no best score yet): the tips marked for it,
/// one after another, each for `seconds` of game time, on its label.
class FirstGameHints : public engine::Behaviour {
    VARNHOLT_COMPONENT(FirstGameHints, engine::Behaviour)
    float seconds = 6.0f;
    static void describe(engine::Describer<FirstGameHints>& d) {
        d.field("seconds", &FirstGameHints::seconds);
    }
    void start() override;
    engine::Routine showing();
};

/// Marks the score display; the player controller writes the score labels.
class DisplayScore : public engine::Behaviour {
    VARNHOLT_COMPONENT(DisplayScore, engine::Behaviour)
};

/// Binds its input field to the player's name: the field starts with the name,
/// and whatever is typed becomes the name at once.
class userName : public engine::Behaviour {
    VARNHOLT_COMPONENT(userName, engine::Behaviour)
    void start() override;
    void update() override;
};

/// Keeps a press on a control from also aiming. Its object carries colliders in
/// front of the backdrop over the control's place on the screen, which touch
/// rays meet before the wall. They stand while the control shows, and for as
/// long as a finger that landed on it stays down, even once the control is gone
/// (the press on "Resume" that hides the pause panel).
class TouchShield : public engine::Behaviour {
    VARNHOLT_COMPONENT(TouchShield, engine::Behaviour)
    engine::Weak<engine::UiElement> element;
    static void describe(engine::Describer<TouchShield>& d) {
        d.field("element", &TouchShield::element);
    }
    void update() override;

private:
    std::set<int> fingers_;  ///< fingers that landed on the control and are still down
    bool shownBefore_ = false;
};

/// Keeps its object's sound source at the player's sound-effect volume: the
/// voice that the level's reactions (hits, lasers) play on.
class SoundEffectVolume : public engine::Behaviour {
    VARNHOLT_COMPONENT(SoundEffectVolume, engine::Behaviour)
    void update() override;
};

/// Keeps its node facing another object (the camera's).
class LookAtCamera : public engine::Behaviour {
    VARNHOLT_COMPONENT(LookAtCamera, engine::Behaviour)
    engine::Weak<engine::GameObject> Gobject;
    static void describe(engine::Describer<LookAtCamera>& d) {
        d.field("Gobject", &LookAtCamera::Gobject);
    }
    void update() override;
};

/// Keeps its node where another node is, whatever its own rotation.
class Follow : public engine::Behaviour {
    VARNHOLT_COMPONENT(Follow, engine::Behaviour)
    engine::Weak<engine::GameObject> objectToFollow;
    static void describe(engine::Describer<Follow>& d) {
        d.field("objectToFollow", &Follow::objectToFollow);
    }
    void update() override;
};

}  // namespace game
