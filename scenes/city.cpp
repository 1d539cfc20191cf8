// "City": the level. The floor and the backdrop with its banners, the players
// as their chosen characters with their guns, the reticles with their timers,
// the bullet template and the heads-up display.
#include <fmt/format.h>

#include <array>
#include <string>

#include "content/character_choice.h"
#include "leaderboard/score_uploading.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/guns.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"
#include "player/thumb_pad.h"
#include "scenes/builders.h"
#include "scenes/character_figures.h"
#include "scenes/city_enemies.h"
#include "scenes/scenes.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "ui/hud.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

// ---- scene values -----------------------------------------------------------------------
// Chosen for play at 30 frames per second on the 800 x 480 screen, where the
// camera shows 16.7 x 10 world units.
struct CityValues {
    // The players: 5 units/s crosses the screen in about 3 s; with the level's
    // gravity a jump of 9 units/s rises 1.6 units and lands after 0.7 s.
    int runSpeed = 5;
    int jumpHeight = 9;
    glm::vec3 gravity{0.0f, -25.0f, 0.0f};
    int startHP = 3;
    int startMaxHP = 3;
    int weaponNum = 1;
    // The weapon: a held trigger or finger fires about four shots a second.
    int clipSize = 30;
    int ammuReserve = 90;
    float fireRate = 0.12f;
    float reloadSpeed = 1.5f;
    bool machineGun = true;
    // A push of 1200 on a bullet of mass 1 over one 0.02 s step: 24 units/s.
    int gunForce = 1200;
    float bulletMass = 1.0f;
    // Touch rays hit only the backdrop's layer.
    int backdropLayer = 8;
    // The thumb rests at x = 102 px, inside the pad's stop window (90..115).
    glm::vec2 padCentre{102.0f, 80.0f};
    float padReach = 50.0f;
};
const CityValues kValues;

// World layout (the camera looks along +z at the x-y plane).
constexpr float kFloorTop = -3.5f;
constexpr float kBackdropZ = 2.0f;
constexpr float kPlayerHeight = 1.8f;
constexpr float kPlayerWidth = 0.8f;

// Four advertisement places along the backdrop, above the players' heads and
// below the band the drifters keep to.
constexpr glm::vec2 kBannerSize{3.2f, 0.8f};
constexpr std::array<glm::vec3, 4> kBannerPlaces{{
    {-6.0f, -0.6f, kBackdropZ - 0.1f},
    {-2.0f, -0.6f, kBackdropZ - 0.1f},
    {2.0f, -0.6f, kBackdropZ - 0.1f},
    {6.0f, -0.6f, kBackdropZ - 0.1f},
}};

// ---- the heads-up display, in screen pixels ----------------------------------------------
/// A label that shows one of the reticle's figures (`GUIText`).
struct Readout {
    LabelLayout label;
    int dataType;  ///< 0 the reserve, 1 the clip, 3 the weapon's name
};

struct HudLayout {
    // clang-format off
    //                         name                text          at          size       font
    LabelLayout health        {"HP",               "Health: 3",  {90, 455},  {200, 32}, 20};
    LabelLayout score         {"Score",            "Score: 0",   {400, 455}, {200, 32}, 22};
    LabelLayout character     {"Character Name",   "",           {90, 395},  {200, 32}, 16};  // one a character
    LabelLayout pauseTitle    {"Pause Title",      "Paused",     {400, 300}, {200, 32}, 40};
    LabelLayout pauseScore    {"Pause Score",      "0",          {400, 250}, {200, 32}, 26};
    LabelLayout gameOverTitle {"Game Over Title",  "Game Over",  {400, 320}, {200, 32}, 44};
    LabelLayout gameOverScore {"Game Over Score",  "0",          {400, 260}, {200, 32}, 28};
    LabelLayout bestLabel     {"Best Label",       "Best",       {360, 210}, {80, 28},  20};
    LabelLayout bestScore     {"Best Score",       "0",          {440, 210}, {80, 28},  20};
    ButtonLayout pause        {"Pause Button",     "II",         {770, 455}, {44, 36}};
    ButtonLayout resume       {"Resume Button",    "Resume",     {400, 180}, {160, 44}};
    ButtonLayout retry        {"Retry Button",     "Play again", {310, 140}, {170, 44}};
    ButtonLayout mainMenu     {"Main Menu Button", "Main menu",  {490, 140}, {170, 44}};
    std::array<Readout, 3> readouts{{
        {{                     "Ammo Clip",        "30",         {690, 40},  {60, 32},  24}, 1},
        {{                     "Ammo Reserve",     "90",         {750, 40},  {60, 32},  18}, 0},
        {{                     "Weapon",           "",           {720, 75},  {120, 28}, 18}, 3},
    }};
    //                         name                at                 size                 colour
    ImageLayout pad           {"Move Pad",         kValues.padCentre, {150, 90},           {1, 1, 1, 0.15f}};
    ImageLayout thumb         {"Move Thumb",       kValues.padCentre, {44, 44},            {1, 1, 1, 0.6f}};
    ImageLayout pausePanel    {"Pause Panel",      kScreenCentre,     engine::kScreenSize, {0, 0, 0, 0.55f}};
    ImageLayout gameOverPanel {"Game Over Panel",  kScreenCentre,     engine::kScreenSize, {0.2f, 0, 0, 0.6f}};
    // Six hearts in a row from the first; the last three are extra capacity, each
    // with a marker ("Heart Capacity N") behind it that shows it can be filled.
    ImageLayout heart         {"Heart",            {30, 425},         {20, 20},            {0.9f, 0.15f, 0.2f, 1}};
    ImageLayout capacity      {"Heart Capacity",   {30, 425},         {26, 26},            {1, 1, 1, 0.35f}};
    float heartSpacing = 28.0f;
    // clang-format on
};
const HudLayout kHud;

