#include "platform/physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/core/world.h"

namespace engine {

namespace {

btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

btTransform poseOf(const GameObject& o) {
    const Transform& t = o.transform();
    return btTransform(toBt(t.rotation()), toBt(t.position()));
}

btTransform offsetBy(glm::vec3 center) {
    return btTransform(btQuaternion::getIdentity(), toBt(center));
}

// Tells the two kinds of Bullet object apart through their user index.
enum ProxyKind : int { kColliderObject = 1, kBodyObject = 2 };

// Broadphase groups. Static things never pair with static things, so two static
// colliders cost nothing; a body's triggers are kinematic objects so that they
// pair with static colliders as the body does.
constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kMaskAll = btBroadphaseProxy::AllFilter;
constexpr int kMaskNotStatic = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;

/// Bodies here have no damping and no continuous collision, so the predicted
/// poses that Bullet works out before collision detection would never be read
/// (they would only widen each body's box to where it is about to go).
class SideViewDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void predictUnconstraintMotion(btScalar) override {}
};

float effectiveMass(const RigidBody& body) { return body.mass > 0.0f ? body.mass : 1.0f; }

}  // namespace

namespace detail {

struct BodyProxy;

struct ColliderProxy {
    Collider* collider = nullptr;
    std::shared_ptr<btCollisionShape> shape;
    /// Its own Bullet object when static or a trigger; null when it is part of
    /// its body's shape.
    std::unique_ptr<btCollisionObject> object;
    BodyProxy* body = nullptr;
    btTransform local = btTransform::getIdentity();  ///< pose in its body's frame
    glm::vec3 lastPosition{0.0f};                    ///< what Bullet last got (static colliders)
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool pending = true;  ///< waits for the next flush to join the Bullet world
};

struct BodyProxy {
    RigidBody* body = nullptr;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::shared_ptr<btCollisionShape>> shapesInUse;
    std::vector<ColliderProxy*> solids;
    std::vector<ColliderProxy*> triggers;
    glm::vec3 lastPosition{0.0f};
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool dirty = true;
    bool isNew = true;
    // The settings Bullet was built with; a change rebuilds the body.
    float mass = 0.0f;
    bool kinematic = false;
    bool gravity = true;
    bool freezeRotation = true;
    bool freezeZ = true;
    float friction = 0.5f;
};

}  // namespace detail

using detail::BodyProxy;
using detail::ColliderProxy;

/// @brief The Bullet world of the current engine world, made when the first body
/// or collider goes live; the engine world owns it and steps it in phase 3.
class PhysicsWorld : public PhysicsStep {
public:
    /// The Bullet world of `world`, or null until one is made.
    static PhysicsWorld* of(World& world) {
        return dynamic_cast<PhysicsWorld*>(world.physicsStep());
    }
    /// The Bullet world of `world`, made when first asked for.
    static PhysicsWorld& obtain(World& world);

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    /// Once the last body and collider left: Bullet's numbering begins again.
    void startAfreshWhenEmpty();

    void fixedStep(double dt) override;
    /// Whether one more Bullet object fits the broadphase; logs when it does not.
    bool roomForOneMore(const Component& c);
    /// Brings newly added and changed bodies and colliders into Bullet.
    void flush();
    bool raycast(const Ray& ray, float maxDistance, LayerMask layers, RaycastHit& hit);

    glm::vec3 gravity() const { return gravity_; }
    void setGravity(glm::vec3 g);
    void ignoreLayerCollision(int a, int b, bool ignore);
    bool layersCollide(int a, int b) const {
        return a < 0 || b < 0 || a >= 32 || b >= 32 || (layerMasks_[std::size_t(a)] & layerBit(b));
    }
    std::size_t bodyCount() const { return bodies_.size(); }
    std::size_t colliderCount() const { return colliderCount_; }

private:
    struct PairKey {
        std::uint64_t a, b;
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash {
        std::size_t operator()(const PairKey& k) const {
            return std::hash<std::uint64_t>{}(k.a * 0x9e3779b97f4a7c15ull ^ k.b);
        }
    };
    struct Pair {
        PairKey key;
        Weak<Collider> a, b;
    };

