#pragma once
/// The flying enemies. `Ai` drifts left and right and up and down, each axis
/// reversing after its own random interval, bounces off the boundary markers,
/// pauses now and then, faces player one, and loses health to each shot that
/// enters it, showing it on a floating label; it never dies by itself.

#include <glm/vec3.hpp>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

class Ai : public engine::Behaviour {
    VARNHOLT_COMPONENT(Ai, engine::Behaviour)
    engine::Weak<engine::RigidBody> _rigid;
    engine::Weak<engine::GameObject> HP;  ///< carries the "HP: n" label
    float speedDown = 0.0f;               ///< upper bound of the vertical interval, seconds
    float speedUp = 0.0f;                 ///< lower bound of the vertical interval
    float speedY = 0.0f;
    float timeY = 0.0f;
    float moveNumberY = 0.0f;
    bool directionY = false;
    bool beginMovingY = false;
    float speedLeft = 0.0f;   ///< lower bound of the horizontal interval
    float speedRight = 0.0f;  ///< upper bound of the horizontal interval
    float speed = 0.0f;
    float time = 0.0f;
    float moveNumber = 0.0f;
    bool direction = false;
    bool beginMoving = false;
    int health = 0;
    bool moving = false;
    bool movingEnabled = false;
    float movementTime = 0.0f;
    float movementEnable = 0.0f;
    float movementMin = 0.0f;
    float movementMax = 0.0f;
    glm::vec3 pos{0.0f};

    /// The tags of the boundary markers, as the contact rules compare them. The
    /// right-hand marker is compared in two spellings: entering with a lower-case
    /// r, staying with a capital one.
    static constexpr const char* kLeftMarker = "Move PointLeft";
    static constexpr const char* kRightMarkerEntering = "Move Pointright";
    static constexpr const char* kRightMarkerStaying = "Move PointRight";
    static constexpr const char* kUpperMarker = "Move PointUp";
    static constexpr const char* kLowerMarker = "Move PointDown";

    static void describe(engine::Describer<Ai>& d);

    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void randomIdleTime();

private:
    void markerRules(const engine::Collider& other, const char* rightMarkerTag);
};

/// Keeps its object upright in the side view, and where it was put beside its
/// parent, whatever its parent turns to: the wandering enemy turns to face
/// player one, its skin and label stay level, the label right above it.
class Upright : public engine::Behaviour {
    VARNHOLT_COMPONENT(Upright, engine::Behaviour)
    void start() override { offset_ = transform().localPosition; }
    void lateUpdate() override {
        transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (const engine::GameObject* parent = gameObject().parent())
            transform().setPosition(parent->transform().position() + offset_);
    }

private:
    glm::vec3 offset_{0.0f};
};

class Shooting : public engine::Behaviour {
    VARNHOLT_COMPONENT(Shooting, engine::Behaviour)
    int speed = 300;  ///< force given to each laser
    engine::Weak<engine::RigidBody> Rigid;
    engine::Weak<engine::GameObject> Bullet;   ///< the laser template
    engine::Weak<engine::GameObject> chamber;  ///< the muzzle
    float time = 0.0f;
    float randomTime = 0.0f;
    bool activateTime = false;
    float difficultyMin = 1.0f;
    float difficultyMax = 3.0f;

    static void describe(engine::Describer<Shooting>& d);

    void update() override;
    void spawnBullet();
    void timeRandomizer();
};

}  // namespace game