/// Keeps touches on a control from aiming: the ray meets this before the wall.
void shieldTouches(engine::World& w, const engine::Camera& camera, const std::string& name,
                   glm::vec2 screenAt, glm::vec2 screenSize) {
    glm::vec3 centre = camera.viewportToWorldPoint(camera.screenToViewportPoint({screenAt, 0.0f}));
    glm::vec3 corner = camera.viewportToWorldPoint(
        camera.screenToViewportPoint({screenAt + screenSize * 0.5f, 0.0f}));
    engine::GameObject& o = object(w, name, {centre.x, centre.y, kBackdropZ - 0.5f});
    o.layer = kValues.backdropLayer;
    box(o, {2.0f * (corner.x - centre.x), 2.0f * (corner.y - centre.y), 0.2f}, true);
}

struct PlayerParts {
    const char* object;
    const char* tag;
    const char* spine;
    const char* gun;
    const char* chamber;
    const char* flash;
    glm::vec3 start;
};

struct Hud {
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

template <class Movement, class Gun>
Movement& buildPlayer(engine::World& w, const PlayerParts& parts, engine::GameObject& bullet,
                      engine::GameObject& reticle, engine::GameObject& torsoTarget,
                      engine::Camera& camera, const Hud& hud,
                      std::shared_ptr<engine::AudioClip> shot,
                      std::shared_ptr<engine::AudioClip> hurt,
                      std::shared_ptr<engine::AudioClip> death) {
    engine::GameObject& p = object(w, parts.object, parts.start);
    p.tag = parts.tag;
    box(p, {kPlayerWidth, kPlayerHeight, 0.8f});
    // The feet: a thin trigger that overlaps the floor while standing on it.
    box(p, {kPlayerWidth * 0.75f, 0.2f, 0.6f}, true, {0.0f, -kPlayerHeight * 0.5f, 0.0f});
    auto& body = p.addComponent<engine::RigidBody>();
    body.friction = 0.0f;  // the controller sets the run speed; the floor must not eat it
    p.addComponent<engine::Animator>();
    p.addComponent<engine::AudioSource>();

    engine::GameObject& spine = object(w, parts.spine, {0.0f, 0.5f, 0.0f}, &p);
    engine::GameObject& gun = object(w, parts.gun, {0.0f, 0.0f, 0.0f}, &spine);
    look(gun, {0.3f, 0.3f}, {0.2f, 0.2f, 0.2f, 1.0f});
    gun.addComponent<BulletAim>().reticleAim = &reticle;
    object(w, parts.chamber, {0.0f, 0.0f, 1.1f}, &gun);
    engine::GameObject& flash = object(w, parts.flash, {0.0f, 0.0f, 1.2f}, &gun);
    auto& sprite = flash.addComponent<engine::SpriteRenderer>();
    sprite.size = {0.5f, 0.5f};
    sprite.sharedMaterial =
        std::make_shared<engine::Material>("Muzzle flash", glm::vec4(1.0f, 0.85f, 0.3f, 1.0f));
    flash.addComponent<engine::Light>();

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
    m.hurt = std::move(hurt);
    m.death = std::move(death);

    auto& g = p.addComponent<Gun>();
    g.speed = kValues.gunForce;
    g.Bullet = &bullet;
    g.clip = std::move(shot);
    p.addComponent<WeaponSwitch>();
    p.addComponent<IncreaseLayerWeight>();
    return m;
}

template <class Controller, class CoolDown, class Reload, class Torso>
engine::GameObject& buildReticle(engine::World& w, const char* name, const char* torsoName,
                                 glm::vec3 at, engine::Camera& camera, engine::GameObject& backdrop,
                                 engine::GameObject*& torso) {
    engine::GameObject& r = object(w, name, at);
    look(r, {0.5f, 0.5f}, {1.0f, 0.2f, 0.2f, 0.9f});
    engine::GameObject& reloadTimer = object(w, std::string(name) + " Reload", {}, &r);
    reloadTimer.addComponent<Reload>();
    reloadTimer.setActive(false);
    engine::GameObject& coolDown = object(w, std::string(name) + " Cool-down", {}, &r);
    coolDown.addComponent<CoolDown>();
    coolDown.setActive(false);

    auto& c = r.addComponent<Controller>();
    c.machineGun = kValues.machineGun;
    c.canShoot = true;
    c.clipSize = kValues.clipSize;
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

void buildCity(engine::World& w) {
    engine::Physics::setGravity(kValues.gravity);
    const bool two = w.settings().on(kTwoPlayers);
    if (engine::GameObject* persistent = w.find(kPersistentObjectName))
        if (auto* record = persistent->getComponent<SceneHandler>()) record->multiplayer = two;

    engine::Camera& camera = game::camera(w);
    camera.background = {0.10f, 0.12f, 0.18f, 1.0f};

    // The playfield.
    engine::GameObject& floor = object(w, "Floor", {0.0f, kFloorTop - 0.5f, 0.0f});
    floor.tag = "Floor";
    box(floor, {40.0f, 1.0f, 2.0f});
    look(floor, {40.0f, 1.0f}, {0.30f, 0.28f, 0.26f, 1.0f});
    engine::GameObject& backdrop = object(w, "Backdrop", {0.0f, 0.0f, kBackdropZ});
    backdrop.tag = "Wall";
    backdrop.layer = kValues.backdropLayer;
    box(backdrop, {40.0f, 20.0f, 0.2f});
    look(backdrop, {40.0f, 20.0f}, {0.16f, 0.18f, 0.26f, 1.0f});
    for (std::size_t place = 0; place < kBannerPlaces.size(); ++place)
        banner(w, "Banner " + std::to_string(place + 1), int(place) + 1, kBannerPlaces[place],
               kBannerSize);
    for (float side : {-1.0f, 1.0f}) {
        engine::GameObject& wall =
            object(w, side < 0 ? "Left Wall" : "Right Wall", {side * 8.6f, 0.0f, 0.0f});
        box(wall, {0.5f, 20.0f, 2.0f});
    }

    // The bullet template: copies fly without gravity and live 1.3 s.
    engine::GameObject& bullet = w.createTemplate("Bullet");
    bullet.tag = "Bullet";
    box(bullet, {0.25f, 0.25f, 0.25f}, true);
    auto& bulletBody = bullet.addComponent<engine::RigidBody>();
    bulletBody.mass = kValues.bulletMass;
    bulletBody.isKinematic = true;
    bulletBody.useGravity = false;
    look(bullet, {0.25f, 0.12f}, {1.0f, 0.9f, 0.4f, 1.0f});

    // The heads-up display.
    Hud hud;
    label(w, kHud.health);
    for (int k = 0; k < 6; ++k) {
        const glm::vec2 step{kHud.heartSpacing * float(k), 0.0f};
        const std::string number = std::to_string(k + 1);
        if (k >= 3) {
            const std::string name = std::string(kHud.capacity.name) + " " + number;
            hud.markers[k - 3] = &image(w, {name.c_str(), kHud.capacity.at + step,
                                            kHud.capacity.size, kHud.capacity.color})
                                      .gameObject();
            hud.markers[k - 3]->setActive(false);
        }
        const std::string name = std::string(kHud.heart.name) + " " + number;
        hud.hearts[k] =
            &image(w, {name.c_str(), kHud.heart.at + step, kHud.heart.size, kHud.heart.color})
                 .gameObject();
    }
    hud.score = &label(w, kHud.score);
    for (const Readout& readout : kHud.readouts)
        label(w, readout.label).gameObject().addComponent<GUIText>().dataType = readout.dataType;

    engine::Image& pad = image(w, kHud.pad);
    hud.thumb = &image(w, kHud.thumb);
    auto& thumbPad = pad.gameObject().addComponent<ThumbPad>();
    thumbPad.thumb = hud.thumb;
    thumbPad.reach = kValues.padReach;

    hud.pause = &button(w, kHud.pause);
    engine::GameObject& pausePanel = image(w, kHud.pausePanel).gameObject();
    label(w, kHud.pauseTitle, &pausePanel);
    hud.scorePause = &label(w, kHud.pauseScore, &pausePanel);
    engine::Button& resume = button(w, kHud.resume, &pausePanel);
    auto& enabler = hud.pause->gameObject().addComponent<GUIEnabler>();
    enabler.PAUSE = &pausePanel;
    hud.pause->bind(enabler, "Pause");
    resume.bind(enabler, "PauseRelease");
    pausePanel.setActive(false);

    hud.gameOver = &image(w, kHud.gameOverPanel).gameObject();
    label(w, kHud.gameOverTitle, hud.gameOver);
    hud.scoreGameOver = &label(w, kHud.gameOverScore, hud.gameOver);
    label(w, kHud.bestLabel, hud.gameOver);
    hud.scoreHighest = &label(w, kHud.bestScore, hud.gameOver);
    engine::Button& again = button(w, kHud.retry, hud.gameOver);
    engine::Button& toMenu = button(w, kHud.mainMenu, hud.gameOver);
    hud.gameOver->setActive(false);

    auto& controller = w.createObject("SceneRemover").addComponent<SceneRemover>();
    controller.LevelNum = int(Route::City);
    // The characters come from the record; the label of player one's names them
    // (with the server's names) on the HUD and, at game over, on the leaderboard.
    for (int k = 1; k <= 9; ++k) {
        const std::string name = std::string(kHud.character.name) + fmt::format(" {}", k);
        auto& label = game::label(w, {name.c_str(), characterName(k), kHud.character.at,
                                      kHud.character.size, kHud.character.fontSize});
        label.gameObject().addComponent<CharacterName>().slotnum = k - 1;
        controller.nameLabel(k) = &label;
    }
    controller.currentName = controller.nameLabel(1);
    again.bind(controller, "Retry");
    toMenu.bind(controller, "MainMenu");

    // Aim: reticles with their timers, torso targets for the upper bodies.
    engine::GameObject* torso1 = nullptr;
    engine::GameObject* torso2 = nullptr;
    engine::GameObject& reticle1 =
        buildReticle<ReticleController, FireRateController, Reloading, TorsoTarget>(
            w, "Reticle", "Torso Target", {2.0f, 0.0f, 0.0f}, camera, backdrop, torso1);
    engine::GameObject& reticle2 =
        buildReticle<ReticleController2, FireRateController1, Reloading1, TorsoTarget2>(
            w, "Reticle2", "Torso Target 2", {4.0f, 0.0f, 0.0f}, camera, backdrop, torso2);

    auto shot = engine::AudioClip::tone("Shot", 0.06, 180.0);
    auto hurt = engine::AudioClip::tone("Hurt", 0.15, 300.0);
    auto death = engine::AudioClip::tone("Death", 0.6, 110.0);
    const float standY = kFloorTop + kPlayerHeight * 0.5f;
    auto& one = buildPlayer<PlayerMovement, Guns>(
        w, {"Player", "Player", "Spine", "Gun", "Chamber", "Fire", {-3.0f, standY, 0.0f}}, bullet,
        reticle1, *torso1, camera, hud, shot, hurt, death);
    auto& second = buildPlayer<Player2Movement, Guns2>(
        w, {"Player 2", "Player2", "Spine 2", "Gun 2", "Chamber 2", "Fire2", {3.0f, standY, 0.0f}},
        bullet, reticle2, *torso2, camera, hud, shot, hurt, death);

    // Each player carries all nine figures; the controller shows the chosen one.
    for (int k = 1; k <= 9; ++k) {
        controller.model(k) =
            &makeCharacterModel(w, k, fmt::format("Character {}", k), {}, 1.0f, &one.gameObject());
        controller.model2(k) = &makeCharacterModel(w, k, fmt::format("Character 2-{}", k), {}, 1.0f,
                                                   &second.gameObject());
    }

    // Touches on the pad and the pause button steer and pause; they do not aim.
    shieldTouches(w, camera, "Pad Shield", kHud.pad.at, kHud.pad.size);
    shieldTouches(w, camera, "Pause Shield", kHud.pause.at, kHud.pause.size);

    addCityEnemies(w);

    if (!two) {
        second.gameObject().setActive(false);
        reticle2.setActive(false);
        torso2->setActive(false);
    }
}

}  // namespace

void registerCityScene(engine::World& world) { world.registerScene("City", buildCity); }

}  // namespace game