    void rebuildBody(BodyProxy& b);
    void takeOutOfBullet(BodyProxy& b);
    void attachCollider(ColliderProxy& c);
    void detachCollider(ColliderProxy& c);
    void placeTriggers(BodyProxy& b, const btTransform& bodyPose);
    BodyProxy* nearestBody(const GameObject& o) const;
    void syncIn();
    void syncOut(double dt);
    void collectContacts(std::vector<Pair>& now, std::unordered_set<PairKey, PairHash>& seen);
    void dispatchContacts();
    void deliver(ContactPhase phase, const Pair& pair);
    void forgetPairsOf(const Collider& c);

    World& world_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    // Sweep and prune: the playfield is small and most things move a little each
    // step, which is what it is best at (it also keeps a tree for ray casts).
    static constexpr unsigned kMaxObjects = 32768;
    bt32BitAxisSweep3 broadphase_{btVector3(-5000, -5000, -5000), btVector3(5000, 5000, 5000),
                                  kMaxObjects};
    btSequentialImpulseConstraintSolver solver_;
    SideViewDynamicsWorld dynamics_{&dispatcher_, &broadphase_, &solver_, &config_};
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};

    std::vector<BodyProxy*> bodies_;
    std::vector<ColliderProxy*> statics_;  ///< colliders with their own object and no body
    std::vector<ColliderProxy*> pendingColliders_;
    std::vector<BodyProxy*> pendingBodies_;
    std::size_t colliderCount_ = 0;
    std::vector<Collider*> registered_;  ///< to reset every proxy when the world goes

    /// Which layers each layer meets; checked by Bullet's pair cache, so pairs of
    /// layers that never meet cost nothing past the broadphase.
    std::array<LayerMask, 32> layerMasks_;
    struct LayerFilter : btOverlapFilterCallback {
        const PhysicsWorld* physics = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } layerFilter_;

    std::vector<Pair> pairs_;  ///< overlapping after the last step, in discovery order
    std::unordered_set<PairKey, PairHash> pairSet_;
};

PhysicsWorld& PhysicsWorld::obtain(World& world) {
    if (PhysicsWorld* physics = of(world)) return *physics;
    return static_cast<PhysicsWorld&>(world.installPhysics(std::make_unique<PhysicsWorld>(world)));
}

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    layerMasks_.fill(kAllLayers);
    layerFilter_.physics = this;
    dynamics_.getPairCache()->setOverlapFilterCallback(&layerFilter_);
    dynamics_.setGravity(toBt(gravity_));
    // Static colliders only move when the game moves them; their boxes are then
    // updated one by one instead of all of them on every step.
    dynamics_.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : registered_) {
        ColliderProxy* p = c->proxy_;
        if (p->object && !p->pending) dynamics_.removeCollisionObject(p->object.get());
        c->proxy_ = nullptr;
        delete p;
    }
    for (BodyProxy* b : pendingBodies_)
        if (b->isNew) bodies_.push_back(b);
    for (BodyProxy* b : bodies_) {
        takeOutOfBullet(*b);
        b->body->proxy_ = nullptr;
        delete b;
    }
}

void PhysicsWorld::setGravity(glm::vec3 g) {
    gravity_ = g;
    for (BodyProxy* b : bodies_)
        if (b->rb && b->gravity && !b->kinematic) b->rb->setGravity(toBt(gravity_));
}

// ---- registration ------------------------------------------------------------------

bool PhysicsWorld::roomForOneMore(const Component& c) {
    if (registered_.size() + bodies_.size() + pendingBodies_.size() + 1 < kMaxObjects) return true;
    world_.log().guardFailure(
        c.type().name + ".onEnable",
        "the physics world is full; \"" + c.gameObject().name() + "\" stays out of it");
    return false;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (!roomForOneMore(c)) return;
    auto* p = new ColliderProxy;
    p->collider = &c;
    c.proxy_ = p;
    registered_.push_back(&c);
    pendingColliders_.push_back(p);
    ++colliderCount_;
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    detachCollider(*p);
    std::erase(pendingColliders_, p);
    std::erase(registered_, &c);
    forgetPairsOf(c);
    c.proxy_ = nullptr;
    --colliderCount_;
    delete p;
    startAfreshWhenEmpty();
}

