#pragma once
/// @file Scene objects, their transforms and their components.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/type_info.h"

namespace engine {

class World;
class GameObject;
class Collider;
struct RoutineState;
class Routine;

/// @brief Position, rotation and scale of an object relative to its parent.
/// Conventions: forward is +z, up is +y, right is +x; the side-view camera
/// looks along +z at the x-y plane.
class Transform {
public:
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::vec3 position() const;
    void setPosition(glm::vec3 world);
    glm::quat rotation() const;
    void setRotation(glm::quat world);
    glm::mat4 localToWorld() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    /// Turns the forward axis toward `target`, keeping `up` as up where possible.
    void lookAt(glm::vec3 target, glm::vec3 up = {0, 1, 0});
    /// World rotation as Euler angles in degrees, each 0 to 360 (rotation applied
    /// about z, then x, then y).
    glm::vec3 eulerAngles() const;
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);

    GameObject& gameObject() const { return *owner_; }

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
};

/// Rotation from Euler angles in degrees (z, then x, then y), and back.
glm::quat quatFromEuler(glm::vec3 degrees);
glm::vec3 eulerFromQuat(glm::quat q);

/// @brief Base of everything attached to a scene object: the game's behaviours
/// and the engine's own components (renderers, colliders, UI elements...).
///
/// Callbacks (each dispatched only to types that override it):
/// - onCreate: when the component is added (after the scene builder or the copy
///   has set its fields);
/// - start: once, before the first update, while the object is active;
/// - update, lateUpdate: each frame while active and enabled;
/// - onTrigger*: contacts of the physics layer;
/// - onApplicationQuit: once, when the run ends (World::endRun), to every live
///   component, while the world and its services are still whole;
/// - onEnable/onDisable: the component joins or leaves the live world, at once,
///   inside the call that activated, enabled or added it (the engine's systems
///   register renderers, bodies and so on here). A behaviour whose timing starts
///   on activation starts its routine in onEnable: one that goes live during the
///   per-frame pass gets its first update only in the next frame (the pass runs
///   over a snapshot), so timing begun there would start a frame late.
class Component {
public:
    Component() = default;
    /// Copies carry the enabled switch only; the copy gets its own identity.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    static const TypeInfo& staticType();
    virtual const TypeInfo& type() const = 0;
    virtual std::unique_ptr<Component> clone() const = 0;

    virtual void onCreate() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Handle handle() const { return handle_; }
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    /// Live: on an active, non-template object, enabled, not removed.
    bool isLive() const { return live_; }
    bool started() const { return started_; }

    template <class T>
    T* getComponent() const;

    /// Starts a routine owned by this component: its first step runs at once.
    void startRoutine(Routine routine);

private:
    friend class World;
    friend class GameObject;
    GameObject* owner_ = nullptr;
    Handle handle_;
    std::uint64_t seq_ = 0;
    bool enabled_ = true;
    bool live_ = false;
    bool started_ = false;
    bool created_ = false;  ///< on-creation has run; only then can it be live
    bool pendingDestroy_ = false;
    std::vector<std::shared_ptr<RoutineState>> routines_;  ///< owned or created by this component
};

/// A game behaviour: a component with game logic. (The distinction is for readers.)
class Behaviour : public Component {
    VARNHOLT_ABSTRACT_COMPONENT(Behaviour, Component)
};

/// @brief A node of the scene: name, tag, layer, transform, parent and children,
/// shown or hidden, with its components.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void setName(std::string name);
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    /// Active and every parent active; inactive objects get no callbacks.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* child(std::string_view childName) const;
    /// Re-parents; `keepWorld` keeps the world position and rotation.
    void setParent(GameObject* parent, bool keepWorld = true);
    GameObject& root();

    bool isTemplate() const { return template_; }
    bool pendingDestroy() const { return pendingDestroy_; }
    bool persistent() const;

    template <class T>
    T& addComponent();
    /// The first component of type T (or derived from it), or null.
    template <class T>
    T* getComponent() const;
    /// The first T; throws MissingReference when there is none (the callback guard
    /// catches it, as for an empty reference).
    template <class T>
    T& require() const;
    /// The nearest T on this object or its parents.
    template <class T>
    T* getComponentInParent() const;
    Component* componentOfType(const TypeInfo& type) const;
    Component* componentNamed(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Handle handle() const { return handle_; }
    std::uint64_t seq() const { return seq_; }
    World& world() const { return *world_; }

private:
    friend class World;
    GameObject(World& world, std::string name);
    Component& attach(std::unique_ptr<Component> component);

    World* world_;
    std::string name_;
    Transform transform_;
    Handle handle_;
    std::uint64_t seq_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool template_ = false;
    bool persistent_ = false;
    bool pendingDestroy_ = false;
    bool destroyed_ = false;
    bool indexed_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates --------------------------------------------------------------

template <class T>
T& GameObject::addComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T&>(attach(std::make_unique<T>()));
}

template <class T>
T* GameObject::getComponent() const {
    const TypeInfo& wanted = T::staticType();
    for (const auto& c : components_)
        if (!c->pendingDestroy_ && c->type().isA(wanted)) return static_cast<T*>(c.get());
    return nullptr;
}

template <class T>
T& GameObject::require() const {
    if (T* c = getComponent<T>()) return *c;
    throw MissingReference("\"" + name_ + "\" has no " + T::staticType().name);
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (T* c = o->getComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}

namespace detail {
template <class T>
T* fromRaw(void* raw) {
    if constexpr (std::is_same_v<T, GameObject>)
        return static_cast<GameObject*>(raw);
    else
        return static_cast<T*>(static_cast<Component*>(raw));
}
template <class T>
Handle handleOf(const T& target) {
    return target.handle();
}

template <class T, class Base>
TypeInfo makeTypeInfo(const char* name) {
    TypeInfo info;
    info.name = name;
    info.base = &Base::staticType();
    // A type "overrides" a callback when name lookup finds it below Component.
    if (!std::is_same_v<decltype(&T::start), void (Component::*)()>) info.callbacks |= kStart;
    if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) info.callbacks |= kUpdate;
    if (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
        info.callbacks |= kLateUpdate;
    if (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)> ||
        !std::is_same_v<decltype(&T::onTriggerStay), void (Component::*)(Collider&)> ||
        !std::is_same_v<decltype(&T::onTriggerExit), void (Component::*)(Collider&)>)
        info.callbacks |= kTrigger;
    if constexpr (Describable<T>) {
        Describer<T> d(info);
        T::describe(d);
    }
    return info;
}
}  // namespace detail

}  // namespace engine
