// "City": the level. The floor and the backdrop with its banners, the players
// as their chosen characters with their guns, the reticles with their timers,
// the bullet template and the heads-up display.
#include <fmt/format.h>

#include <array>
#include <string>

#include "art/character_figures.h"
#include "art/city_art.h"
#include "content/character_choice.h"
#include "leaderboard/score_uploading.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/animation.h"
#include "platform/render/effects.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "player/guns.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"
#include "player/thumb_pad.h"
#include "scenes/builders.h"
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
    glm::vec2 padCentre{102.0f, 80.0f};
    glm::vec2 pad2Centre{102.0f, 178.0f};
    float padReach = 50.0f;
};
const CityValues kValues;

// World layout (the camera looks along +z at the x-y plane).
constexpr float kFloorTop = -3.5f;
constexpr float kBackdropZ = 2.0f;
constexpr float kPlayerHeight = 1.8f;
constexpr float kPlayerWidth = 0.8f;
/// The camera's view in world units.
constexpr glm::vec2 kViewSize{engine::kScreenWidth / art::kPixelsPerUnit, 10.0f};
/// World units that `pixels` of the level's pictures cover.
constexpr float units(float pixels) { return pixels / art::kPixelsPerUnit; }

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

// ---- the heads-up display, in screen pixels ----------------------------------------------
/// A label that shows one of the reticle's figures (`GUIText`).
struct Readout {
    LabelLayout label;
    int dataType;  ///< 0 the reserve, 1 the clip, 3 the weapon's name
};

/// What one player's controller shows: its own score, hearts and capacity
/// markers along the top, and its rows on the pause and game-over panels.
struct PlayerHudLayout {
    LabelLayout score;
    ImageLayout heart;     ///< the first of six, the rest follow `heartStep` apart
    ImageLayout capacity;  ///< behind each heart; 4 to 6 show the extra capacity gained
    float heartStep;
    LabelLayout pauseCaption;
    LabelLayout pauseScore;
    LabelLayout gameOverCaption;
    LabelLayout gameOverScore;
    LabelLayout bestScore;
};

constexpr glm::vec4 kHeartRed{0.92f, 0.16f, 0.24f, 1.0f};
constexpr glm::vec4 kCapacityGrey{1.0f, 1.0f, 1.0f, 0.7f};

// clang-format off
// One player: the top line holds the hearts and the score on the left; the
// panels show one score row (and the best).
constexpr PlayerHudLayout kSoloHud{
    //  name                  text         at           size        font
    {"Score",                 "Score: 0",  {250, 458},  {190, 30},  22},
    {"Heart 1",                            {22, 458},   {24, 24},   kHeartRed},
    {"Heart Capacity 1",                   {22, 458},   {24, 24},   kCapacityGrey},
    24.0f,
    {"Pause Score Caption",   "Score",     {340, 268},  {140, 34},  24},
    {"Pause Score",           "0",         {470, 268},  {140, 34},  26},
    {"Game Over Score Caption", "Score",   {330, 292},  {140, 34},  24},
    {"Game Over Score",       "0",         {470, 292},  {160, 34},  28},
    {"Best Score",            "0",         {470, 252},  {160, 34},  24},
};
// Two players: player one on the left of the top line, player two on the
// right; the panels show a row each.
constexpr std::array<PlayerHudLayout, 2> kDuoHud{{
    {{"Score",                "Score: 0",  {250, 458},  {190, 30},  22},
     {"Heart 1",                           {22, 458},   {24, 24},   kHeartRed},
     {"Heart Capacity 1",                  {22, 458},   {24, 24},   kCapacityGrey},
     24.0f,
     {"Pause Score Caption",  "Player 1",  {330, 282},  {150, 32},  22},
     {"Pause Score",          "0",         {470, 282},  {140, 32},  24},
     {"Game Over Score Caption", "Player 1", {300, 282}, {150, 32}, 22},
     {"Game Over Score",      "0",         {430, 282},  {120, 32},  24},
     {"Best Score",           "0",         {550, 282},  {120, 32},  22}},
    {{"Score 2",              "Score: 0",  {530, 458},  {150, 30},  22},
     {"Heart 2-1",                         {612, 458},  {24, 24},   {0.95f, 0.55f, 0.15f, 1.0f}},
     {"Heart Capacity 2-1",                {612, 458},  {24, 24},   kCapacityGrey},
     24.0f,
     {"Pause Score Caption 2", "Player 2", {330, 246},  {150, 32},  22},
     {"Pause Score 2",        "0",         {470, 246},  {140, 32},  24},
     {"Game Over Score Caption 2", "Player 2", {300, 248}, {150, 32}, 22},
     {"Game Over Score 2",    "0",         {430, 248},  {120, 32},  24},
     {"Best Score 2",         "0",         {550, 248},  {120, 32},  22}},
}};
// clang-format on