void PhysicsWorld::addBody(RigidBody& b) {
    if (!roomForOneMore(b)) return;
    auto* p = new BodyProxy;
    p->body = &b;
    b.proxy_ = p;
    pendingBodies_.push_back(p);
}

void PhysicsWorld::removeBody(RigidBody& b) {
    BodyProxy* p = b.proxy_;
    if (!p) return;
    takeOutOfBullet(*p);
    // Its colliders stay in the world as static ones (or join a body further up).
    for (ColliderProxy* c : p->solids) {
        c->body = nullptr;
        c->pending = true;
        pendingColliders_.push_back(c);
    }
    for (ColliderProxy* c : p->triggers) {
        if (c->object && !c->pending) dynamics_.removeCollisionObject(c->object.get());
        c->object.reset();
        c->body = nullptr;
        c->pending = true;
        pendingColliders_.push_back(c);
    }
    std::erase(bodies_, p);
    std::erase(pendingBodies_, p);
    b.proxy_ = nullptr;
    delete p;
    startAfreshWhenEmpty();
}

void PhysicsWorld::startAfreshWhenEmpty() {
    if (!registered_.empty() || !bodies_.empty() || !pendingBodies_.empty()) return;
    // Bullet numbers its objects from a free list that remembers what came and
    // went, and orders each pair's two sides by those numbers. With nothing left
    // (the scene is gone) it starts over, so a scene built again meets its
    // contacts as it did the first time, as a replay needs.
    broadphase_.resetPool(&dispatcher_);
    solver_.reset();
}

BodyProxy* PhysicsWorld::nearestBody(const GameObject& o) const {
    for (const GameObject* x = &o; x; x = x->parent())
        for (const auto& comp : x->components())
            if (comp->type().isA(RigidBody::staticType()))
                if (auto* proxy = static_cast<RigidBody*>(comp.get())->proxy_) return proxy;
    return nullptr;
}

void PhysicsWorld::detachCollider(ColliderProxy& c) {
    if (c.object && !c.pending) dynamics_.removeCollisionObject(c.object.get());
    c.object.reset();
    if (BodyProxy* b = c.body) {
        if (c.collider->isTrigger) {
            std::erase(b->triggers, &c);
        } else {
            std::erase(b->solids, &c);
            // Bullet must let go of the shape before the collider deletes it.
            takeOutOfBullet(*b);
            b->dirty = true;
            if (std::find(pendingBodies_.begin(), pendingBodies_.end(), b) == pendingBodies_.end())
                pendingBodies_.push_back(b);
        }
        c.body = nullptr;
    } else {
        std::erase(statics_, &c);
    }
    c.pending = true;
}

void PhysicsWorld::attachCollider(ColliderProxy& c) {
    c.pending = false;
    // Made here rather than on enabling, so that fields set right after adding
    // the component count.
    c.shape.reset(c.collider->makeShape());
    GameObject& o = c.collider->gameObject();
    BodyProxy* b = nearestBody(o);
    c.body = b;
    btTransform pose = poseOf(o) * offsetBy(c.collider->center);
    if (b) {
        c.local = poseOf(b->body->gameObject()).inverse() * pose;
        if (!c.collider->isTrigger) {
            b->solids.push_back(&c);
            b->dirty = true;
            return;
        }
        b->triggers.push_back(&c);
    }
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setWorldTransform(pose);
    c.object->setUserPointer(&c);
    c.object->setUserIndex(kColliderObject);
    c.lastPosition = o.transform().position();
    c.lastRotation = o.transform().rotation();
    int flags = c.object->getCollisionFlags();
    if (c.collider->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b) {
        // Moves with its body: kinematic, so that it pairs with static colliders.
        c.object->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        c.object->setActivationState(DISABLE_DEACTIVATION);
        dynamics_.addCollisionObject(c.object.get(), kGroupKinematic, kMaskAll);
    } else {
        c.object->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        dynamics_.addCollisionObject(c.object.get(), kGroupStatic, kMaskNotStatic);
        statics_.push_back(&c);
    }
}

