#pragma once
/// @file Generational handles and the weak references built on them.
///
/// Every scene object and every component owns one slot in a process-wide table.
/// A reference is {slot, generation}; it is resolved at each use and becomes
/// empty once its target has been removed, so a field that names another object
/// never dangles. The table is process-wide (not per world) so that a handle
/// left over from an earlier world can never alias an object of a later one.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;
class Component;

struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 is never issued: a default handle is empty

    explicit operator bool() const { return generation != 0; }
    bool operator==(const Handle&) const = default;
    std::uint64_t key() const { return (std::uint64_t(generation) << 32) | index; }
};

/// @brief Slot table behind every handle. Main thread only.
class HandleTable {
public:
    Handle allocate(void* target);
    void release(Handle h);
    /// Points a handle from allocate(nullptr) at its target.
    void bind(Handle h, void* target) {
        if (h.index < slots_.size() && slots_[h.index].generation == h.generation)
            slots_[h.index].target = target;
    }
    void* resolve(Handle h) const {
        if (h.index < slots_.size() && slots_[h.index].generation == h.generation)
            return slots_[h.index].target;
        return nullptr;
    }

private:
    struct Slot {
        void* target = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

inline HandleTable& handles() {
    static HandleTable table;
    return table;
}

/// Thrown when a callback follows an empty reference; the engine's callback
/// guard catches it, logs one line and lets the frame go on.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
/// While a template is being copied, references into the copied hierarchy are
/// redirected to the copy (see World::instantiate).
inline const std::unordered_map<std::uint64_t, Handle>*& cloneRemap() {
    static thread_local const std::unordered_map<std::uint64_t, Handle>* map = nullptr;
    return map;
}
inline Handle remapped(Handle h) {
    if (auto* map = cloneRemap()) {
        auto it = map->find(h.key());
        if (it != map->end()) return it->second;
    }
    return h;
}
template <class T>
T* fromRaw(void* raw);
template <class T>
Handle handleOf(const T& target);
std::string describeMissing(const char* typeName);
}  // namespace detail

/// @brief A reference to a scene object or component that becomes empty when its
/// target is removed. `get()` may return null; `->` and `*` throw MissingReference.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* target) : handle_(target ? detail::handleOf(*target) : Handle{}) {}
    Weak(T& target) : handle_(detail::handleOf(target)) {}
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Weak(const Weak<U>& other)
        : handle_(detail::remapped(other.handle())) {}

    Weak(const Weak& other) : handle_(detail::remapped(other.handle_)) {}
    Weak& operator=(const Weak& other) {
        handle_ = detail::remapped(other.handle_);
        return *this;
    }

    T* get() const {
        void* raw = handles().resolve(handle_);
        return raw ? detail::fromRaw<T>(raw) : nullptr;
    }
    T& operator*() const { return *checked(); }
    T* operator->() const { return checked(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Weak& other) const { return handle_ == other.handle_; }
    bool refersTo(const T* target) const { return target && get() == target; }

    Handle handle() const { return handle_; }
    void reset() { handle_ = {}; }

private:
    T* checked() const {
        T* target = get();
        if (!target) throw MissingReference(detail::describeMissing(typeid(T).name()));
        return target;
    }
    Handle handle_;
};

}  // namespace engine