struct HudLayout {
    // clang-format off
    //                         name                text         at          size       font
    LabelLayout health        {"HP",               "Health: 6", {400, 458}, {150, 30}, 18};
    LabelLayout character     {"Character Name",   "",          {76, 434},  {120, 22}, 14};  // one a character
    LabelLayout pauseTitle    {"Pause Title",      "Paused",    {400, 330}, {320, 56}, 40};
    LabelLayout gameOverTitle {"Game Over Title",  "Game Over", {400, 350}, {400, 60}, 44};
    LabelLayout bestCaption   {"Best Caption",     "Best",      {330, 252}, {140, 34}, 22};
    LabelLayout columnScore   {"Score Column",     "Score",     {430, 316}, {120, 28}, 18};
    LabelLayout columnBest    {"Best Column",      "Best",      {550, 316}, {120, 28}, 18};
    ButtonLayout pause        {"Pause Button",     "II",        {775, 458}, {40, 32}};
    ButtonLayout resume       {"Resume Button",    "Resume",    {400, 200}, {200, 44}};
    ButtonLayout pauseMenu    {"Pause Menu Button", "Main menu", {400, 148}, {200, 44}};
    ButtonLayout retry        {"Retry Button",     "Play again", {310, 158}, {170, 44}};
    ButtonLayout mainMenu     {"Main Menu Button", "Main menu", {490, 158}, {170, 44}};
    std::array<Readout, 3> readouts{{
        {{                     "Ammo Clip",        "30",        {690, 40},  {60, 32},  24}, 1},
        {{                     "Ammo Reserve",     "90",        {750, 40},  {60, 32},  18}, 0},
        {{                     "Weapon",           "",          {720, 75},  {120, 28}, 18}, 3},
    }};
    //                         name                at                 size                 colour
    ImageLayout pad           {"Move Pad",         kValues.padCentre, {150, 90},           {0.6f, 0.9f, 1, 0.55f}};
    ImageLayout thumb         {"Move Thumb",       kValues.padCentre, {44, 44},            {0.6f, 0.9f, 1, 0.75f}};
    // Player two's pad rests in the same stop window, above player one's.
    ImageLayout pad2          {"Move Pad 2",       kValues.pad2Centre, {150, 90},          {1, 0.75f, 0.45f, 0.55f}};
    ImageLayout thumb2        {"Move Thumb 2",     kValues.pad2Centre, {44, 44},           {1, 0.75f, 0.45f, 0.75f}};
    // The panels dim the whole screen and carry a box of their own in the middle.
    ImageLayout pausePanel    {"Pause Panel",      kScreenCentre,     engine::kScreenSize, {0, 0, 0, 0.6f}};
    ImageLayout pauseBox      {"Pause Box",        {400, 250},        {380, 270},          {0.09f, 0.11f, 0.17f, 0.95f}};
    ImageLayout gameOverPanel {"Game Over Panel",  kScreenCentre,     engine::kScreenSize, {0.04f, 0, 0.02f, 0.72f}};
    ImageLayout gameOverBox   {"Game Over Box",    {400, 255},        {460, 290},          {0.14f, 0.07f, 0.09f, 0.96f}};
    // clang-format on
};
const HudLayout kHud;

