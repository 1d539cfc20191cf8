// The City level's enemy side: the spawners with their spawn points and
// templates, the difficulty ramp and its hidden-extras speed-up, the wandering
// enemies with their guns, the boundary markers, and the pickups.
#include "scenes/city_enemies.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "art/city_art.h"
#include "content/banners.h"
#include "content/server_command.h"
#include "enemies/ai.h"
#include "enemies/difficulty.h"
#include "enemies/pickups.h"
#include "enemies/spawners.h"
#include "enemies/switches.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "player/player_movement.h"
#include "scenes/builders.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

// ---- scene values -------------------------------------------------------------------------
// The camera shows x from -8.3 to 8.3 and y from -5 to 5; the floor's top is at
// y = -3.5 and a standing player reaches up to y = -1.7. Every falling enemy that
// is not shot costs a health point when it reaches the floor or a player, so the
// pace is how many enemies a second must be shot: about 0.18 at the start, about
// 0.23 once the ramp has run (25 minutes), with ever more fireballs to dodge
// (one every 4 s at first, one every 1.5 s at the end) and a laser now and then.
struct PickupKind {
    const char* name;
    bool coin, heart, maxHeart, ammo;
    int score;
    float intervalMin, intervalMax;  ///< its own spawner's bounds
    art::Pickup look;
    glm::vec4 sparkle;  ///< the colour of the sparkle when it is taken
    glm::vec2 size;
};

/// Where a wandering enemy keeps to: its boundary markers stand outside these edges.
struct Band {
    float left, right, top, bottom;
};

struct CityEnemyValues {
    // Falling things (enemies, fireballs, pickups) pile up in eight columns; on a
    // layer of their own that ignores itself and the boundary markers, those
    // overlaps cost nothing. (Layer 8 is the backdrop's, which touch rays see.)
    int fallingLayer = 9;
    int markerLayer = 10;

    // Eight spawn points just above the top of the screen, 2 units apart.
    float spawnHeight = 6.0f;
    float spawnLeftmost = -7.0f;
    float spawnSpacing = 2.0f;

    // The enemy spawner: ordinary, tiny and big enemies. Ordinary ones fall at 2
    // to 8 units/s (1.2 to 4.8 s to the floor), tiny ones at 5 to 12.
    // A first game starts gently: over twenty seeds a player who does nothing
    // lasts about 40 s, a beginner who keeps moving and shooting about 2.5
    // minutes (bench/first_game.cpp). The ramp starts seven steps early and takes
    // 0.2 s off each interval every 115 s, 13 times; the fireballs are what ends
    // a long game, at about today's pace once the ramp has run.
    float ordinaryInterval = 9.0f;
    float tinyInterval = 24.0f;
    float bigInterval = 34.0f;
    int firstRampLevel = -7;
    glm::vec2 ordinarySize{0.9f, 0.9f};
    glm::vec2 tinySize{0.5f, 0.5f};
    glm::vec2 bigSize{1.5f, 1.5f};
    // The big one falls slowly (8 s to the floor); its hit points are its own
    // (ten shots wear it down).
    float bigSpeed = -1.2f;

    // Fireballs: no fall of their own, so the template carries a steady velocity
    // (2 s from the spawn points to a player's head); they live 4 s.
    float fireballMin = 3.3f;
    float fireballMax = 4.8f;
    glm::vec3 fireballVelocity{0.0f, -4.0f, 0.0f};
    float fireballRadius = 0.35f;

    // Pickups live 3 s: at 4 units/s they reach a player's head after 1.9 s.
    float pickupFall = -4.0f;
    // clang-format off
    std::array<PickupKind, 4> pickups{{
        // name         coin   heart  max    ammo   score  interval      look                      sparkle                     size
        {"Coin",        true,  false, false, false, 100,   3.0f,  6.0f,  art::Pickup::Coin,        {1.0f, 0.85f, 0.2f, 1.0f},  {0.6f, 0.6f}},
        {"Heart",       false, true,  false, false, 0,     18.0f, 30.0f, art::Pickup::Heart,       {1.0f, 0.4f, 0.5f, 1.0f},   {0.65f, 0.65f}},
        {"Extra Heart", false, false, true,  false, 0,     60.0f, 90.0f, art::Pickup::ExtraHeart,  {1.0f, 0.8f, 0.5f, 1.0f},   {0.75f, 0.75f}},
        {"Ammo",        false, false, false, true,  0,     12.0f, 20.0f, art::Pickup::Ammo,        {0.6f, 0.95f, 0.5f, 1.0f},  {0.7f, 0.7f}},
    }};
    // clang-format on

