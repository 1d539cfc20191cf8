#pragma once
/// What the spawners drop. The ordinary (`destroyObTimed`) and tiny (`TinyBubble`)
/// falling enemies fall straight down, cost a health point when they reach a
/// player or the floor, pay 300 points when shot and vanish after 10 s; the
/// fireball (`destroyFireball`) hurts a player it touches and vanishes after 4 s;
/// `DestroyObject` just removes a pickup after 3 s.

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

/// Waits `seconds` of game time, then removes the object of `self`.
engine::Routine removeAfter(engine::Component& self, double seconds);

/// Running totals of what happened to falling enemies in one world, since it was
/// made, for the bot's summary and the soak runs (the game itself never reads them).
struct FallingEnemyTally {
    long long kills = 0;       ///< shot down
    long long floorHits = 0;   ///< reached the floor
    long long playerHits = 0;  ///< touched a player
};
FallingEnemyTally& fallingEnemyTally(engine::World& world);

/// The two falling enemies differ only in these columns.
struct FallingEnemyKind {
    int fastest;  ///< most negative vertical speed drawn at start
    int slowest;
    bool lifetimeFromFirstFrame;  ///< else from its start
    /// Touching player one hurts the controller of the touched collider's object;
    /// else the controller on the object named "Player".
    bool hurtsTouchedPlayer;
    /// Counts as a shot (stopped by an "Enemy") when its own tag is "Bullet"; else
    /// when its own name is.
    bool shotByTag;
};

class FallingEnemy : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(FallingEnemy, engine::Behaviour)
    int speed = 0;       ///< vertical velocity, drawn at start
    float time = 10.0f;  ///< lifetime, seconds

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    engine::Routine destroyTime();

    virtual const FallingEnemyKind& kind() const = 0;

private:
    bool counting_ = false;  ///< the lifetime has begun
};

/// The ordinary falling enemy.
class destroyObTimed : public FallingEnemy {
    VARNHOLT_COMPONENT(destroyObTimed, FallingEnemy)
    static constexpr FallingEnemyKind kKind{-8, -2, false, true, true};
    const FallingEnemyKind& kind() const override { return kKind; }
    static void describe(engine::Describer<destroyObTimed>& d) {
        d.field("speed", &destroyObTimed::speed).field("time", &destroyObTimed::time);
    }
};

/// The tiny falling enemy: faster.
class TinyBubble : public FallingEnemy {
    VARNHOLT_COMPONENT(TinyBubble, FallingEnemy)
    static constexpr FallingEnemyKind kKind{-12, -5, true, false, false};
    const FallingEnemyKind& kind() const override { return kKind; }
    static void describe(engine::Describer<TinyBubble>& d) {
        d.field("speed", &TinyBubble::speed).field("time", &TinyBubble::time);
    }
};

/// The fireball: no motion of its own.
class destroyFireball : public engine::Behaviour {
    VARNHOLT_COMPONENT(destroyFireball, engine::Behaviour)
    float time = 4.0f;
    static void describe(engine::Describer<destroyFireball>& d) {
        d.field("time", &destroyFireball::time);
    }

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
    engine::Routine destroyTime();
};

/// Removal after 3 s, nothing else.
class DestroyObject : public engine::Behaviour {
    VARNHOLT_COMPONENT(DestroyObject, engine::Behaviour)
    static constexpr double kLifetime = 3.0;
    void start() override;
    engine::Routine Destroy();
};

}  // namespace game
