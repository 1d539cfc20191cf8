/*
 * Steers a wandering enemy and fires lasers, both on random timers. Each frame Ai::update()
 * refreshes the label, faces the player, chooses between moving and pausing, and then lets two
 * independent axis timers reverse the velocity. The trigger callbacks change the same velocity and
 * timers at a marker, and the next moving frame reads the new direction back from the velocity.
 * Shooting keeps its own timer and launches copies of a template from the muzzle.
 */
#include "enemies/ai.h"

#include <string>

#include "platform/core/lookup.h"
#include "platform/render/effects.h"
#include "platform/render/render.h"
#include "player/guns.h"

namespace game {

void Ai::describe(engine::Describer<Ai>& d) {
    d.field("_rigid", &Ai::_rigid)
        .field("HP", &Ai::HP)
        .field("speedDown", &Ai::speedDown)
        .field("speedUp", &Ai::speedUp)
        .field("speedY", &Ai::speedY)
        .field("timeY", &Ai::timeY)
        .field("moveNumberY", &Ai::moveNumberY)
        .field("directionY", &Ai::directionY)
        .field("beginMovingY", &Ai::beginMovingY)
        .field("speedLeft", &Ai::speedLeft)
        .field("speedRight", &Ai::speedRight)
        .field("speed", &Ai::speed)
        .field("time", &Ai::time)
        .field("moveNumber", &Ai::moveNumber)
        .field("direction", &Ai::direction)
        .field("beginMoving", &Ai::beginMoving)
        .field("health", &Ai::health)
        .field("moving", &Ai::moving)
        .field("movingEnabled", &Ai::movingEnabled)
        .field("movementTime", &Ai::movementTime)
        .field("movementEnable", &Ai::movementEnable)
        .field("movementMin", &Ai::movementMin)
        .field("movementMax", &Ai::movementMax)
        .field("pos", &Ai::pos)
        .method("randomIdleTime", &Ai::randomIdleTime);
}

void Ai::update() {
    engine::Random& random = world().random();
    const float dt = float(world().time().deltaTime);

    HP->require<engine::TextMesh>().text = "HP: " + std::to_string(health);
    _rigid = getComponent<engine::RigidBody>();
    engine::RigidBody& body = *_rigid;
    // All three timers also run during a pause, so an axis whose interval ran out meanwhile gets
    // its velocity back on the first moving frame.
    time += dt;
    timeY += dt;
    movementTime += dt;

    engine::GameObject* player = world().find("Player");
    if (!player) throw engine::MissingReference("no object named \"Player\"");
    pos = player->transform().position();
    transform().lookAt(pos);

    if (movementTime > movementEnable && moving) {
        movementEnable = random.range(movementMin, movementMax);
        moving = false;
        // Clearing the timer also keeps the next test from switching straight back in the same
        // frame, provided the drawn interval is not negative.
        movementTime = 0.0f;
    }
    if (movementTime > movementEnable && !moving) {
        moving = true;
        movementEnable = random.range(movementMin, movementMax);
        movementTime = 0.0f;
    }
    if (!moving) {
        // Velocity along z is left alone; x and y are cleared on every paused frame, which also
        // cancels a marker bounce that arrives during the pause.
        body.velocity = glm::vec3(0.0f, 0.0f, body.velocity.z);
        return;
    }

    // The interval is drawn anew on every moving frame inside this window, and the last draw
    // counts: once time has reached 0.5 the value stays until the timer is reset.
    if (0.2f < time && time < 0.5f) moveNumber = random.range(speedLeft, speedRight);
    if (0.2f < timeY && timeY < 0.5f) moveNumberY = random.range(speedUp, speedDown);

    // The exact comparison works because the velocity is assigned from this same field; at other
    // values, such as the 0 left by a pause, direction keeps its last setting.
    if (body.velocity.x == -speed) direction = true;
    if (body.velocity.x == speed) direction = false;
    if (body.velocity.y == -speedY) directionY = true;
    if (body.velocity.y == speedY) directionY = false;

    engine::Log& log = world().log();
    if (time > moveNumber && direction) {
        body.velocity.x = speed;
        log.info("Drim: Going right.");
        time = 0.0f;
    }
    if (timeY > moveNumberY && directionY) {
        body.velocity.y = speedY;
        log.info("Drim: Going up.");
        timeY = 0.0f;
    }
    if (time > moveNumber && !direction) {
        body.velocity.x = -speed;
        log.info("Drim: Going left..");
        time = 0.0f;
    }
    if (timeY > moveNumberY && !directionY) {
        body.velocity.y = -speedY;
        log.info("Drim: Going down.");
        timeY = 0.0f;
    }

    // The opening push overrides whatever the timers chose, and the next line then clears the
    // flag, so it acts on the first frame that is not paused.
    if (beginMoving) body.velocity.x = speed;
    if (body.velocity.x == speed) beginMoving = false;
    if (beginMovingY) body.velocity.y = speedY;
    if (body.velocity.y == speedY) beginMovingY = false;
}

// Restarting the axis timer gives the enemy time to leave the marker before its own interval can
// turn it round again.
void Ai::markerRules(const engine::Collider& other, const char* rightMarkerTag) {
    engine::RigidBody& body = gameObject().require<engine::RigidBody>();
    if (other.compareTag(kLeftMarker)) {
        body.velocity.x = speed;
        time = 0.0f;
    }
    if (other.compareTag(rightMarkerTag)) {
        body.velocity.x = -speed;
        time = 0.0f;
    }
    if (other.compareTag(kUpperMarker)) {
        body.velocity.y = -speedY;
        timeY = 0.0f;
    }
    if (other.compareTag(kLowerMarker)) {
        body.velocity.y = speedY;
        timeY = 0.0f;
    }
}

void Ai::onTriggerEnter(engine::Collider& other) {
    markerRules(other, kRightMarkerEntering);
    if (other.compareTag("Bullet")) {
        health -= world().random().rangeInt(3, 9);
        engine::react(gameObject(), engine::Happening::Hit);
    }
}

void Ai::onTriggerStay(engine::Collider& other) { markerRules(other, kRightMarkerStaying); }

// movementTime keeps running, so the new length counts from the last switch: with 2 s elapsed and
// 1.5 drawn, the next update switches at once.
void Ai::randomIdleTime() { movementEnable = world().random().range(movementMin, movementMax); }

// ---- Shooting ---------------------------------------------------------------------------------

void Shooting::describe(engine::Describer<Shooting>& d) {
    d.field("speed", &Shooting::speed)
        .field("Rigid", &Shooting::Rigid)
        .field("Bullet", &Shooting::Bullet)
        .field("chamber", &Shooting::chamber)
        .field("time", &Shooting::time)
        .field("randomTime", &Shooting::randomTime)
        .field("activateTime", &Shooting::activateTime)
        .field("difficultyMin", &Shooting::difficultyMin)
        .field("difficultyMax", &Shooting::difficultyMax)
        .method("spawnBullet", &Shooting::spawnBullet)
        .method("timeRandomizer", &Shooting::timeRandomizer);
}

void Shooting::update() {
    Rigid = &Bullet->require<engine::RigidBody>();
    time += float(world().time().deltaTime);
    // With randomTime at its default of 0, the first shot comes on the first frame with a positive
    // delta; later waits are drawn between difficultyMin and difficultyMax.
    if (time > randomTime) {
        spawnBullet();
        randomTime = world().random().range(difficultyMin, difficultyMax);
        time = 0.0f;
    }
}

void Shooting::spawnBullet() {
    engine::Transform& muzzle = chamber->transform();
    // The laser is created with the identity rotation; only the force below takes its direction
    // from the muzzle.
    engine::GameObject& laser =
        world().instantiate(*Bullet, muzzle.position(), glm::quat(1, 0, 0, 0));
    engine::RigidBody& body = laser.require<engine::RigidBody>();
    Rigid = &body;
    body.isKinematic = false;
    body.useGravity = false;
    body.addForce(float(speed) * muzzle.forward());
    laser.setName("Laser");
    laser.addComponent<destroyOb>();
    engine::react(gameObject(), engine::Happening::Fired);
}

void Shooting::timeRandomizer() {
    randomTime = world().random().range(difficultyMin, difficultyMax);
}

}  // namespace game