    // Wandering enemies: two, each in a band of its own, one over the other, so
    // that neither they nor their health labels ever overlap. They fly in from
    // either side, the first rightward, the second leftward.
    struct Drifter {
        glm::vec3 start;
        bool fromRight;  ///< flies in leftward; else its start-up rule kicks it rightward
        Band band;
    };
    std::array<Drifter, 2> drifters{{
        {{-10.0f, 2.4f, 0.0f}, false, {-7.5f, 7.5f, 2.7f, 2.0f}},
        {{10.0f, 0.8f, 0.0f}, true, {-7.5f, 7.5f, 1.5f, 0.0f}},
    }};
    // Between the bands the two inner markers share the gap; elsewhere they are deep.
    float outerMarker = 2.0f;
    float drifterSpeed = 2.5f;
    float drifterSpeedY = 1.2f;
    float drifterIntervalMin = 1.5f;  // horizontal reversal after 1.5 to 3.5 s
    float drifterIntervalMax = 3.5f;
    float drifterIntervalMinY = 1.0f;  // vertical after 1 to 2.5 s
    float drifterIntervalMaxY = 2.5f;
    float drifterFirstInterval =
        1.5f;                      // before the first draw: long enough to reach the drawing window
    float drifterPhaseMin = 2.0f;  // moving and hovering phases of 2 to 6 s
    float drifterPhaseMax = 6.0f;
    int drifterHealth = 40;
    float drifterRadius = 0.45f;
    // The health label: centred above the skin (1.17 units across), clear of it.
    float labelHeight = 0.85f;
    float labelSize = 0.36f;
    // Their guns: a laser every 30 to 40 s, pushed to 2.5 units/s (the players run
    // at 5: a step aside dodges it), so with a 1.3 s life it reaches 3.25 units:
    // only the lower one's lasers reach the players' heads, from not far aside.
    // A laser costs 3 to 9 hearts: the first comes a minute into the game, once a new
    // player has found the keys.
    int laserForce = 125;
    float laserMass = 1.0f;
    float laserRadius = 0.15f;
    float shotIntervalMin = 30.0f;
    float shotIntervalMax = 40.0f;
    float firstShot = 60.0f;  ///< seconds before a gun's first laser

    // Shown while the hidden extras' speed-up runs.
    LabelLayout ultimateBadge{"Ultimate Badge", "ULTIMATE", {400, 425}, {160, 40}, 16};
};
const CityEnemyValues kEnemyValues;

/// The right-hand marker carries the spelling of the staying rule, so that like
/// the other three it keeps pushing for as long as an enemy overlaps it.
constexpr const char* kRightMarkerTag = Ai::kRightMarkerStaying;

/// An enemy skin: the content store's shared material once it holds a downloaded
/// image, else this enemy's own built-in skin (the store's own built-ins, and the
/// fallback of a failed download, are one for the whole family).
std::shared_ptr<engine::Material> skin(engine::World& w, const char* shared, const char* name,
                                       art::Family family) {
    if (auto m = contentMaterial(w, shared); ServerCommand::isDownloaded(m)) return m;
    return textured(name, art::skin(family));
}

/// Sparks in `color` flying from where something was hit or burst.
engine::BurstStyle sparks(glm::vec4 color, int count, float speed, bool glow = false) {
    engine::BurstStyle b;
    b.count = count;
    b.color = color;
    b.speed = speed;
    b.glow = glow;
    return b;
}

