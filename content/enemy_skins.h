#pragma once
/// The enemies' built-in skins, painted in code: what an enemy wears while no
/// downloaded skin is there (offline, or before and after a failed download).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render.h"

namespace game {

enum class EnemyLook { Bubble, TinyBubble, BigBubble, Drifter, Unknown };

/// A freshly painted skin named `name`.
std::shared_ptr<engine::Texture> paintEnemySkin(EnemyLook look, std::string name);

/// The look of a skin family by its material's name: "T" the falling bubbles,
/// "M" the drifters, "B" the big ones (not the banners, "Ban"); none for others.
std::optional<EnemyLook> familyLook(std::string_view materialName);

}  // namespace game
