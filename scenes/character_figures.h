#pragma once
/// The nine characters as figures for the side view. Each figure is a model
/// object whose body wears its character's downloaded skin and is dressed every
/// frame from the server's lists: three builds with three beard styles each,
/// neck chains and three hair pieces per build in the downloaded hair.

#include <string>

#include "platform/world.h"

namespace game {

/// A standing figure's height in world units, from its soles to the top of its
/// head; the model's origin is halfway up.
inline constexpr float kFigureHeight = 1.8f;

/// Makes character `character` (1 to 9; the ninth is the special one, whose
/// skin is its own) as a model named `name` under `parent`, showing slot
/// `character` - 1 of the server's lists once they arrive and its built-in look
/// until then.
engine::GameObject& makeCharacterModel(engine::World& world, int character, const std::string& name,
                                       engine::GameObject* parent = nullptr);

}  // namespace game