/// What an enemy shows and sounds when it is hit and when it is shot down.
void reactsLikeAnEnemy(engine::GameObject& o, glm::vec4 color, engine::AudioSource& voice) {
    auto& reactions = o.addComponent<engine::Reactions>();
    engine::Cue& hit = reactions.on(engine::Happening::Hit);
    hit.flash = {1.0f, 1.0f, 1.0f, 0.9f};
    hit.flashSeconds = 0.12f;
    hit.burst = sparks({1.0f, 0.95f, 0.7f, 1.0f}, 5, 3.0f, true);
    hit.burst.life = 0.25f;
    hit.sound = engine::oneShot(art::sound(art::Sound::Hit), &voice);
    engine::Cue& down = reactions.on(engine::Happening::Destroyed);
    down.burst = sparks(color, 16, 5.5f, true);
    down.burst.size = 0.18f;
    down.sound = engine::oneShot(art::sound(art::Sound::Burst), &voice);
}

/// The skin families of `AiLogoHandler`.
enum SkinFamily { kFamilyT = 1, kFamilyM = 2, kFamilyB = 3 };

/// Gives each copy (or the one enemy) one of its family's five downloaded skins
/// on its own renderer, so that neighbouring enemies differ.
void wearsFamilySkin(engine::GameObject& o, SkinFamily family) {
    o.addComponent<AiLogoHandler>().ident = family;
}

/// A template that the spawners copy: a trigger ball and a body that physics moves
/// once the spawner has switched kinematic off. Balls, because the copies pile up
/// in eight columns and every overlapping pair is a contact to work out.
engine::GameObject& fallingTemplate(engine::World& w, const std::string& name,
                                    const std::string& tag, glm::vec2 size,
                                    std::shared_ptr<engine::Material> material,
                                    float radius = 0.0f) {
    engine::GameObject& t = w.createTemplate(name);
    t.tag = tag;
    t.layer = kEnemyValues.fallingLayer;
    auto& ball = t.addComponent<engine::SphereCollider>();
    ball.isTrigger = true;
    ball.radius = radius > 0.0f ? radius : 0.5f * std::max(size.x, size.y);
    auto& body = t.addComponent<engine::RigidBody>();
    body.isKinematic = true;
    body.useGravity = false;
    look(t, size, std::move(material));
    return t;
}

template <class S>
void placeSpawnPoints(S& spawner, engine::GameObject& moving,
                      const std::array<engine::GameObject*, 8>& fixed) {
    spawner.spawnPoint = &moving;
    engine::Weak<engine::GameObject>* points[] = {
        &spawner.spawnPoint1, &spawner.spawnPoint2, &spawner.spawnPoint3, &spawner.spawnPoint4,
        &spawner.spawnPoint5, &spawner.spawnPoint6, &spawner.spawnPoint7, &spawner.spawnPoint8};
    for (std::size_t i = 0; i < 8; ++i) *points[i] = fixed[i];
}

void marker(engine::World& w, const char* tag, glm::vec3 at, glm::vec3 size) {
    engine::GameObject& m = object(w, tag, at);
    m.tag = tag;
    m.layer = kEnemyValues.markerLayer;
    box(m, size, true);
}

