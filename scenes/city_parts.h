#pragma once
// The pieces the level "City" is built from, shared by its files: the scene
// values, the world's layout, and the steps of the build that live beside
// city.cpp (city_hud.cpp: the heads-up display and the scene controller;
// city_players.cpp: the players, their reticles and figures).

#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "art/city_art.h"
#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/sys/graphics.h"
#include "platform/ui/ui.h"
#include "ui/scene_remover.h"

namespace game::city_scene {

// ---- scene values -----------------------------------------------------------------------
// Chosen for play at 30 frames per second on the 800 x 480 screen, where the
// camera shows 16.7 x 10 world units.
struct CityValues {
    // The players: 5 units/s crosses the screen in about 3 s; with the level's
    // gravity a jump of 9 units/s rises 1.6 units and lands after 0.7 s.
    int runSpeed = 5;
    int jumpHeight = 9;
    glm::vec3 gravity{0.0f, -25.0f, 0.0f};
    // Full health from the start: a laser costs 3 to 9, and a new player should
    // live through one while learning.
    int startHP = 6;
    int startMaxHP = 6;
    int weaponNum = 1;
    // The weapon: a held trigger or finger fires about four shots a second.
    int clipSize = 30;
    int ammuReserve = 90;
    float fireRate = 0.12f;
    float reloadSpeed = 1.5f;
    bool machineGun = true;
    // A push of 1200 on a bullet of mass 1 over one 0.02 s step: 24 units/s.
    int gunForce = 1200;
    // A hit shakes the view this far (world units), briefly.
    float hurtShake = 0.18f;
    float bulletMass = 1.0f;
    // Touch rays hit only the backdrop's layer.
    int backdropLayer = 8;
    // The thumb rests at x = 102 px, inside the pad's stop window (90..115).
    // Player two's pad sits between player one's and the first billboard.
    glm::vec2 padCentre{102.0f, 62.0f};
    glm::vec2 pad2Centre{102.0f, 144.0f};
    glm::vec2 padSize{150.0f, 72.0f};
    float padReach = 50.0f;
};
inline const CityValues kValues;

// World layout (the camera looks along +z at the x-y plane).
constexpr float kFloorTop = -3.5f;
constexpr float kBackdropZ = 2.0f;
constexpr float kPlayerHeight = 1.8f;
constexpr float kPlayerWidth = 0.8f;
/// The camera's view in world units.
constexpr glm::vec2 kViewSize{engine::kScreenWidth / art::kPixelsPerUnit, 10.0f};
/// World units that `pixels` of the level's pictures cover.
constexpr float units(float pixels) { return pixels / art::kPixelsPerUnit; }

/// The displays one player's controller writes; the pause button and the
/// game-over panel are the players' shared ones.
struct PlayerDisplays {
    engine::Image* thumb = nullptr;
    engine::Text* score = nullptr;
    engine::Text* scorePause = nullptr;
    engine::Text* scoreGameOver = nullptr;
    engine::Text* scoreHighest = nullptr;
    engine::Button* pause = nullptr;
    engine::GameObject* gameOver = nullptr;
    engine::GameObject* hearts[6] = {};
    engine::GameObject* markers[3] = {};
};

/// The heads-up display as the steps after it need it.
struct CityHud {
    PlayerDisplays one, two;
    engine::GameObject* top1 = nullptr;  ///< player one's top line
    engine::GameObject* top2 = nullptr;  ///< player two's
    std::array<engine::Image*, 2> pads{};
    engine::Button* pause = nullptr;
    engine::GameObject* pausePanel = nullptr;
    engine::GameObject* gameOver = nullptr;
    engine::Button* again = nullptr;
    engine::Button* toMenu = nullptr;
    engine::Button* pauseToMenu = nullptr;
};

/// The heads-up display: the shared health label and weapon readouts, each
/// player's own displays, the pads, the pause button and the two panels.
CityHud buildHud(engine::World& w, bool two);
/// The scene controller, with the characters' name labels on player one's top
/// line, and the panels' buttons bound to it.
SceneRemover& buildController(engine::World& w, const CityHud& hud);
/// Keeps presses on the pads, the pause button and the panels from aiming.
void shieldHud(engine::World& w, const engine::Camera& camera, const CityHud& hud);

/// What the last steps of the build need of the players.
struct CityPlayers {
    engine::GameObject* reticle2 = nullptr;
    engine::GameObject* torso2 = nullptr;
    engine::GameObject* player2 = nullptr;
};
/// The reticles with their timers and torso targets, the players with their guns,
/// and the nine figures each player carries for the controller to choose from.
CityPlayers buildPlayers(engine::World& w, engine::Camera& camera, engine::GameObject& backdrop,
                         engine::GameObject& bullet, const CityHud& hud, SceneRemover& controller);

}  // namespace game::city_scene
