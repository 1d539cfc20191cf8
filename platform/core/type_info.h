/*
 * Turns pointers to members into type-erased getters, setters and calls, so that code holding only
 * a Component can read, write and call them by name. Describer fills a TypeInfo, using the
 * ValueTraits of each field's type to convert to and from Value; a type whose traits have no set
 * becomes read-only. Tables link to their base type through `base`, and lookups follow that chain.
 * The stored lambdas cast the Component down unchecked, so an entry may be used only on a
 * component of the type that declared it or one derived from it.
 */
#pragma once
/// @file Each component declares its public fields and no-argument methods once,
/// next to the class; the script driver, `print` and the tests use that one
/// declaration. See VARNHOLT_COMPONENT.

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/value.h"

namespace engine {

class Component;
class Collider;

/// Callbacks a component type overrides; only those are dispatched to it.
enum Callback : unsigned {
    kStart = 1u << 0,
    kUpdate = 1u << 1,
    kLateUpdate = 1u << 2,
    kTrigger = 1u << 3,
};

struct FieldInfo {
    std::string name;
    std::function<Value(const Component&)> get;
    /// Writes the field; returns an error text, empty on success.
    std::function<std::string(Component&, const Value&)> set;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    // A mask of Callback bits, one for each callback the type overrides.
    unsigned callbacks = 0;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    // Types are compared by address, so there must be one TypeInfo per type; the function-local
    // static in staticType() provides that. A type counts as being itself.
    bool isA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
    // Returns null when the chain has no such name. The pointer leads into a `fields` vector, so
    // adding fields later can invalidate it.
    const FieldInfo* field(std::string_view fieldName) const;
    const MethodInfo* method(std::string_view methodName) const;
    /// Fields of the whole chain, base classes first.
    std::vector<const FieldInfo*> allFields() const;
};

// ---- conversions between field types and inspector values ----------------

/// Looks up an object for a reference written as its name (defined in world.cpp).
Component* findComponentByObjectName(std::string_view objectName, const TypeInfo* type);
GameObject* findObjectByName(std::string_view objectName);
std::string objectNameOf(const GameObject* object);
std::string objectNameOf(const Component* component);

// The fallback for types without a specialization: `readable` is false, which makes
// Describer::field stop the build with a clear message.
template <class T>
struct ValueTraits {
    static constexpr bool readable = false;
};

template <>
struct ValueTraits<bool> {
    static constexpr bool readable = true;
    static Value get(bool v) { return v; }
    static std::string set(bool& field, const Value& v) {
        // Only a real bool is taken; 1 and 0 arrive as integers and are refused.
        if (auto* b = std::get_if<bool>(&v.data)) {
            field = *b;
            return {};
        }
        return "expected true or false";
    }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct ValueTraits<T> {
    static constexpr bool readable = true;
    static Value get(T v) { return std::int64_t(v); }
    static std::string set(T& field, const Value& v) {
        auto* i = std::get_if<std::int64_t>(&v.data);
        if (!i) return "expected a whole number";
        // The lower bound is compared as signed and the upper as unsigned, because the maximum of
        // a 64-bit unsigned type does not fit in int64_t. The `*i > 0` test keeps a negative
        // number from turning into a huge unsigned one. For an 8-bit unsigned field, 255 is
        // stored, while 256 and -1 are refused and the field stays as it was.
        if (*i < std::int64_t(std::numeric_limits<T>::min()) ||
            (*i > 0 && std::uint64_t(*i) > std::uint64_t(std::numeric_limits<T>::max())))
            return "number out of range";
        field = T(*i);
        return {};
    }
};

template <class T>
requires std::is_floating_point_v<T>
struct ValueTraits<T> {
    static constexpr bool readable = true;
    static Value get(T v) { return double(v); }
    static std::string set(T& field, const Value& v) {
        // number() yields a double for integers too, so a written 3 can be stored in a
        // floating-point field. A float field then rounds to single precision, which valuesMatch
        // allows for.
        auto n = v.number();
        if (!n) return "expected a number";
        field = T(*n);
        return {};
    }
};

template <>
struct ValueTraits<std::string> {
    static constexpr bool readable = true;
    static Value get(const std::string& v) { return v; }
    static std::string set(std::string& field, const Value& v) {
        if (auto* s = v.text()) {
            field = *s;
            return {};
        }
        return "expected text in double quotes";
    }
};

template <>
struct ValueTraits<glm::vec3> {
    static constexpr bool readable = true;
    static Value get(glm::vec3 v) { return v; }
    static std::string set(glm::vec3& field, const Value& v) {
        if (auto* p = std::get_if<glm::vec3>(&v.data)) {
            field = *p;
            return {};
        }
        return "expected a vector (x, y, z)";
    }
};

template <>
struct ValueTraits<glm::vec2> {
    static constexpr bool readable = true;
    // Value has no two-component vector, so z is filled with 0 here and dropped in set: writing
    // (1, 2, 5) stores (1, 2) and reads back as (1, 2, 0).
    static Value get(glm::vec2 v) { return glm::vec3(v, 0.0f); }
    static std::string set(glm::vec2& field, const Value& v) {
        if (auto* p = std::get_if<glm::vec3>(&v.data)) {
            field = glm::vec2(*p);
            return {};
        }
        return "expected a vector (x, y, z)";
    }
};

// Without a set function this type does not satisfy Settable, so Describer gives such fields a
// setter that reports them as read-only.
template <>
struct ValueTraits<glm::vec4> {
    static constexpr bool readable = true;
    static Value get(glm::vec4 v) {
        return ValueList{double(v.x), double(v.y), double(v.z), double(v.w)};
    }
};

template <>
struct ValueTraits<glm::quat> {
    static constexpr bool readable = true;
    // The list order is x, y, z, w, with the scalar part last, although glm's constructor takes w
    // first. Read-only, like vec4.
    static Value get(glm::quat q) {
        return ValueList{double(q.x), double(q.y), double(q.z), double(q.w)};
    }
};

template <class T>
struct ValueTraits<std::vector<T>> {
    // A list is readable exactly when its items are, which also covers lists of lists. It has no
    // set, so list fields are read-only.
    static constexpr bool readable = ValueTraits<T>::readable;
    static Value get(const std::vector<T>& list) {
        ValueList out;
        out.reserve(list.size());
        for (const auto& item : list) out.push_back(ValueTraits<T>::get(item));
        return out;
    }
};

template <class T>
struct ValueTraits<Weak<T>> {
    static constexpr bool readable = true;
    static Value get(const Weak<T>& ref) {
        // A reference whose target is gone reads as null, just like one that was never set.
        if (T* target = ref.get()) return ObjectName{objectNameOf(target)};
        return Value{};
    }
    // The field changes only for null or after a successful lookup; each error return leaves the
    // old reference in place.
    static std::string set(Weak<T>& field, const Value& v) {
        if (v.isNull()) {
            field.reset();
            return {};
        }
        const std::string* name = v.text();
        if (!name) return "expected an object name in double quotes, or null";
        // GameObject is looked up by name alone; any other target is a component type, whose
        // staticType() narrows the search.
        if constexpr (std::is_same_v<T, GameObject>) {
            GameObject* object = findObjectByName(*name);
            if (!object) return "no active object named " + quote(*name);
            field = object;
        } else {
            Component* c = findComponentByObjectName(*name, &T::staticType());
            if (!c) return "no active object named " + quote(*name) + " with that component";
            // The cast is unchecked, so findComponentByObjectName must return only components that
            // are a T or derived from it.
            field = static_cast<T*>(c);
        }
        return {};
    }
};

// Asks only whether ValueTraits<T> has a set that accepts these arguments; Describer::field picks
// the real or the read-only setter by it.
template <class T>
concept Settable = requires(T& field, const Value& v) {
    ValueTraits<T>::set(field, v);
};

/// @brief Builds a component type's field and method table.
template <class C>
class Describer {
public:
    explicit Describer(TypeInfo& info) : info_(info) {}

