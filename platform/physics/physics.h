#pragma once
/// @file Rigid bodies, colliders, trigger contacts and ray casts, on Bullet.
///
/// The side-view game needs only a little of a physics engine: bodies that fall,
/// stand on floors and fly when pushed, trigger volumes that report when they
/// start touching, keep touching and stop touching, and rays from the camera.
/// Bullet does the rigid bodies and the collision detection; this layer adds the
/// trigger events and keeps Bullet in step with the scene objects.
///
/// Between fixed steps the scene is the truth: object transforms, a body's
/// `velocity` and its switches are plain fields that behaviours read and write.
/// Each fixed step copies them into Bullet, steps once, copies poses and
/// velocities back, then dispatches the trigger contacts of that step.
///
/// Only live components take part: templates and inactive objects are never in
/// the physics world. Sizes are in world units; object scale does not apply.

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "platform/core/object.h"

class btCollisionShape;

namespace engine {

class RigidBody;

namespace detail {
struct ColliderProxy;
struct BodyProxy;
}  // namespace detail

/// One bit per object layer (0 to 31).
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
constexpr LayerMask layerBit(int layer) {
    return layer >= 0 && layer < 32 ? LayerMask(1u) << layer : 0u;
}

/// @brief A body moved by the physics world, or by its transform when kinematic.
/// The colliders on its object and on its children move with it.
class RigidBody : public Component {
    VARNHOLT_COMPONENT(RigidBody, Component)
    float mass = 1.0f;
    bool isKinematic = false;  ///< moved by its transform; pushes others, is not pushed
    bool useGravity = true;
    /// Side view: contacts never turn a body, and it stays in its depth plane.
    bool freezeRotation = true;
    bool freezePositionZ = true;
    float friction = 0.5f;
    /// Read and written whole; the next fixed step starts from it.
    glm::vec3 velocity{0.0f};

    /// A push spread over the next fixed step: its velocity changes by F·Δt/m.
    void addForce(glm::vec3 force) { pendingForce_ += force; }

    static void describe(Describer<RigidBody>& d) {
        d.field("mass", &RigidBody::mass)
            .field("isKinematic", &RigidBody::isKinematic)
            .field("useGravity", &RigidBody::useGravity)
            .field("velocity", &RigidBody::velocity);
    }

    RigidBody() = default;
    /// Copies carry the settings, never the Bullet body of the original.
    RigidBody(const RigidBody& other);
    ~RigidBody() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    glm::vec3 pendingForce_{0.0f};
    detail::BodyProxy* proxy_ = nullptr;
};

/// @brief A collision volume on its object's layer. A trigger reports contacts
/// to the behaviours of its object (and of the other object) and lets things
/// pass; a solid collider stops bodies.
///
/// Contacts between two colliders are reported when at least one of them is a
/// trigger and at least one of them belongs to a rigid body: enter after the
/// first fixed step in which they overlap, stay after every following step in
/// which they still overlap, leave after the step in which they part.
class Collider : public Component {
    VARNHOLT_ABSTRACT_COMPONENT(Collider, Component)
    bool isTrigger = false;
    glm::vec3 center{0.0f};  ///< offset from the object's origin, in its own axes

    const std::string& tag() const { return gameObject().tag; }
    bool compareTag(std::string_view t) const { return gameObject().tag == t; }

    Collider() = default;
    Collider(const Collider& other);
    ~Collider() override;
    void onEnable() override;
    void onDisable() override;

    /// The Bullet shape of this collider (made by the physics world).
    virtual btCollisionShape* makeShape() const = 0;

private:
    friend class PhysicsWorld;
    detail::ColliderProxy* proxy_ = nullptr;
};

class BoxCollider : public Collider {
    VARNHOLT_COMPONENT(BoxCollider, Collider)
    glm::vec3 size{1.0f};
    static void describe(Describer<BoxCollider>& d) {
        d.field("isTrigger", &BoxCollider::isTrigger).field("size", &BoxCollider::size);
    }
    btCollisionShape* makeShape() const override;
};

class SphereCollider : public Collider {
    VARNHOLT_COMPONENT(SphereCollider, Collider)
    float radius = 0.5f;
    static void describe(Describer<SphereCollider>& d) {
        d.field("isTrigger", &SphereCollider::isTrigger).field("radius", &SphereCollider::radius);
    }
    btCollisionShape* makeShape() const override;
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

struct RaycastHit {
    Collider* collider = nullptr;  ///< valid until the end of the frame
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

/// @brief Queries and settings of one world's physics (`World::physics()`). The
/// Bullet world behind them is made when a body or collider first goes live, or
/// a setting is made; until then the queries answer for an empty world.
class Physics {
public:
    explicit Physics(World& world) : world_(world) {}

    /// The first collider on a layer in `layers` that the ray meets within
    /// `maxDistance`. Triggers are hit too, as solid colliders are. Positions are
    /// those of the last fixed step (plus colliders added since).
    bool raycast(const Ray& ray, float maxDistance, LayerMask layers, RaycastHit& hit) const;

    glm::vec3 gravity() const;
    void setGravity(glm::vec3 gravity);
    /// Colliders on layers `a` and `b` never meet: no contact is made or reported
    /// between them (rays are not affected). Every pair of layers meets until told
    /// otherwise; the setting lasts as long as the engine world and applies to
    /// pairs that begin to overlap after it (set it when the scene is built).
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool layersCollide(int a, int b) const;
    /// Bodies and colliders in the physics world now (for tests and diagnostics).
    std::size_t bodyCount() const;
    std::size_t colliderCount() const;

private:
    World& world_;
};

}  // namespace engine
