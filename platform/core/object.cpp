/*
 * Computes world poses, maintains the parent-child tree and attaches components. Only local values
 * are stored: world positions and rotations are worked out by recursing through the parents on
 * each call, and the world setters convert back into the parent's space. Changes to name,
 * activity, parent or components update the object first and then notify the World, which
 * therefore sees the new state.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/deterministic_math.h"
#include "platform/core/world.h"

namespace engine {

// ---- Transform ----------------------------------------------------------------

glm::mat4 Transform::localToWorld() const {
    // Scale applies first, then rotation, then translation, so scaling and turning do not move the
    // object's own origin.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::toMat4(localRotation) *
                      glm::scale(glm::mat4(1.0f), localScale);
    if (GameObject* parent = owner_->parent()) return parent->transform().localToWorld() * local;
    return local;
}

glm::vec3 Transform::position() const {
    if (GameObject* parent = owner_->parent())
        return glm::vec3(parent->transform().localToWorld() * glm::vec4(localPosition, 1.0f));
    return localPosition;
}

void Transform::setPosition(glm::vec3 world) {
    if (GameObject* parent = owner_->parent())
        localPosition =
            glm::vec3(glm::inverse(parent->transform().localToWorld()) * glm::vec4(world, 1.0f));
    else
        localPosition = world;
}

glm::quat Transform::rotation() const {
    // Composes quaternions rather than extracting a rotation from localToWorld(), so scale in the
    // parent chain does not affect the result.
    if (GameObject* parent = owner_->parent())
        return parent->transform().rotation() * localRotation;
    return localRotation;
}

void Transform::setRotation(glm::quat world) {
    if (GameObject* parent = owner_->parent())
        localRotation = glm::normalize(glm::inverse(parent->transform().rotation()) * world);
    else
        localRotation = world;
}

void Transform::lookAt(glm::vec3 target, glm::vec3 up) {
    glm::vec3 direction = target - position();
    // A target at the object's own position gives no direction to normalize, so the rotation stays
    // as it was.
    if (glm::length(direction) < 1e-6f) return;
    direction = glm::normalize(direction);
    // Within about 0.8 degrees of `up` the cross product behind the look rotation degenerates.
    // Looking straight up or down therefore uses +z as the up reference.
    if (std::fabs(glm::dot(direction, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    setRotation(glm::quatLookAtLH(direction, up));
}

// Rotations are game state, so these are glm's angleAxis and extractEulerAngleYXZ
// with the sines and arc tangents of deterministic_math.h rather than the platform's.
namespace {
// The axis must have unit length, otherwise the result is not a unit quaternion.
glm::quat turnAbout(float radians, glm::vec3 axis) {
    float half = radians * 0.5f;
    return glm::quat(dmath::cos(half), axis * dmath::sin(half));
}
}  // namespace

glm::quat quatFromEuler(glm::vec3 degrees) {
    glm::vec3 r = glm::radians(degrees);
    return turnAbout(r.y, glm::vec3(0, 1, 0)) * turnAbout(r.x, glm::vec3(1, 0, 0)) *
           turnAbout(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 eulerFromQuat(glm::quat q) {
    glm::mat4 m = glm::toMat4(q);
    // Matrix indices are column first, so m[2] is the rotated forward axis and its x and z give
    // the yaw.
    float y = dmath::atan2(m[2][0], m[2][2]);
    // The square root is never negative, which keeps x within -90 to 90 degrees before wrapping;
    // steeper pitches come out as turns about y and z.
    float x = dmath::atan2(-m[2][1], std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]));
    float s = dmath::sin(y), c = dmath::cos(y);
    // Takes the yaw just found back out of the matrix, so that what remains gives z.
    float z = dmath::atan2(s * m[1][2] - c * m[1][0], c * m[0][0] - s * m[0][2]);
    glm::vec3 degrees = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        degrees[i] = std::fmod(degrees[i], 360.0f);
        if (degrees[i] < 0) degrees[i] += 360.0f;
        // Adding 360 to a tiny negative such as -0.000001 rounds to exactly 360 in float; this
        // brings it back to 0. An ordinary -30 becomes 330 above.
        if (degrees[i] >= 360.0f) degrees[i] -= 360.0f;
    }
    return degrees;
}

glm::vec3 Transform::eulerAngles() const { return eulerFromQuat(rotation()); }
glm::vec3 Transform::localEulerAngles() const { return eulerFromQuat(localRotation); }
void Transform::setLocalEulerAngles(glm::vec3 degrees) { localRotation = quatFromEuler(degrees); }

// ---- Component ----------------------------------------------------------------

const TypeInfo& Component::staticType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "Component";
        return t;
    }();
    return info;
}

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (owner_ && World::exists()) world().refreshLive(*this);
}

void Component::startRoutine(Routine routine) { world().startRoutine(*this, std::move(routine)); }

// ---- GameObject ---------------------------------------------------------------

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {
    transform_.owner_ = this;
}

GameObject::~GameObject() = default;

void GameObject::setName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    world_->onRenamed(*this, old);
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    world_->onActiveChanged(*this);
}

GameObject* GameObject::child(std::string_view childName) const {
    for (GameObject* c : children_)
        if (c->name_ == childName) return c;
    return nullptr;
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

bool GameObject::persistent() const {
    // Only the root's flag counts; one set on a child has no effect while it has a parent.
    const GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->persistent_;
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose must be read before parent_ changes, because both getters go through the
    // current parent.
    glm::vec3 worldPos = transform_.position();
    glm::quat worldRot = transform_.rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // World scale is not preserved: localScale stays the same and now combines with the new
    // parent's scale. Without keepWorld, the local values are simply reinterpreted under the new
    // parent.
    if (keepWorld) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
    }
    // The new parent chain may differ in activity from the old one, even though activeSelf_ is
    // unchanged.
    world_->onActiveChanged(*this);
}

Component* GameObject::componentOfType(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (!c->pendingDestroy_ && c->type().isA(type)) return c.get();
    return nullptr;
}

Component* GameObject::componentNamed(std::string_view typeName) const {
    for (const auto& c : components_) {
        if (c->pendingDestroy_) continue;
        // Walks from the concrete type to its bases, so a base type's name also finds a derived
        // component.
        for (const TypeInfo* t = &c->type(); t; t = t->base)
            if (t->name == typeName) return c.get();
    }
    return nullptr;
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    // The table stores an untyped pointer, and detail::fromRaw casts it back through Component*,
    // so the address registered must be that of the Component base.
    c.handle_ = handles().allocate(&c);
    components_.push_back(std::move(component));
    // Comes last, so the World receives a component that already has its owner, its handle and its
    // place in the list.
    world_->created(c);
    return c;
}

}  // namespace engine