    // B is deduced separately from C because a pointer to an inherited member has the base class
    // in its type. The requires clause then accepts only C itself or a base of C.
    template <class F, class B>
    requires std::is_base_of_v<B, C> Describer& field(std::string name, F B::*member) {
        static_assert(ValueTraits<F>::readable, "the inspector cannot show this field type");
        FieldInfo f;
        f.name = std::move(name);
        // Only the member pointer is captured, not a component, so one table entry serves all
        // instances of the type.
        f.get = [member](const Component& c) {
            return ValueTraits<F>::get(static_cast<const C&>(c).*member);
        };
        if constexpr (Settable<F>) {
            f.set = [member](Component& c, const Value& v) {
                return ValueTraits<F>::set(static_cast<C&>(c).*member, v);
            };
        } else {
            f.set = [](Component&, const Value&) { return std::string("this field is read-only"); };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A value shown by the inspector but computed (a property).
    template <class R, class B>
    requires std::is_base_of_v<B, C> Describer& property(std::string name, R (B::*getter)() const) {
        using Plain = std::remove_cvref_t<R>;
        FieldInfo f;
        f.name = std::move(name);
        f.get = [getter](const Component& c) {
            return ValueTraits<Plain>::get((static_cast<const C&>(c).*getter)());
        };
        f.set = [](Component&, const Value&) { return std::string("this field is read-only"); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Takes non-const member functions without arguments; whatever they return is discarded,
    // because MethodInfo::call returns nothing.
    template <class R, class B>
    requires std::is_base_of_v<B, C> Describer& method(std::string name, R (B::*fn)()) {
        info_.methods.push_back(
            {std::move(name), [fn](Component& c) { (void)(static_cast<C&>(c).*fn)(); }});
        return *this;
    }

private:
    // A reference to the table being filled, which must outlive the Describer.
    TypeInfo& info_;
};

namespace detail {
// True when T::describe accepts a Describer<T>. A describe inherited from a base and written for
// Describer<Base> does not count, since the two Describer types are unrelated.
template <class T>
concept Describable = requires(Describer<T>& d) {
    T::describe(d);
};

template <class T, class Base>
TypeInfo makeTypeInfo(const char* name);
}  // namespace detail

}  // namespace engine

/// Declares a component type to the engine: its type table, its copy for template
/// copies, and which callbacks it overrides. Put it first in the class body; an
/// optional `static void describe(engine::Describer<Type>&)` lists the public
/// fields and methods. Leaves the class in the public section.
#define VARNHOLT_COMPONENT(Type, Base)                                                            \
public:                                                                                           \
    static const ::engine::TypeInfo& staticType() {                                               \
        static const ::engine::TypeInfo info = ::engine::detail::makeTypeInfo<Type, Base>(#Type); \
        return info;                                                                              \
    }                                                                                             \
    const ::engine::TypeInfo& type() const override { return staticType(); }                      \
    std::unique_ptr<::engine::Component> clone() const override {                                 \
        return std::make_unique<Type>(*this);                                                     \
    }

/// For a shared base of twin behaviours that is never attached itself.
#define VARNHOLT_ABSTRACT_COMPONENT(Type, Base)                                                   \
public:                                                                                           \
    static const ::engine::TypeInfo& staticType() {                                               \
        static const ::engine::TypeInfo info = ::engine::detail::makeTypeInfo<Type, Base>(#Type); \
        return info;                                                                              \
    }