/// Keeps presses on a control from aiming: touch rays meet the shield before the
/// wall while the control shows (`TouchShield`).
void shieldTouches(engine::World& w, const engine::Camera& camera, engine::UiElement& control) {
    const glm::vec2 at = control.screenPosition();
    glm::vec3 centre = camera.viewportToWorldPoint(camera.screenToViewportPoint({at, 0.0f}));
    glm::vec3 corner =
        camera.viewportToWorldPoint(camera.screenToViewportPoint({at + control.size * 0.5f, 0.0f}));
    engine::GameObject& o =
        object(w, control.gameObject().name() + " Shield", {centre.x, centre.y, kBackdropZ - 0.5f});
    o.layer = kValues.backdropLayer;
    box(o, {2.0f * (corner.x - centre.x), 2.0f * (corner.y - centre.y), 0.2f}, true);
    o.addComponent<TouchShield>().element = &control;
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

/// A player's score, hearts and capacity markers along the top, and its rows on
/// the two panels (under `pauseRows` and `gameOverRows`). `top` holds the top
/// line's pieces (so they show and hide with the player).
PlayerDisplays buildDisplays(engine::World& w, const PlayerHudLayout& layout,
                             engine::GameObject& top, engine::GameObject& pauseRows,
                             engine::GameObject& gameOverRows) {
    PlayerDisplays d;
    for (int k = 0; k < 6; ++k) {
        const glm::vec2 step{layout.heartStep * float(k), 0.0f};
        // "Heart 1" is followed by "Heart 2"..., "Heart 2-1" by "Heart 2-2"...
        auto numbered = [k](const char* first) {
            std::string name = first;
            return name.substr(0, name.size() - 1) + std::to_string(k + 1);
        };
        // An empty heart behind each heart the player can hold, so a lost one
        // leaves its outline: the first three always, 4 to 6 once gained (the
        // capacity the players start with shows from the start).
        const std::string markerName = numbered(layout.capacity.name);
        engine::Image& marker = image(w,
                                      {markerName.c_str(), layout.capacity.at + step,
                                       layout.capacity.size, layout.capacity.color},
                                      &top);
        marker.sprite = art::capacityIcon();
        if (k >= 3) {
            d.markers[k - 3] = &marker.gameObject();
            d.markers[k - 3]->setActive(kValues.startMaxHP > k);
        }
        const std::string name = numbered(layout.heart.name);
        engine::Image& heart = image(
            w, {name.c_str(), layout.heart.at + step, layout.heart.size, layout.heart.color}, &top);
        heart.sprite = art::heartIcon();
        d.hearts[k] = &heart.gameObject();
    }
    d.score = &label(w, layout.score, &top);
    label(w, layout.pauseCaption, &pauseRows);
    d.scorePause = &label(w, layout.pauseScore, &pauseRows);
    label(w, layout.gameOverCaption, &gameOverRows);
    d.scoreGameOver = &label(w, layout.gameOverScore, &gameOverRows);
    d.scoreHighest = &label(w, layout.bestScore, &gameOverRows);
    return d;
}

template <class Movement, class Gun>
Movement& buildPlayer(engine::World& w, const PlayerParts& parts, engine::GameObject& bullet,
                      engine::GameObject& reticle, engine::GameObject& torsoTarget,
                      engine::Camera& camera, const PlayerDisplays& hud,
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

    // A hit shows red on the figure and shakes the view; a reload is heard.
    auto& reactions = p.addComponent<engine::Reactions>();
    engine::Cue& hit = reactions.on(engine::Happening::Hit);
    hit.flash = {1.0f, 0.15f, 0.1f, 0.9f};
    hit.flashSeconds = 0.35f;
    hit.shake = kValues.hurtShake;
    reactions.on(engine::Happening::Reloading).sound = art::sound(art::Sound::Reload);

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
                                 int player, glm::vec3 at, engine::Camera& camera,
                                 engine::GameObject& backdrop, engine::GameObject*& torso) {
    engine::GameObject& r = object(w, name, at);
    look(r, {0.75f, 0.75f}, textured(name, art::reticle(player)));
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
    camera.background = {0.03f, 0.04f, 0.11f, 1.0f};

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

    // The bullet template: copies fly without gravity and live 1.3 s.
    engine::GameObject& bullet = w.createTemplate("Bullet");
    bullet.tag = "Bullet";
    box(bullet, {0.25f, 0.25f, 0.25f}, true);
    auto& bulletBody = bullet.addComponent<engine::RigidBody>();
    bulletBody.mass = kValues.bulletMass;
    bulletBody.isKinematic = true;
    bulletBody.useGravity = false;
    look(bullet, {0.6f, 0.15f}, textured("Bullet", art::bulletStreak())).alongMotion = true;

    // The heads-up display: the shared health label and weapon readouts, each
    // player's own displays, the pads, the pause button and the two panels.
    label(w, kHud.health);
    for (const Readout& readout : kHud.readouts)
        label(w, readout.label).gameObject().addComponent<GUIText>().dataType = readout.dataType;

    // Player two's displays are there in every game and show in a two-player one.
    // The top lines come before the panels, which lie over them.
    engine::GameObject& top1 = object(w, "Player 1 Display");
    engine::GameObject& top2 = object(w, "Player 2 Display");
    // The movement pads, one a player, both resting in the controllers' stop window.
    struct PadLayout {
        const ImageLayout& pad;
        const ImageLayout& thumb;
        const char* axis;
    };
    std::array<engine::Image*, 2> padImages{}, thumbs{};
    const std::array<PadLayout, 2> pads{
        {{kHud.pad, kHud.thumb, "Horizontal"}, {kHud.pad2, kHud.thumb2, "Horizontal 2"}}};
    for (std::size_t i = 0; i < pads.size(); ++i) {
        engine::Image& pad = *(padImages[i] = &image(w, pads[i].pad));
        pad.sprite = art::padRing();
        thumbs[i] = &image(w, pads[i].thumb, &pad.gameObject());
        thumbs[i]->sprite = art::padThumb();
        auto& thumbPad = pad.gameObject().addComponent<ThumbPad>();
        thumbPad.thumb = thumbs[i];
        thumbPad.reach = kValues.padReach;
        thumbPad.axis = pads[i].axis;
        if (i == 1 && !two) pad.gameObject().setActive(false);
    }

    // Escape pauses, resumes and, once the game is over, leads to the menu: the
    // way back is the topmost of these that takes a press.
    engine::Button& pauseButton = button(w, kHud.pause);
    pauseButton.isCancel = true;
    engine::GameObject& pausePanel = image(w, kHud.pausePanel).gameObject();
    image(w, kHud.pauseBox, &pausePanel);
    label(w, kHud.pauseTitle, &pausePanel);
    engine::Button& resume = button(w, kHud.resume, &pausePanel);
    resume.isCancel = true;
    engine::Button& pauseToMenu = button(w, kHud.pauseMenu, &pausePanel);
    auto& enabler = pauseButton.gameObject().addComponent<GUIEnabler>();
    enabler.PAUSE = &pausePanel;
    pauseButton.bind(enabler, "Pause");
    resume.bind(enabler, "PauseRelease");

    engine::GameObject& gameOver = image(w, kHud.gameOverPanel).gameObject();
    image(w, kHud.gameOverBox, &gameOver);
    label(w, kHud.gameOverTitle, &gameOver);
    if (two) {
        label(w, kHud.columnScore, &gameOver);
        label(w, kHud.columnBest, &gameOver);
    } else {
        label(w, kHud.bestCaption, &gameOver);
    }
    engine::Button& again = button(w, kHud.retry, &gameOver);
    engine::Button& toMenu = button(w, kHud.mainMenu, &gameOver);
    toMenu.isCancel = true;

    engine::GameObject& pauseRow2 = object(w, "Player 2 Pause Row", {}, &pausePanel);
    engine::GameObject& gameOverRow2 = object(w, "Player 2 Game Over Row", {}, &gameOver);
    PlayerDisplays hud1 = buildDisplays(w, two ? kDuoHud[0] : kSoloHud, top1, pausePanel, gameOver);
    PlayerDisplays hud2 = buildDisplays(w, kDuoHud[1], top2, pauseRow2, gameOverRow2);
    for (engine::GameObject* row : {&top2, &pauseRow2, &gameOverRow2}) row->setActive(two);
    pausePanel.setActive(false);
    gameOver.setActive(false);
    // Whichever player's game ends, the one panel shows with both rows.
    hud1.gameOver = hud2.gameOver = &gameOver;
    hud1.pause = hud2.pause = &pauseButton;
    hud1.thumb = thumbs[0];
    hud2.thumb = thumbs[1];

    auto& controller = w.createObject("SceneRemover").addComponent<SceneRemover>();
    controller.LevelNum = int(Route::City);
    // The characters come from the record; the label of player one's names them
    // on the HUD (under the hearts, with player one's top line; with the server's
    // names) and, at game over, on the leaderboard.
    for (int k = 1; k <= 9; ++k) {
        const std::string name = std::string(kHud.character.name) + fmt::format(" {}", k);
        auto& label = game::label(w,
                                  {name.c_str(), characterName(k), kHud.character.at,
                                   kHud.character.size, kHud.character.fontSize},
                                  &top1);
        label.gameObject().addComponent<CharacterName>().slotnum = k - 1;
        controller.nameLabel(k) = &label;
    }
    controller.currentName = controller.nameLabel(1);
    again.bind(controller, "Retry");
    toMenu.bind(controller, "MainMenu");
    pauseToMenu.bind(controller, "MainMenu");

    // Presses on the pads, the pause button and the panels steer, pause and
    // choose; they do not aim. The shields come before the reticles, so that each
    // frame they stand or fall before the reticles' touch rays are cast.
    const std::array<engine::UiElement*, 5> controls{padImages[0], padImages[1], &pauseButton,
                                                     &pausePanel.require<engine::Image>(),
                                                     &gameOver.require<engine::Image>()};
    for (engine::UiElement* control : controls) shieldTouches(w, camera, *control);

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
    const float standY = kFloorTop + kPlayerHeight * 0.5f;
    auto& one = buildPlayer<PlayerMovement, Guns>(
        w, {"Player", "Player", "Spine", "Gun", "Chamber", "Fire", {-4.0f, standY, 0.0f}}, bullet,
        reticle1, *torso1, camera, hud1, shot, hurt, death);
    auto& second = buildPlayer<Player2Movement, Guns2>(
        w, {"Player 2", "Player2", "Spine 2", "Gun 2", "Chamber 2", "Fire2", {4.0f, standY, 0.0f}},
        bullet, reticle2, *torso2, camera, hud2, shot, hurt, death);

    // Each player carries all nine figures; the controller shows the chosen one.
    for (int k = 1; k <= 9; ++k) {
        controller.model(k) =
            &makeCharacterModel(w, k, fmt::format("Character {}", k), {}, 1.0f, &one.gameObject());
        controller.model2(k) = &makeCharacterModel(w, k, fmt::format("Character 2-{}", k), {}, 1.0f,
                                                   &second.gameObject());
    }

    // Where the enemies' hits and lasers are heard, at the sound-effect volume.
    engine::GameObject& voice = object(w, "Effects Voice");
    voice.addComponent<engine::AudioSource>();
    voice.addComponent<SoundEffectVolume>();
    addCityEnemies(w, voice.require<engine::AudioSource>());

    if (!two) {
        second.gameObject().setActive(false);
        reticle2.setActive(false);
        torso2->setActive(false);
    }
}

}  // namespace

void registerCityScene(engine::World& world) { world.registerScene("City", buildCity); }

}  // namespace game
