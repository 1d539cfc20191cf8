#pragma once
/// The nine characters as figures for the side view. Each figure is a model
/// object whose body wears its character's downloaded skin and is dressed every
/// frame from the server's lists: three builds with three beard styles each,
/// neck chains and three hair pieces per build in the downloaded hair.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/render/render.h"

namespace game {

/// A standing figure's height in world units, from its soles to the top of its
/// head; the model's origin is halfway up.
inline constexpr float kFigureHeight = 1.8f;

/// Player two's character until a scene chooses another (no control does): one
/// that looks unlike player one's first character, so the second player shows.
inline constexpr int kPlayerTwoCharacter = 2;

/// Character `number`'s (1 to 9) built-in name, and the colour of its coat.
const char* characterName(int number);
glm::vec4 characterColour(int number);

/// Character `number`'s built-in skin and hair, laid out as the downloaded ones
/// are: what the content store holds until a download replaces it (1 to 8), and
/// the ninth's own.
std::shared_ptr<engine::Material> builtInSkin(int number);
std::shared_ptr<engine::Material> builtInHair(int number);

/// Character `number`'s built-in portrait: what the choice screen shows until
/// the downloaded ones are copied in.
std::shared_ptr<engine::Texture> builtInPortrait(int number);

/// Makes character `number` (1 to 9) as a hidden model named `name`, standing at
/// `at` (its origin halfway up) at `scale` times `kFigureHeight`, under `parent`
/// if given. It shows slot `number` - 1 of the server's lists once they arrive,
/// and its built-in look until then.
engine::GameObject& makeCharacterModel(engine::World& world, int number, const std::string& name,
                                       glm::vec3 at = {}, float scale = 1.0f,
                                       engine::GameObject* parent = nullptr);

}  // namespace game