engine::GameObject& drifter(engine::World& w, int index, const CityEnemyValues::Drifter& d,
                            engine::GameObject& laser, engine::AudioSource& voice) {
    const CityEnemyValues& v = kEnemyValues;
    engine::GameObject& e = w.createObject("Drim " + std::to_string(index + 1));
    e.tag = "Enemy";
    e.transform().setPosition(d.start);
    e.addComponent<engine::SphereCollider>().radius = v.drifterRadius;
    e.require<engine::SphereCollider>().isTrigger = true;
    auto& body = e.addComponent<engine::RigidBody>();
    body.useGravity = false;
    if (d.fromRight) body.velocity = {-v.drifterSpeed, 0.0f, 0.0f};
    // The body turns to face player one; its skin and label stay upright.
    engine::GameObject& skinObject = w.createObject("Drim Skin", &e);
    skinObject.addComponent<Upright>();
    look(skinObject, {2.6f * v.drifterRadius, 2.6f * v.drifterRadius},
         skin(w, "M1", "Drifter", art::Family::Drifter));
    wearsFamilySkin(skinObject, kFamilyM);

    engine::GameObject& label = w.createObject("Drim HP", &e);
    label.transform().localPosition = {0.0f, v.labelHeight, 0.0f};
    label.addComponent<Upright>();
    auto& text = label.addComponent<engine::TextMesh>();
    text.characterSize = v.labelSize;
    engine::GameObject& muzzle = w.createObject("Drim Muzzle", &e);
    muzzle.transform().localPosition = {0.0f, 0.0f, v.drifterRadius + 0.2f};

    auto& ai = e.addComponent<Ai>();
    ai.HP = &label;
    ai.speed = v.drifterSpeed;
    ai.speedY = v.drifterSpeedY;
    ai.speedLeft = v.drifterIntervalMin;
    ai.speedRight = v.drifterIntervalMax;
    ai.speedUp = v.drifterIntervalMinY;
    ai.speedDown = v.drifterIntervalMaxY;
    ai.moveNumber = ai.moveNumberY = v.drifterFirstInterval;
    ai.beginMoving = !d.fromRight;
    ai.beginMovingY = index % 2 == 0;
    ai.health = v.drifterHealth;
    ai.movementMin = v.drifterPhaseMin;
    ai.movementMax = v.drifterPhaseMax;

    auto& gun = e.addComponent<Shooting>();
    gun.speed = v.laserForce;
    gun.Bullet = &laser;
    gun.chamber = &muzzle;
    gun.difficultyMin = v.shotIntervalMin;
    gun.difficultyMax = v.shotIntervalMax;
    // The first laser would otherwise leave on the first frame, before anyone can react.
    gun.randomTime = v.firstShot;
    reactsLikeAnEnemy(e, {0.4f, 1.0f, 0.5f, 1.0f}, voice);
    engine::Cue& fired = e.require<engine::Reactions>().on(engine::Happening::Fired);
    fired.sound = engine::oneShot(art::sound(art::Sound::Laser), &voice);
    return e;
}

/// The eight fixed spawn points along the top and the one that moves among them.
struct SpawnPoints {
    std::array<engine::GameObject*, 8> fixed{};
    engine::GameObject* moving = nullptr;
};

SpawnPoints addSpawnPoints(engine::World& w) {
    const CityEnemyValues& v = kEnemyValues;
    SpawnPoints points;
    for (std::size_t i = 0; i < 8; ++i) {
        points.fixed[i] = &w.createObject("Spawn Point " + std::to_string(i + 1));
        points.fixed[i]->transform().setPosition(
            {v.spawnLeftmost + v.spawnSpacing * float(i), v.spawnHeight, 0.0f});
    }
    points.moving = &w.createObject("Spawn Point");
    points.moving->transform().setPosition(points.fixed[0]->transform().position());
    return points;
}

/// The enemy spawner and its three templates: ordinary, tiny and big bubbles.
engine::GameObject& addEnemySpawner(engine::World& w, engine::AudioSource& voice,
                                    const SpawnPoints& points) {
    const CityEnemyValues& v = kEnemyValues;
    engine::GameObject& ordinary = fallingTemplate(w, "Bubble", "Enemy", v.ordinarySize,
                                                   skin(w, "T1", "Bubble", art::Family::Bubble));
    engine::GameObject& tiny =
        fallingTemplate(w, "Tiny Bubble", "Enemy", v.tinySize,
                        skin(w, "T4", "Tiny Bubble", art::Family::TinyBubble));
    engine::GameObject& big = fallingTemplate(w, "Big Bubble", "Enemy", v.bigSize,
                                              skin(w, "B1", "Big Bubble", art::Family::BigBubble));
    reactsLikeAnEnemy(ordinary, {1.0f, 0.45f, 0.3f, 1.0f}, voice);
    reactsLikeAnEnemy(tiny, {1.0f, 0.75f, 0.3f, 1.0f}, voice);
    reactsLikeAnEnemy(big, {1.0f, 0.3f, 0.35f, 1.0f}, voice);
    wearsFamilySkin(ordinary, kFamilyT);
    wearsFamilySkin(tiny, kFamilyT);
    wearsFamilySkin(big, kFamilyB);
    big.require<engine::Reactions>().on(engine::Happening::Destroyed).burst.count = 28;
    auto& hazard = big.addComponent<Hp>();
    hazard.speed = v.bigSpeed;

    engine::GameObject& enemyGen = w.createObject("Enemy Spawner");
    auto& enemies = enemyGen.addComponent<ItemGenerator>();
    enemies.difficulty = v.ordinaryInterval;
    enemies.difficulty2 = v.tinyInterval;
    enemies.difficulty3 = v.bigInterval;
    enemies.bubble = &ordinary;
    enemies.tBubble = &tiny;
    enemies.bBubble = &big;
    placeSpawnPoints(enemies, *points.moving, points.fixed);
    return enemyGen;
}

