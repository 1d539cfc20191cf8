#include "enemies/falling.h"

#include "platform/core/lookup.h"
#include "platform/render/effects.h"
#include "player/player_movement.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

engine::Routine removeAfter(engine::Component& self, double seconds) {
    co_await engine::waitSeconds(seconds);
    self.world().destroy(self.gameObject());
}

FallingEnemyTally& fallingEnemyTally(engine::World& world) {
    return world.service<FallingEnemyTally>();
}

// ---- the falling enemies -------------------------------------------------------------

void FallingEnemy::start() {
    speed = world().random().rangeInt(kind().fastest, kind().slowest);
    if (!kind().lifetimeFromFirstFrame) {
        counting_ = true;
        startRoutine(destroyTime());
    }
}

void FallingEnemy::update() {
    if (!counting_) {
        counting_ = true;
        startRoutine(destroyTime());
    }
    gameObject().require<engine::RigidBody>().velocity = glm::vec3(0.0f, float(speed), 0.0f);
}

engine::Routine FallingEnemy::destroyTime() { return removeAfter(*this, time); }

void FallingEnemy::onTriggerEnter(engine::Collider& other) {
    // One enemy is one hit or one kill: once removed, it ignores the contacts that
    // still reach it before the end of the frame (another collider of the same
    // player, the floor under a player, a second shot in the same step).
    if (gameObject().pendingDestroy()) return;
    // Every rule is tested; removal waits for the end of the frame, so later rules
    // still see this enemy.
    engine::World& w = world();
    FallingEnemyTally& tally = fallingEnemyTally(w);
    if (other.compareTag("Player")) {
        w.destroy(gameObject());
        ++tally.playerHits;
        (kind().hurtsTouchedPlayer ? other.gameObject().require<PlayerMovement>()
                                   : engine::componentOn<PlayerMovement>("Player"))
            .GameOver();
    }
    if (other.compareTag("Player2")) {
        w.destroy(gameObject());
        ++tally.playerHits;
        other.gameObject().require<Player2Movement>().GameOver();
    }
    if (other.compareTag("Floor")) {
        w.destroy(gameObject());
        ++tally.floorHits;
        engine::componentOn<PlayerMovement>("Player").GameOver();
    }
    if (other.compareTag("Floor") && persistentComponent<SceneHandler>().multiplayer) {
        w.destroy(gameObject());
        engine::componentOn<Player2Movement>("Player 2").GameOver();
    }
    if (other.compareTag("Bullet")) {
        w.destroy(gameObject());
        engine::react(gameObject(), engine::Happening::Destroyed);
        ++tally.kills;
        engine::componentOn<PlayerMovement>("Player").score += 300.0f;
    }
    const bool isShot =
        kind().shotByTag ? gameObject().tag == "Bullet" : gameObject().name() == "Bullet";
    if (isShot && other.compareTag("Enemy")) w.destroy(gameObject());
}

// ---- fireball and timed removal ------------------------------------------------------------

void destroyFireball::start() { startRoutine(destroyTime()); }

engine::Routine destroyFireball::destroyTime() { return removeAfter(*this, time); }

void destroyFireball::onTriggerEnter(engine::Collider& other) {
    if (gameObject().pendingDestroy()) return;  // one fireball, one hit
    if (other.compareTag("Player")) {
        world().destroy(gameObject());
        other.gameObject().require<PlayerMovement>().GameOver();
    }
    if (other.compareTag("Player2")) {
        world().destroy(gameObject());
        other.gameObject().require<Player2Movement>().GameOver();
    }
}

void DestroyObject::start() { startRoutine(Destroy()); }

engine::Routine DestroyObject::Destroy() { return removeAfter(*this, kLifetime); }

}  // namespace game
