#pragma once
/// The level's own art and sounds, made in code the first time they are asked
/// for and shared by every game after: the night backdrop, the street, the
/// players' guns, the enemies' built-in skins, pickups, shots, reticles, HUD icons and
/// the short sounds of shots, hits, lasers, pickups, reloads and game over, and
/// the menus' clicks.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/sys/graphics.h"

namespace game::art {

/// The level's camera shows 10 units of height, and its pictures are painted at
/// as many pixels a unit as the screen shows, so they draw at their own size.
inline constexpr float kPixelsPerUnit = engine::kScreenHeight / 10.0f;

// ---- pictures -------------------------------------------------------------------------

/// The sky over the city with its stars and moon, one screen (800 x 480).
std::shared_ptr<engine::Texture> sky();
/// Far towers, dark against the sky: 800 x 220, standing on the street.
std::shared_ptr<engine::Texture> farSkyline();
/// The near street front, lit windows and four billboard frames whose faces are
/// at `kBannerPlaces`: 800 x 180, standing on the street.
std::shared_ptr<engine::Texture> nearSkyline();
/// The street the players run on: 800 x 72, the kerb along the top.
std::shared_ptr<engine::Texture> street();

/// The four advertisement places on the near street front (centre, in world
/// units), `kBannerSize` each, above the players' heads and below the wandering
/// enemies' bands.
inline constexpr glm::vec2 kBannerSize{3.2f, 0.8f};
inline constexpr glm::vec3 kBannerPlaces[4] = {
    {-6.0f, -0.6f, 1.9f}, {-2.0f, -0.6f, 1.9f}, {2.0f, -0.6f, 1.9f}, {6.0f, -0.6f, 1.9f}};

/// The gun's barrel, muzzle to the right.
std::shared_ptr<engine::Texture> barrel();
std::shared_ptr<engine::Texture> muzzleFlash();

/// The enemies' built-in skins, one a family, worn while no downloaded skin is there.
enum class Family { Bubble, TinyBubble, BigBubble, Drifter };
std::shared_ptr<engine::Texture> skin(Family family);

enum class Pickup { Coin, Heart, ExtraHeart, Ammo };
std::shared_ptr<engine::Texture> pickup(Pickup kind);
std::shared_ptr<engine::Texture> fireball();
/// A shot as a streak, bright at its head (the right-hand end).
std::shared_ptr<engine::Texture> bulletStreak();
std::shared_ptr<engine::Texture> laserStreak();
/// Player one's reticle is a ring with ticks, player two's a ring with a diamond.
std::shared_ptr<engine::Texture> reticle(int player);

/// HUD icons: a full heart, the outline behind an extra heart's place, the
/// movement pad and its thumb.
std::shared_ptr<engine::Texture> heartIcon();
std::shared_ptr<engine::Texture> capacityIcon();
std::shared_ptr<engine::Texture> padRing();
std::shared_ptr<engine::Texture> padThumb();

// ---- sounds ---------------------------------------------------------------------------

/// `Death` is the game-over sound: three notes falling. The last four are the
/// menus': the focus moving, a press, a way back, and an error line appearing.
enum class Sound {
    Shot,
    Hurt,
    Death,
    Hit,
    Burst,
    Laser,
    Pickup,
    Coin,
    Reload,
    Focus,
    Press,
    Back,
    Error
};
std::shared_ptr<engine::AudioClip> sound(Sound sound);

}  // namespace game::art