/// The fireball template and its spawner.
engine::GameObject& addFireballSpawner(engine::World& w, const SpawnPoints& points) {
    const CityEnemyValues& v = kEnemyValues;
    engine::GameObject& fireball = w.createTemplate("Fireball");
    fireball.tag = "Fireball";
    fireball.layer = v.fallingLayer;
    auto& ball = fireball.addComponent<engine::SphereCollider>();
    ball.isTrigger = true;
    ball.radius = v.fireballRadius;
    auto& ballBody = fireball.addComponent<engine::RigidBody>();
    ballBody.isKinematic = true;
    ballBody.useGravity = false;
    ballBody.velocity = v.fireballVelocity;
    look(fireball, {3.2f * v.fireballRadius, 3.2f * v.fireballRadius},
         textured("Fireball", art::fireball()));
    auto& glow = fireball.addComponent<engine::Light>();
    glow.color = {1.0f, 0.5f, 0.1f, 1.0f};
    glow.range = 1.2f;

    engine::GameObject& fireGen = w.createObject("Fireball Spawner");
    auto& fireballs = fireGen.addComponent<ItemGenerator1>();
    fireballs.difficulty = v.fireballMin;
    fireballs.difficulty2 = v.fireballMax;
    fireballs.bubble = &fireball;
    fireballs.Coin = false;
    placeSpawnPoints(fireballs, *points.moving, points.fixed);
    return fireGen;
}

/// Pickups, each kind from its own spawner. Their sounds play on objects that
/// outlive the pickup, so a sound is not cut when its pickup is removed.
void addPickupSpawners(engine::World& w, const SpawnPoints& points) {
    const CityEnemyValues& v = kEnemyValues;
    engine::GameObject& pickupVoice = w.createObject("Pickup Sound");
    pickupVoice.addComponent<engine::AudioSource>();
    pickupVoice.require<engine::AudioSource>().clip = art::sound(art::Sound::Pickup);
    if (engine::GameObject* remover = w.find("SceneRemover")) {
        if (!remover->getComponent<engine::AudioSource>())
            remover->addComponent<engine::AudioSource>();
        if (auto* controller = remover->getComponent<SceneRemover>())
            controller->clip = art::sound(art::Sound::Coin);
    }
    for (const PickupKind& kind : v.pickups) {
        // Caught by its middle, not by the glint at its edge.
        engine::GameObject& t = fallingTemplate(w, kind.name, "Pickup", kind.size,
                                                textured(kind.name, art::pickup(kind.look)),
                                                0.4f * std::max(kind.size.x, kind.size.y));
        engine::BurstStyle& sparkle =
            t.addComponent<engine::Reactions>().on(engine::Happening::Taken).burst;
        sparkle = sparks(kind.sparkle, 12, 3.5f, true);
        sparkle.gravity = 2.0f;
        auto& item = t.addComponent<ItemFall1>();
        item.coin = kind.coin;
        item.heart = kind.heart;
        item.maxHeart = kind.maxHeart;
        item.ammo = kind.ammo;
        item.score = kind.score;
        item.difficulty = v.pickupFall;
        item.s = &pickupVoice.require<engine::AudioSource>();
        auto& spawner =
            w.createObject(std::string(kind.name) + " Spawner").addComponent<ItemGenerator1>();
        spawner.difficulty = kind.intervalMin;
        spawner.difficulty2 = kind.intervalMax;
        spawner.bubble = &t;
        spawner.Coin = true;
        placeSpawnPoints(spawner, *points.moving, points.fixed);
    }
}

