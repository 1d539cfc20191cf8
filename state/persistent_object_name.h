#pragma once
/// The persistent object's name: the content store and the character data live
/// on it, and every folder above finds it by this name.

namespace game {

inline constexpr const char* kPersistentObjectName = "SceneHandler";

}  // namespace game