void PhysicsWorld::takeOutOfBullet(BodyProxy& b) {
    if (b.rb && b.rb->isInWorld()) dynamics_.removeRigidBody(b.rb.get());
    b.rb.reset();
    b.compound.reset();
    b.shapesInUse.clear();
}

void PhysicsWorld::rebuildBody(BodyProxy& b) {
    takeOutOfBullet(b);
    RigidBody& body = *b.body;
    GameObject& o = body.gameObject();
    btTransform pose = poseOf(o);
    b.kinematic = body.isKinematic;
    b.mass = effectiveMass(body);
    b.gravity = body.useGravity;
    b.freezeRotation = body.freezeRotation;
    b.freezeZ = body.freezePositionZ;
    b.friction = body.friction;
    b.lastPosition = o.transform().position();
    b.lastRotation = o.transform().rotation();
    b.dirty = false;
    placeTriggers(b, pose);
    // A body with triggers only (a bullet, a falling pickup) meets nothing solid,
    // so it moves without a Bullet body: only its triggers are in Bullet's world.
    if (b.solids.empty()) return;

    btCollisionShape* shape = nullptr;
    if (b.solids.size() == 1 && &b.solids[0]->collider->gameObject() == &o &&
        b.solids[0]->collider->center == glm::vec3(0.0f)) {
        shape = b.solids[0]->shape.get();
        b.shapesInUse.push_back(b.solids[0]->shape);
    } else {
        b.compound = std::make_unique<btCompoundShape>(false, int(b.solids.size()));
        for (ColliderProxy* c : b.solids) {
            b.compound->addChildShape(c->local, c->shape.get());
            b.shapesInUse.push_back(c->shape);
        }
        shape = b.compound.get();
    }

    btScalar mass = b.kinematic ? 0.0f : b.mass;
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic && !b.freezeRotation) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    info.m_friction = b.friction;
    b.rb = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *b.rb;
    rb.setUserPointer(&b);
    rb.setUserIndex(kBodyObject);
    rb.setActivationState(DISABLE_DEACTIVATION);
    // Gyroscopic terms cost time and mean nothing for bodies that never turn.
    int bodyFlags = (rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (b.freezeRotation) bodyFlags &= ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    rb.setFlags(bodyFlags);
    int flags = rb.getCollisionFlags();
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    if (!b.kinematic) {
        rb.setLinearFactor(btVector3(1, 1, b.freezeZ ? 0 : 1));
        rb.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
    }
    int group = b.kinematic ? kGroupKinematic : kGroupDynamic;
    dynamics_.addRigidBody(&rb, group, kMaskAll);
    rb.setGravity(b.gravity && !b.kinematic ? toBt(gravity_) : btVector3(0, 0, 0));
}

void PhysicsWorld::placeTriggers(BodyProxy& b, const btTransform& bodyPose) {
    for (ColliderProxy* c : b.triggers)
        if (c->object) c->object->setWorldTransform(bodyPose * c->local);
}

void PhysicsWorld::flush() {
    if (pendingBodies_.empty() && pendingColliders_.empty()) return;
    auto bodies = std::move(pendingBodies_);
    pendingBodies_.clear();
    for (BodyProxy* b : bodies) {
        if (!b->isNew) continue;
        b->isNew = false;
        bodies_.push_back(b);
        // Colliders below a new body move with it from now on.
        auto visit = [&](auto& self, GameObject& o) -> void {
            for (const auto& comp : o.components())
                if (comp->type().isA(Collider::staticType()))
                    if (ColliderProxy* c = static_cast<Collider*>(comp.get())->proxy_;
                        c && !c->pending && nearestBody(o) == b && c->body != b) {
                        detachCollider(*c);
                        pendingColliders_.push_back(c);
                    }
            for (GameObject* child : o.children()) self(self, *child);
        };
        visit(visit, b->body->gameObject());
    }
    auto colliders = std::move(pendingColliders_);
    pendingColliders_.clear();
    for (ColliderProxy* c : colliders)
        if (c->pending) attachCollider(*c);
    for (BodyProxy* b : bodies_)
        if (b->dirty) rebuildBody(*b);
}

// ---- the step -----------------------------------------------------------------------

