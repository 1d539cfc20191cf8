#include "enemies/falling.h"

namespace game {

engine::Routine removeAfter(engine::Component& self, double seconds) {
    co_await engine::waitSeconds(seconds);
    self.world().destroy(self.gameObject());
}

FallingEnemyTally& fallingEnemyTally() {
    static FallingEnemyTally tally;
    return tally;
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

// ---- fireball and timed removal ------------------------------------------------------------

void destroyFireball::start() { startRoutine(destroyTime()); }

engine::Routine destroyFireball::destroyTime() { return removeAfter(*this, time); }

void DestroyObject::start() { startRoutine(Destroy()); }

engine::Routine DestroyObject::Destroy() { return removeAfter(*this, kLifetime); }

}  // namespace game
