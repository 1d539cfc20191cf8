#pragma once
/// Two small switches of scene objects. `active` ties interface and level objects
/// to the hidden extras: once they are unlocked it shows its watched objects or
/// hides itself, and it can hide or recolour itself while its watched object is
/// shown. `OnbyRender` shows its laser object exactly while its own sprite is on.

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class active : public engine::Behaviour {
    VARNHOLT_COMPONENT(active, engine::Behaviour)
    engine::Weak<engine::GameObject> nivium;
    engine::Weak<engine::GameObject> nivium2;
    engine::Weak<engine::Image> newColor1;
    bool button = false;         ///< show `nivium` and `nivium2` once the extras are unlocked
    bool disableButton = false;  ///< hide this object once the extras are unlocked
    bool hP = false;             ///< hide this object while `nivium` is active
    bool setColor = false;       ///< take `newColor1`'s colour while `nivium` is active

    static void describe(engine::Describer<active>& d);
    void update() override;
};

class OnbyRender : public engine::Behaviour {
    VARNHOLT_COMPONENT(OnbyRender, engine::Behaviour)
    engine::Weak<engine::GameObject> laser;
    static void describe(engine::Describer<OnbyRender>& d) { d.field("laser", &OnbyRender::laser); }
    void update() override;
};

}  // namespace game