void PhysicsWorld::syncIn() {
    for (BodyProxy* b : bodies_) {
        RigidBody& body = *b->body;
        if (body.isKinematic != b->kinematic || effectiveMass(body) != b->mass ||
            body.freezeRotation != b->freezeRotation || body.freezePositionZ != b->freezeZ ||
            body.friction != b->friction)
            rebuildBody(*b);
        const Transform& t = body.transform();
        glm::vec3 position = t.position();
        glm::quat rotation = t.rotation();
        const bool moved = position != b->lastPosition || rotation != b->lastRotation;
        if (moved) {
            b->lastPosition = position;
            b->lastRotation = rotation;
        }
        if (body.useGravity != b->gravity) {
            b->gravity = body.useGravity;
            if (b->rb)
                b->rb->setGravity(b->gravity && !b->kinematic ? toBt(gravity_)
                                                              : btVector3(0, 0, 0));
        }
        if (!b->rb) {
            if (moved) placeTriggers(*b, btTransform(toBt(rotation), toBt(position)));
            continue;
        }
        btRigidBody& rb = *b->rb;
        if (moved) {
            // Moved by the game: a kinematic body sweeps there, a dynamic one jumps.
            btTransform pose(toBt(rotation), toBt(position));
            rb.setWorldTransform(pose);
            if (!b->kinematic) rb.setInterpolationWorldTransform(pose);
            placeTriggers(*b, pose);
        }
        if (b->kinematic) continue;
        glm::vec3 v = body.velocity;
        if (b->freezeZ) v.z = 0.0f;
        rb.setLinearVelocity(toBt(v));
        if (body.pendingForce_ != glm::vec3(0.0f)) rb.applyCentralForce(toBt(body.pendingForce_));
    }
    for (ColliderProxy* c : statics_) {
        const Transform& t = c->collider->transform();
        glm::vec3 position = t.position();
        glm::quat rotation = t.rotation();
        if (position == c->lastPosition && rotation == c->lastRotation) continue;
        c->object->setWorldTransform(btTransform(toBt(rotation), toBt(position)) *
                                     offsetBy(c->collider->center));
        dynamics_.updateSingleAabb(c->object.get());
        c->lastPosition = position;
        c->lastRotation = rotation;
    }
}

void PhysicsWorld::syncOut(double dt) {
    for (BodyProxy* b : bodies_) {
        RigidBody& body = *b->body;
        Transform& t = body.transform();
        if (!b->rb) {
            if (!b->kinematic) {
                // The same semi-implicit step as Bullet's: velocity first, then position.
                glm::vec3 a =
                    body.pendingForce_ / b->mass + (b->gravity ? gravity_ : glm::vec3(0.0f));
                glm::vec3 v = body.velocity + a * float(dt);
                if (b->freezeZ) v.z = 0.0f;
                body.velocity = v;
                t.setPosition(t.position() + v * float(dt));
                b->lastPosition = t.position();
                b->lastRotation = t.rotation();
            }
            body.pendingForce_ = glm::vec3(0.0f);
            placeTriggers(*b, btTransform(toBt(t.rotation()), toBt(t.position())));
            continue;
        }
        btRigidBody& rb = *b->rb;
        body.pendingForce_ = glm::vec3(0.0f);
        const btTransform& pose = rb.getWorldTransform();
        if (!b->kinematic) {
            t.setPosition(toGlm(pose.getOrigin()));
            if (!b->freezeRotation) t.setRotation(toGlm(pose.getRotation()));
            b->lastPosition = t.position();
            b->lastRotation = t.rotation();
            glm::vec3 v = toGlm(rb.getLinearVelocity());
            if (b->freezeZ) v.z = 0.0f;
            body.velocity = v;
        }
        placeTriggers(*b, pose);
    }
}

void PhysicsWorld::fixedStep(double dt) {
    flush();
    syncIn();
    dynamics_.stepSimulation(btScalar(dt), 0, btScalar(dt));
    syncOut(dt);
    dispatchContacts();
}

/// The layer of a Bullet object's engine object (a body's own object for a body).
static int layerOf(const btCollisionObject* object) {
    if (!object || !object->getUserPointer()) return -1;
    if (object->getUserIndex() == kColliderObject)
        return static_cast<ColliderProxy*>(object->getUserPointer())->collider->gameObject().layer;
    return static_cast<BodyProxy*>(object->getUserPointer())->body->gameObject().layer;
}

