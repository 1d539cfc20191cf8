#pragma once
/// The persistent object: the start scene creates it, it survives every scene
/// change, and it carries the state record, the content store, the music player,
/// the leaderboard component and the character data. Behaviours find it by its
/// name each time they need it, so a fresh one (after a retried start) is found too.

#include "platform/core/lookup.h"
#include "state/persistent_object_name.h"

namespace game {

/// Throws MissingReference when there is none.
inline engine::GameObject& persistentObject() { return engine::objectNamed(kPersistentObjectName); }

/// Its `T`; throws MissingReference when the object or its `T` is missing.
template <class T>
T& persistentComponent() {
    return persistentObject().require<T>();
}

}  // namespace game
