#pragma once
/// Falling things set up in templates. `ItemFall` falls at a forced speed until it
/// meets a shot, the floor or player one; `ItemFall1` is a pickup (coin, heart,
/// extra heart, ammunition) that pays the player who touches it.

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

class ItemFall : public engine::Behaviour {
    VARNHOLT_COMPONENT(ItemFall, engine::Behaviour)
    engine::Weak<engine::RigidBody> _rigid;
    float difficulty = -3.0f;  ///< vertical velocity forced each frame
    static void describe(engine::Describer<ItemFall>& d) {
        d.field("_rigid", &ItemFall::_rigid).field("difficulty", &ItemFall::difficulty);
    }
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
};

class ItemFall1 : public engine::Behaviour {
    VARNHOLT_COMPONENT(ItemFall1, engine::Behaviour)
    engine::Weak<engine::RigidBody> _rigid;
    bool coin = false;
    bool heart = false;
    bool maxHeart = false;
    bool ammo = false;
    float difficulty = -3.0f;
    int score = 0;
    engine::Weak<engine::AudioSource> s;  ///< plays the sound of hearts and ammunition

    static void describe(engine::Describer<ItemFall1>& d);
    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
