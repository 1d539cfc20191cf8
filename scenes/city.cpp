// "City": the level. The floor and the backdrop with its banners, the players
// as their chosen characters with their guns, the reticles with their timers,
// the bullet template and the heads-up display; then the enemy side
// (scenes/city_enemies.cpp). The build runs in named steps, in the order the
// level's objects are made: a replay's state hashes follow that order.
#include <string>

#include "art/city_art.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "scenes/builders.h"
#include "scenes/city_enemies.h"
#include "scenes/city_parts.h"
#include "scenes/scenes.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "ui/hud.h"

namespace game {

namespace {

using namespace city_scene;

/// One layer of the night city behind the playfield, from the far sky to the
/// street: farther ones first. The sky itself is the backdrop's picture.
struct Scenery {
    const char* name;
    glm::vec3 at;
    glm::vec2 size;
    std::shared_ptr<engine::Texture> (*picture)();
};
// Each picture is painted at `art::kPixelsPerUnit`, so it is drawn at its own
// size; the skylines stand on the street's top. (Banners show in front of the
// near skyline's frames, at art::kBannerPlaces.)
const Scenery kScenery[] = {
    {"Far Skyline",
     {0.0f, kFloorTop + units(220.0f) / 2, 1.98f},
     {kViewSize.x, units(220.0f)},
     art::farSkyline},
    {"Near Skyline",
     {0.0f, kFloorTop + units(180.0f) / 2, 1.96f},
     {kViewSize.x, units(180.0f)},
     art::nearSkyline},
    {"Street",
     {0.0f, kFloorTop - units(72.0f) / 2, 0.5f},
     {kViewSize.x, units(72.0f)},
     art::street},
};

/// The level's gravity, and whether player two plays (the record is told too).
bool startLevel(engine::World& w) {
    w.physics().setGravity(kValues.gravity);
    const bool two = w.settings().on(kTwoPlayers);
    if (engine::GameObject* persistent = w.find(kPersistentObjectName))
        if (auto* record = persistent->getComponent<SceneHandler>()) record->multiplayer = two;
    return two;
}

/// The street and the night city behind it, the backdrop that touch rays meet,
/// the billboards and the side walls. Returns the backdrop.
engine::GameObject& buildPlayfield(engine::World& w) {
    // The playfield: the street, and behind it the night city, in layers from the
    // sky to the street front with its four billboards.
    engine::GameObject& floor = object(w, "Floor", {0.0f, kFloorTop - 0.5f, 0.0f});
    floor.tag = "Floor";
    box(floor, {40.0f, 1.0f, 2.0f});
    for (const Scenery& layer : kScenery)
        look(object(w, layer.name, layer.at), layer.size, textured(layer.name, layer.picture()));
    engine::GameObject& backdrop = object(w, "Backdrop", {0.0f, 0.0f, kBackdropZ});
    backdrop.tag = "Wall";
    backdrop.layer = kValues.backdropLayer;
    box(backdrop, {40.0f, 20.0f, 0.2f});
    look(backdrop, kViewSize, textured("Sky", art::sky()));
    for (int place = 1; place <= 4; ++place)
        banner(w, "Banner " + std::to_string(place), place, art::kBannerPlaces[place - 1],
               art::kBannerSize);
    for (float side : {-1.0f, 1.0f}) {
        engine::GameObject& wall =
            object(w, side < 0 ? "Left Wall" : "Right Wall", {side * 8.6f, 0.0f, 0.0f});
        box(wall, {0.5f, 20.0f, 2.0f});
    }
    return backdrop;
}

/// The bullet template: copies fly without gravity and live 1.3 s.
engine::GameObject& buildBulletTemplate(engine::World& w) {
    engine::GameObject& bullet = w.createTemplate("Bullet");
    bullet.tag = "Bullet";
    box(bullet, {0.25f, 0.25f, 0.25f}, true);
    auto& bulletBody = bullet.addComponent<engine::RigidBody>();
    bulletBody.mass = kValues.bulletMass;
    bulletBody.isKinematic = true;
    bulletBody.useGravity = false;
    look(bullet, {0.6f, 0.15f}, textured("Bullet", art::bulletStreak())).alongMotion = true;
    return bullet;
}

/// Where the enemies' hits and lasers are heard, at the sound-effect volume,
/// and the enemy side of the level.
void buildEnemySide(engine::World& w) {
    engine::GameObject& voice = object(w, "Effects Voice");
    voice.addComponent<engine::AudioSource>();
    voice.addComponent<SoundEffectVolume>();
    addCityEnemies(w, voice.require<engine::AudioSource>());
}

void buildCity(engine::World& w) {
    const bool two = startLevel(w);
    engine::Camera& camera = game::camera(w);
    camera.background = {0.03f, 0.04f, 0.11f, 1.0f};

    engine::GameObject& backdrop = buildPlayfield(w);
    engine::GameObject& bullet = buildBulletTemplate(w);
    const CityHud hud = buildHud(w, two);
    SceneRemover& controller = buildController(w, hud);
    shieldHud(w, camera, hud);
    const CityPlayers players = buildPlayers(w, camera, backdrop, bullet, hud, controller);
    buildEnemySide(w);
    if (!two) {
        players.player2->setActive(false);
        players.reticle2->setActive(false);
        players.torso2->setActive(false);
    }
}

}  // namespace

void registerCityScene(engine::World& world) { world.registerScene("City", buildCity); }

}  // namespace game
