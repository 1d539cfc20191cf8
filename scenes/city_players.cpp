// The level's players: each with its body, gun and muzzle, its health and score
// displays, its reticle with the fire-rate and reload timers, the torso target
// its upper body turns to, and the nine figures it may wear.
#include <fmt/format.h>

#include <memory>
#include <string>

#include "art/character_figures.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/animation.h"
#include "platform/render/effects.h"
#include "player/guns.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"
#include "scenes/builders.h"
#include "scenes/city_parts.h"

namespace game::city_scene {

namespace {

// What differs between the two players: five object names, a tag and the starting point.
// buildPlayers fills it by position, and the first six fields share one type, so swapping two of
// them still compiles but mixes up the names.
struct PlayerParts {
    const char* object;
    const char* tag;
    const char* spine;
    const char* gun;
    const char* chamber;
    const char* flash;
    glm::vec3 start;
};

// Joins one player to a reticle, a torso target and a set of displays that must already exist.
// Movement and Gun are template parameters, so both players' classes must offer the fields set
// here under the same names. The returned component lets the caller reach the player's object.
template <class Movement, class Gun>
Movement& buildPlayer(engine::World& w, const PlayerParts& parts, engine::GameObject& bullet,
                      engine::GameObject& reticle, engine::GameObject& torsoTarget,
                      engine::Camera& camera, const PlayerDisplays& hud,
                      std::shared_ptr<engine::AudioClip> shot,
                      std::shared_ptr<engine::AudioClip> hurt,
                      std::shared_ptr<engine::AudioClip> death) {
    engine::GameObject& p = object(w, parts.object, parts.start);
    p.tag = parts.tag;
    // The body is centred on the object, so its lower edge lies 0.9 units below it. The feet
    // trigger, 0.2 high around that edge, runs from 0.8 to 1.0 below and so reaches 0.1 past the
    // body.
    box(p, {kPlayerWidth, kPlayerHeight, 0.8f});
    // The feet: a thin trigger that overlaps the floor while standing on it.
    box(p, {kPlayerWidth * 0.75f, 0.2f, 0.6f}, true, {0.0f, -kPlayerHeight * 0.5f, 0.0f});
    auto& body = p.addComponent<engine::RigidBody>();
    body.friction = 0.0f;  // the controller sets the run speed; the floor must not eat it
    p.addComponent<engine::Animator>();
    p.addComponent<engine::AudioSource>();

    // Positions from here on are offsets from the parent. Barrel, chamber and flash hang from the
    // gun and the gun from the spine, so turning the spine carries them along.
    engine::GameObject& spine = object(w, parts.spine, {0.0f, 0.5f, 0.0f}, &p);
    engine::GameObject& gun = object(w, parts.gun, {0.0f, 0.0f, 0.0f}, &spine);
    gun.addComponent<BulletAim>().reticleAim = &reticle;
    // The barrel points from the shoulder at the reticle: the torso's aim shows.
    look(object(w, std::string(parts.gun) + " Barrel", {0.0f, 0.0f, 0.4f}, &gun), {0.8f, 0.2f},
         textured("Barrel", art::barrel()));
    object(w, parts.chamber, {0.0f, 0.0f, 0.85f}, &gun);
    engine::GameObject& flash = object(w, parts.flash, {0.0f, 0.0f, 0.95f}, &gun);
    auto& sprite = flash.addComponent<engine::SpriteRenderer>();
    sprite.size = {0.6f, 0.6f};
    sprite.sharedMaterial = textured("Muzzle flash", art::muzzleFlash());
    flash.addComponent<engine::Light>().range = 1.0f;

    auto& m = p.addComponent<Movement>();
    m.HP = kValues.startHP;
    m.maxHP = kValues.startMaxHP;
    m.speed = kValues.runSpeed;
    m.jumpHeight = kValues.jumpHeight;
    m.weaponNum = kValues.weaponNum;
    m.camera = &camera;
    m.spine = &spine;
    m.reticleTarget = &torsoTarget;
    m.circlePad = hud.thumb;
    m.scoreText = hud.score;
    m.scoreTextPause = hud.scorePause;
    m.scoreTextGameOver = hud.scoreGameOver;
    m.scoreTextHighest = hud.scoreHighest;
    m.pause = hud.pause;
    m.reticle = &reticle;
    m.secretReticle = &reticle;
    // Six hearts match the starting maximum of six health points; a larger maximum would have no
    // heart of its own to show.
    m.HP1 = hud.hearts[0];
    m.HP2 = hud.hearts[1];
    m.HP3 = hud.hearts[2];
    m.HP4 = hud.hearts[3];
    m.HP5 = hud.hearts[4];
    m.HP6 = hud.hearts[5];
    m.hPUnder1 = hud.markers[0];
    m.hPUnder2 = hud.markers[1];
    m.hPUnder3 = hud.markers[2];
    m.gameOver = hud.gameOver;
    // The clips arrive as shared pointers by value, so moving them here empties this call's copies
    // and leaves the caller's, which the other player needs too, intact.
    m.hurt = std::move(hurt);
    m.death = std::move(death);

    // A hit shows red on the figure and shakes the view; a reload is heard.
    auto& reactions = p.addComponent<engine::Reactions>();
    engine::Cue& hit = reactions.on(engine::Happening::Hit);
    hit.flash = {1.0f, 0.15f, 0.1f, 0.9f};
    hit.flashSeconds = 0.35f;
    hit.shake = kValues.hurtShake;
    reactions.on(engine::Happening::Reloading).sound =
        engine::oneShot(art::sound(art::Sound::Reload));

    auto& g = p.addComponent<Gun>();
    g.speed = kValues.gunForce;
    g.Bullet = &bullet;
    g.clip = std::move(shot);
    p.addComponent<WeaponSwitch>();
    p.addComponent<IncreaseLayerWeight>();
    return m;
}

// Makes a reticle, its two timer children and the torso target that refers to it. The reticle is
// returned, while the target goes out through the torso reference, which is set just before the
// return.
template <class Controller, class CoolDown, class Reload, class Torso>
engine::GameObject& buildReticle(engine::World& w, const char* name, const char* torsoName,
                                 int player, glm::vec3 at, engine::Camera& camera,
                                 engine::GameObject& backdrop, engine::GameObject*& torso) {
    engine::GameObject& r = object(w, name, at);
    look(r, {0.75f, 0.75f}, textured(name, art::reticle(player)));
    engine::GameObject& reloadTimer = object(w, std::string(name) + " Reload", {}, &r);
    reloadTimer.addComponent<Reload>();
    // Both timers start switched off; the controller receives pointers to them below, as
    // reloadController and fireRateController.
    reloadTimer.setActive(false);
    engine::GameObject& coolDown = object(w, std::string(name) + " Cool-down", {}, &r);
    coolDown.addComponent<CoolDown>();
    coolDown.setActive(false);

    auto& c = r.addComponent<Controller>();
    c.machineGun = kValues.machineGun;
    c.canShoot = true;
    c.clipSize = kValues.clipSize;
    // The clip starts full: 30 rounds loaded and 90 in reserve, 120 in all.
    c.bulletsToUse = kValues.clipSize;
    c.ammuReserve = kValues.ammuReserve;
    c.fireRate = kValues.fireRate;
    c.reloadSpeed = kValues.reloadSpeed;
    c.layers = engine::layerBit(kValues.backdropLayer);
    c.reloadController = &reloadTimer;
    c.fireRateController = &coolDown;
    c.camera = &camera;
    c.reticle = &r;
    c.backBoard = &backdrop;

    // The target starts level with the reticle in x but one unit above the backdrop's position in
    // y, so the backdrop must be placed before this runs.
    engine::GameObject& t =
        object(w, torsoName, {at.x, backdrop.transform().position().y + 1.0f, 0.0f});
    auto& tt = t.addComponent<Torso>();
    tt.camera = &camera;
    tt.reticle = &r;
    tt.backBoard = &backdrop;
    tt.layers = engine::layerBit(kValues.backdropLayer);
    torso = &t;
    return r;
}

}  // namespace

// Reticles come first because each player takes references to its reticle and torso target; the
// figures come last because they hang from the player objects. Player two is built without any
// condition, and the result gives the caller its three objects. The returned pointers own nothing.
CityPlayers buildPlayers(engine::World& w, engine::Camera& camera, engine::GameObject& backdrop,
                         engine::GameObject& bullet, const CityHud& hud, SceneRemover& controller) {
    const PlayerDisplays& hud1 = hud.one;
    const PlayerDisplays& hud2 = hud.two;
    // Aim: reticles with their timers, torso targets for the upper bodies.
    engine::GameObject* torso1 = nullptr;
    engine::GameObject* torso2 = nullptr;
    engine::GameObject& reticle1 =
        buildReticle<ReticleController, FireRateController, Reloading, TorsoTarget>(
            w, "Reticle", "Torso Target", 1, {2.0f, 0.0f, 0.0f}, camera, backdrop, torso1);
    engine::GameObject& reticle2 =
        buildReticle<ReticleController2, FireRateController1, Reloading1, TorsoTarget2>(
            w, "Reticle2", "Torso Target 2", 2, {4.0f, 0.0f, 0.0f}, camera, backdrop, torso2);

    auto shot = art::sound(art::Sound::Shot);
    auto hurt = art::sound(art::Sound::Hurt);
    auto death = art::sound(art::Sound::Death);
    // Half the body's height above the floor: -3.5 + 0.9 = -2.6, so the body's lower edge starts
    // exactly on the floor.
    const float standY = kFloorTop + kPlayerHeight * 0.5f;
    auto& one = buildPlayer<PlayerMovement, Guns>(
        w, {"Player", "Player", "Spine", "Gun", "Chamber", "Fire", {-4.0f, standY, 0.0f}}, bullet,
        reticle1, *torso1, camera, hud1, shot, hurt, death);
    // Object name and tag differ here: "Player 2" has a space and the tag "Player2" has none, so a
    // lookup must use the right one.
    auto& second = buildPlayer<Player2Movement, Guns2>(
        w, {"Player 2", "Player2", "Spine 2", "Gun 2", "Chamber 2", "Fire2", {4.0f, standY, 0.0f}},
        bullet, reticle2, *torso2, camera, hud2, shot, hurt, death);

    // Each player carries all nine figures; the controller shows the chosen one.
    for (int k = 1; k <= 9; ++k) {
        // model(k) and model2(k) give assignable slots numbered from 1, as the figures are. Each
        // figure is parented to its player and so moves with it; eighteen are made in all.
        controller.model(k) =
            &makeCharacterModel(w, k, fmt::format("Character {}", k), {}, 1.0f, &one.gameObject());
        controller.model2(k) = &makeCharacterModel(w, k, fmt::format("Character 2-{}", k), {}, 1.0f,
                                                   &second.gameObject());
    }
    return {&reticle2, torso2, &second.gameObject()};
}

}  // namespace game::city_scene