bool PhysicsWorld::LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                        btBroadphaseProxy* p1) const {
    // Bullet's own group and mask test first, as its default filter does.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    return physics->layersCollide(
        layerOf(static_cast<const btCollisionObject*>(p0->m_clientObject)),
        layerOf(static_cast<const btCollisionObject*>(p1->m_clientObject)));
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= 32 || b >= 32) return;
    auto set = [&](int x, int y) {
        if (ignore)
            layerMasks_[std::size_t(x)] &= ~layerBit(y);
        else
            layerMasks_[std::size_t(x)] |= layerBit(y);
    };
    set(a, b);
    set(b, a);
}

static Collider* colliderAt(const btCollisionObject* object, int childIndex) {
    if (object->getUserIndex() == kColliderObject)
        return static_cast<ColliderProxy*>(object->getUserPointer())->collider;
    auto* b = static_cast<BodyProxy*>(object->getUserPointer());
    if (b->solids.empty()) return nullptr;
    if (!b->compound) return b->solids[0]->collider;
    if (childIndex < 0 || std::size_t(childIndex) >= b->solids.size()) return nullptr;
    return b->solids[std::size_t(childIndex)]->collider;
}

void PhysicsWorld::collectContacts(std::vector<Pair>& now,
                                   std::unordered_set<PairKey, PairHash>& seen) {
    const int manifolds = dispatcher_.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Only a pair with a trigger reports; solid contacts are Bullet's alone.
        bool trigger0 = o0->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        bool trigger1 = o1->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (!trigger0 && !trigger1) continue;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > 0.0f) continue;  // near, not touching
            Collider* a = colliderAt(o0, pt.m_index0);
            Collider* b = colliderAt(o1, pt.m_index1);
            if (!a || !b || (!a->isTrigger && !b->isTrigger)) continue;
            BodyProxy* ba = a->proxy_->body;
            BodyProxy* bb = b->proxy_->body;
            if ((!ba && !bb) || ba == bb) continue;  // needs a body; a body never touches itself
            std::uint64_t ka = a->handle().key(), kb = b->handle().key();
            PairKey key = ka < kb ? PairKey{ka, kb} : PairKey{kb, ka};
            if (!seen.insert(key).second) continue;
            now.push_back({key, a, b});
        }
    }
}

void PhysicsWorld::dispatchContacts() {
    std::vector<Pair> now;
    std::unordered_set<PairKey, PairHash> nowSet;
    collectContacts(now, nowSet);
    std::vector<Pair> before = std::move(pairs_);
    std::unordered_set<PairKey, PairHash> beforeSet = std::move(pairSet_);
    pairs_ = now;
    pairSet_ = nowSet;
    // Handlers may take colliders out of the world (which drops their pairs from
    // pairs_); delivery works on the lists made here and checks each pair again.
    for (const Pair& p : now)
        deliver(beforeSet.contains(p.key) ? ContactPhase::Stay : ContactPhase::Enter, p);
    for (const Pair& p : before)
        if (!nowSet.contains(p.key)) deliver(ContactPhase::Leave, p);
}

void PhysicsWorld::deliver(ContactPhase phase, const Pair& pair) {
    auto sendTo = [&](const Weak<Collider>& selfRef, const Weak<Collider>& otherRef) {
        // A collider taken out of the world by an earlier handler of this step
        // reports nothing more.
        auto inWorld = [](Collider* c) { return c && c->proxy_; };
        Collider* self = selfRef.get();
        Collider* other = otherRef.get();
        if (!inWorld(self) || !inWorld(other)) return;
        GameObject& own = self->gameObject();
        GameObject* bodyObject =
            self->proxy_->body ? &self->proxy_->body->body->gameObject() : nullptr;
        world_.dispatchTrigger(phase, own, *other);
        // The body's object hears about its child colliders' contacts too.
        if (bodyObject && bodyObject != &own && inWorld(selfRef.get()) && inWorld(otherRef.get()))
            world_.dispatchTrigger(phase, *bodyObject, *other);
    };
    sendTo(pair.a, pair.b);
    sendTo(pair.b, pair.a);
}

