#pragma once
/// The content store's built-in pictures, painted in code: the enemies' skins
/// and the banners' posters, shown while no download is there (offline, or
/// before and after a failed download).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/render.h"

namespace game {

enum class EnemyLook { Bubble, TinyBubble, BigBubble, Drifter, Unknown };

/// A freshly painted skin named `name`.
std::shared_ptr<engine::Texture> paintEnemySkin(EnemyLook look, std::string name);

/// A freshly painted billboard poster named `name`, one of four designs.
std::shared_ptr<engine::Texture> paintPoster(int design, std::string name);
/// The poster design of a banner material ("Ban11" to "Ban44"); none for others.
std::optional<int> posterDesign(std::string_view materialName);

/// What a picture that failed to download shows instead (`defaultTex`): a
/// billboard's or a figure's clothes alike, so a dark indigo twill with a band
/// across its middle and a gold sight at its centre, which reads as an unlit
/// board or as plain clothes with a buckle, not as a fault.
std::shared_ptr<engine::Texture> paintFallback(std::string name);
/// What a portrait that failed to download shows instead (`defaultIm`): a
/// figure's silhouette against the dusk.
std::shared_ptr<engine::Texture> paintFallbackPortrait(std::string name);

/// The look of a skin family by its material's name: "T" the falling bubbles,
/// "M" the drifters, "B" the big ones (not the banners, "Ban"); none for others.
std::optional<EnemyLook> familyLook(std::string_view materialName);

}  // namespace game
