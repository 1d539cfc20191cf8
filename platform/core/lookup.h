#pragma once
/// @file Lookups by object name that behaviours repeat every frame. A missing
/// object or component is a scene error: it throws MissingReference, which the
/// engine's callback guard logs once, and the frame goes on.

#include <string_view>

#include "platform/core/world.h"

namespace engine {

/// @brief The first active object of that name in the current world.
inline GameObject& objectNamed(std::string_view name) { return World::current().require(name); }

/// @brief The `T` on the first active object of that name in the current world.
template <class T>
T& componentOn(std::string_view objectName) {
    return objectNamed(objectName).require<T>();
}

}  // namespace engine