/// The difficulty ramp, and the one-off speed-up that the hidden extras switch on.
void addDifficulty(engine::World& w, engine::GameObject& enemyGen, engine::GameObject& fireGen) {
    const CityEnemyValues& v = kEnemyValues;
    engine::GameObject& rampObject = w.createObject("Difficulty");
    auto& ramp = rampObject.addComponent<DifficultyAmp>();
    ramp.BubbleGen = &enemyGen;
    ramp.FireGen = &fireGen;
    ramp.level = v.firstRampLevel;
    engine::GameObject& ultimate = w.createObject("Ultimate Difficulty");
    ultimate.addComponent<utimateDifficulty>().d = &ramp;
    ultimate.setActive(false);
    auto& badge = label(w, v.ultimateBadge);
    badge.color = {1.0f, 0.3f, 0.3f, 1.0f};
    badge.gameObject().setActive(false);
    auto& extras = w.createObject("Extras Switch").addComponent<active>();
    extras.button = true;
    extras.nivium = &ultimate;
    extras.nivium2 = &badge.gameObject();
    ramp.nivium = &ultimate;
}

/// The wandering enemies and their laser template.
void addDrifters(engine::World& w, engine::AudioSource& voice) {
    const CityEnemyValues& v = kEnemyValues;
    engine::GameObject& laser = w.createTemplate("Laser");
    laser.tag = "Laser";
    auto& beam = laser.addComponent<engine::SphereCollider>();
    beam.isTrigger = true;
    beam.radius = v.laserRadius;
    auto& laserBody = laser.addComponent<engine::RigidBody>();
    laserBody.mass = v.laserMass;
    laserBody.isKinematic = true;
    laserBody.useGravity = false;
    look(laser, {0.8f, 0.2f}, textured("Laser", art::laserStreak())).alongMotion = true;
    for (std::size_t i = 0; i < v.drifters.size(); ++i)
        drifter(w, int(i), v.drifters[i], laser, voice);
}

/// The drifters' bands: markers on all four sides of each, as thick trigger slabs
/// (an enemy is pushed back for as long as it overlaps one). The two inner ones
/// split the gap between the bands.
void addDrifterBands(engine::World& w) {
    const CityEnemyValues& v = kEnemyValues;
    const Band& upper = v.drifters[0].band;
    const Band& lower = v.drifters[1].band;
    const float inner = 0.5f * (upper.bottom - lower.top);
    for (const auto& d : v.drifters) {
        const Band& b = d.band;
        const float above = &b == &lower ? inner : v.outerMarker;
        const float below = &b == &upper ? inner : v.outerMarker;
        const float side = v.outerMarker;
        const float midX = 0.5f * (b.left + b.right), midY = 0.5f * (b.top + b.bottom);
        const float width = b.right - b.left + 2 * side, height = b.top - b.bottom;
        marker(w, Ai::kLeftMarker, {b.left - side / 2, midY, 0.0f}, {side, height, 2.0f});
        marker(w, kRightMarkerTag, {b.right + side / 2, midY, 0.0f}, {side, height, 2.0f});
        marker(w, Ai::kUpperMarker, {midX, b.top + above / 2, 0.0f}, {width, above, 2.0f});
        marker(w, Ai::kLowerMarker, {midX, b.bottom - below / 2, 0.0f}, {width, below, 2.0f});
    }
}

}  // namespace

void addCityEnemies(engine::World& w, engine::AudioSource& voice) {
    const CityEnemyValues& v = kEnemyValues;
    w.physics().ignoreLayerCollision(v.fallingLayer, v.fallingLayer);
    w.physics().ignoreLayerCollision(v.fallingLayer, v.markerLayer);
    const SpawnPoints points = addSpawnPoints(w);
    engine::GameObject& enemyGen = addEnemySpawner(w, voice, points);
    engine::GameObject& fireGen = addFireballSpawner(w, points);
    addPickupSpawners(w, points);
    addDifficulty(w, enemyGen, fireGen);
    addDrifters(w, voice);
    addDrifterBands(w);
}

}  // namespace game
