#pragma once
/// Lookups by object name that the behaviours repeat every frame. A missing
/// object or component is a scene error: it throws MissingReference, which the
/// engine's callback guard logs once, and the frame goes on.

#include <string>
#include <string_view>

#include "platform/world.h"

namespace game {

inline engine::GameObject& objectNamed(std::string_view name) {
    return engine::World::current().require(name);
}

template <class T>
T& componentOn(std::string_view objectName) {
    return objectNamed(objectName).require<T>();
}

}  // namespace game