void PhysicsWorld::forgetPairsOf(const Collider& c) {
    std::uint64_t k = c.handle().key();
    std::erase_if(pairs_, [&](const Pair& p) {
        if (p.key.a != k && p.key.b != k) return false;
        pairSet_.erase(p.key);
        return true;
    });
}

// ---- queries -----------------------------------------------------------------------

namespace {
struct LayerRayCallback : btCollisionWorld::ClosestRayResultCallback {
    LayerMask layers;
    Collider* hitCollider = nullptr;

    LayerRayCallback(const btVector3& from, const btVector3& to, LayerMask mask)
        : ClosestRayResultCallback(from, to), layers(mask) {}

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = colliderAt(r.m_collisionObject, child);
        if (!c || !(layers & layerBit(c->gameObject().layer))) return m_closestHitFraction;
        hitCollider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

bool PhysicsWorld::raycast(const Ray& ray, float maxDistance, LayerMask layers, RaycastHit& hit) {
    flush();
    glm::vec3 dir = ray.direction;
    if (glm::length(dir) < 1e-6f || !(maxDistance > 0.0f)) return false;
    dir = glm::normalize(dir);
    btVector3 from = toBt(ray.origin);
    btVector3 to = toBt(ray.origin + dir * maxDistance);
    LayerRayCallback cb(from, to, layers);
    dynamics_.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hitCollider) return false;
    hit.collider = cb.hitCollider;
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = toGlm(cb.m_hitNormalWorld);
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return true;
}

// ---- components --------------------------------------------------------------------

RigidBody::RigidBody(const RigidBody& other)
    : Component(other),
      mass(other.mass),
      isKinematic(other.isKinematic),
      useGravity(other.useGravity),
      freezeRotation(other.freezeRotation),
      freezePositionZ(other.freezePositionZ),
      friction(other.friction),
      velocity(other.velocity) {}

RigidBody::~RigidBody() {
    if (proxy_)
        if (PhysicsWorld* p = PhysicsWorld::of(world())) p->removeBody(*this);
}

void RigidBody::onEnable() { PhysicsWorld::obtain(world()).addBody(*this); }

void RigidBody::onDisable() {
    if (PhysicsWorld* p = PhysicsWorld::of(world())) p->removeBody(*this);
}

Collider::Collider(const Collider& other)
    : Component(other), isTrigger(other.isTrigger), center(other.center) {}

Collider::~Collider() {
    if (proxy_)
        if (PhysicsWorld* p = PhysicsWorld::of(world())) p->removeCollider(*this);
}

void Collider::onEnable() { PhysicsWorld::obtain(world()).addCollider(*this); }

void Collider::onDisable() {
    if (PhysicsWorld* p = PhysicsWorld::of(world())) p->removeCollider(*this);
}

btCollisionShape* BoxCollider::makeShape() const {
    return new btBoxShape(toBt(glm::max(size, glm::vec3(1e-4f)) * 0.5f));
}

btCollisionShape* SphereCollider::makeShape() const {
    return new btSphereShape(std::max(radius, 1e-4f));
}

Physics World::physics() { return Physics(*this); }

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    PhysicsWorld::obtain(world_).ignoreLayerCollision(a, b, ignore);
}

bool Physics::layersCollide(int a, int b) const {
    PhysicsWorld* p = PhysicsWorld::of(world_);
    return !p || p->layersCollide(a, b);
}

bool Physics::raycast(const Ray& ray, float maxDistance, LayerMask layers, RaycastHit& hit) const {
    PhysicsWorld* p = PhysicsWorld::of(world_);
    return p && p->raycast(ray, maxDistance, layers, hit);
}

glm::vec3 Physics::gravity() const { return PhysicsWorld::obtain(world_).gravity(); }
void Physics::setGravity(glm::vec3 g) { PhysicsWorld::obtain(world_).setGravity(g); }
std::size_t Physics::bodyCount() const {
    PhysicsWorld* p = PhysicsWorld::of(world_);
    return p ? p->bodyCount() : 0;
}
std::size_t Physics::colliderCount() const {
    PhysicsWorld* p = PhysicsWorld::of(world_);
    return p ? p->colliderCount() : 0;
}

}  // namespace engine
