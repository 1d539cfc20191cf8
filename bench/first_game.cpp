// How long a first game lasts, over many seeds, for three players: one who
// stands still and does nothing, one who keeps moving between the columns and
// holds the fire down (a script: the beginner who has found the keys and the
// mouse), and the bot. Each game runs headless at 30 frames a second until the
// game is over or the cap of game time is reached; the figures are the game
// time survived.
//
//   bench_first_game [--seeds N] [--cap SECONDS] [--players still,mover,bot]
//                    [--set NAME=VALUE]...
//
// --set tries other scene values without building the game again (hp, ordinary,
// tiny, big, fireMin, fireMax, level (the ramp's first step), reserve (the first
// ammunition besides the clip), laserForce, laserMin, laserMax, firstLaser).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "enemies/ai.h"
#include "enemies/difficulty.h"
#include "enemies/falling.h"
#include "enemies/spawners.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"

namespace {

constexpr double kFrame = 1.0 / 30.0;

/// The beginner: walks from one gap between the columns to the next and back,
/// stopping a moment in each, and holds the mouse a little below the falling
/// enemy nearest the floor, where a shot would meet it, so the gun fires
/// whenever it can. It never jumps, dodges, reloads by hand or goes for a pickup.
class Mover : public engine::Behaviour {
    VARNHOLT_COMPONENT(Mover, engine::Behaviour)
    void lateUpdate() override {
        engine::World& w = world();
        engine::GameObject* player = w.find("Player");
        engine::GameObject* pad = w.find("Move Pad");
        engine::GameObject* cameraObject = w.find("Main Camera");
        if (!player || !pad || !cameraObject || w.timeScale() == 0.0f) return;
        const float x = player->transform().position().x;
        const double now = w.time().time;
        // The gaps lie halfway between the eight columns (x = -7, -5, ... 7).
        const float goal = -6.0f + 2.0f * float(gap_);
        if (std::fabs(goal - x) < 0.3f) {
            if (arrived_ < 0.0) arrived_ = now;
            if (now - arrived_ > kDwell) {
                gap_ += step_;
                if (gap_ == 0 || gap_ == 6) step_ = -step_;
                arrived_ = -1.0;
            }
        }
        const glm::vec2 rest = pad->require<engine::Image>().screenPosition();
        const float push = std::fabs(goal - x) < 0.3f ? 0.0f : (goal > x ? 40.0f : -40.0f);
        touch(kMoveFinger, {rest.x + push, rest.y});
        const auto& camera = cameraObject->require<engine::Camera>();
        const engine::GameObject* lowest = nullptr;
        w.forEachObject([&](const engine::GameObject& o) {
            if (o.isTemplate() || !o.activeInHierarchy() || o.pendingDestroy()) return;
            if (!o.getComponent<game::FallingEnemy>() && !o.getComponent<game::Hp>()) return;
            const float y = o.transform().position().y;
            if (y < kSkyTop && (!lowest || y < lowest->transform().position().y)) lowest = &o;
        });
        if (!lowest) {
            lift(kAimFinger);
            return;
        }
        // Lead the target by the shot's flight from the player's shoulder.
        const glm::vec3 from = player->transform().position() + glm::vec3(0.0f, 0.5f, 0.0f);
        const glm::vec3 now0 = lowest->transform().position();
        const auto* body = lowest->getComponent<engine::RigidBody>();
        glm::vec3 at = now0;
        for (int round = 0; round < 3 && body; ++round)
            at = now0 + body->velocity * (glm::length(at - from) / kShotSpeed + kShotDelay);
        at.y = std::max(at.y, kLowestAim);
        glm::vec3 aim = camera.worldToScreenPoint(at);
        touch(kAimFinger, {aim.x, aim.y});
    }

private:
    static constexpr int kMoveFinger = 1, kAimFinger = 2;
    static constexpr double kDwell = 0.5;
    static constexpr float kSkyTop = 4.8f;  ///< what is higher is not yet on the screen
    static constexpr float kShotSpeed = game::Autoplay::kBulletSpeed;
    static constexpr float kShotDelay = 0.1f;   ///< from the touch to the bullet leaving
    static constexpr float kLowestAim = -1.5f;  ///< just over the players' heads
    void lift(int finger) {
        if (!down_[finger]) return;
        world().input().touch(finger, at_[finger], engine::TouchPhase::Ended);
        down_[finger] = false;
    }
    void touch(int finger, glm::vec2 at) {
        at_[finger] = at;
        world().input().touch(
            finger, at, down_[finger] ? engine::TouchPhase::Moved : engine::TouchPhase::Began);
        down_[finger] = true;
    }
    int gap_ = 1;
    int step_ = 1;
    double arrived_ = -1.0;
    bool down_[3] = {false, false, false};
    glm::vec2 at_[3] = {};
};

/// Starts a game of the level as `varnholt --scene City --seed N` does.
void startCity(engine::World& world, const std::filesystem::path& folder, std::uint64_t seed) {
    world.log().setEcho(false);
    world.files().setFolder(folder);
    world.random().seed(seed);
    game::registerScenes(world);
    // Every game a first one: no best score from the seeds before.
    world.files().remove(game::kSaveFileName);
    game::startInScene(world, "City");
}

/// Scene values to try instead of the level's own.
using Overrides = std::vector<std::pair<std::string, float>>;

void override(engine::World& world, const Overrides& values) {
    auto& player = world.find("Player")->require<game::PlayerMovement>();
    auto& enemies = world.find("Enemy Spawner")->require<game::ItemGenerator>();
    auto& fireballs = world.find("Fireball Spawner")->require<game::ItemGenerator1>();
    auto& ramp = world.find("Difficulty")->require<game::DifficultyAmp>();
    std::vector<game::Shooting*> guns;
    for (const char* name : {"Drim 1", "Drim 2"})
        guns.push_back(&world.find(name)->require<game::Shooting>());
    for (const auto& [name, value] : values) {
        if (name == "hp") player.HP = player.maxHP = int(value);
        if (name == "ordinary") enemies.difficulty = value;
        if (name == "tiny") enemies.difficulty2 = value;
        if (name == "big") enemies.difficulty3 = value;
        if (name == "fireMin") fireballs.difficulty = value;
        if (name == "fireMax") fireballs.difficulty2 = value;
        if (name == "level") ramp.level = int(value);
        if (name == "reserve")
            world.find("Reticle")->require<game::ReticleController>().ammuReserve = int(value);
        for (game::Shooting* gun : guns) {
            if (name == "laserForce") gun->speed = int(value);
            if (name == "laserMin") gun->difficultyMin = value;
            if (name == "laserMax") gun->difficultyMax = value;
            if (name == "firstLaser") gun->randomTime = value;
        }
    }
}

struct Result {
    double seconds;
    bool ended;
    // What the health went on, over the game.
    long long floorHits = 0, bodyHits = 0;
    int laserHits = 0;
    long long kills = 0;
};

Result play(const std::string& who, std::uint64_t seed, double cap,
            const std::filesystem::path& folder, const Overrides& values) {
    engine::World world;
    startCity(world, folder, seed);
    override(world, values);
    if (who == "bot") game::enableAutoplay(world);
    if (who == "mover") {
        engine::GameObject& o = world.createObject("Mover");
        world.dontDestroyOnLoad(o);
        o.addComponent<Mover>();
    }
    auto& player = world.find("Player")->require<game::PlayerMovement>();
    Result r{0.0, false};
    const long frames = long(cap / kFrame);
    for (long i = 0; i < frames && !r.ended; ++i) {
        const int before = player.HP;
        world.runFrame(kFrame);
        // A laser costs 3 to 9 at once; everything else one a hit.
        if (before - player.HP >= 3) ++r.laserHits;
        r.ended = world.timeScale() == 0.0f;
    }
    const game::FallingEnemyTally& tally = game::fallingEnemyTally(world);
    r.seconds = world.time().time;
    r.floorHits = tally.floorHits;
    r.bodyHits = tally.playerHits;
    r.kills = tally.kills;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 20;
    double cap = 1800.0;
    std::string players = "still,mover,bot";
    Overrides values;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seeds")) seeds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--cap")) cap = std::max(1.0, std::atof(argv[i + 1]));
        if (!std::strcmp(argv[i], "--players")) players = argv[i + 1];
        if (!std::strcmp(argv[i], "--set")) {
            std::string item = argv[i + 1];
            std::size_t eq = item.find('=');
            if (eq != std::string::npos)
                values.push_back({item.substr(0, eq), std::strtof(item.c_str() + eq + 1, nullptr)});
        }
    }
    const auto folder = std::filesystem::temp_directory_path() /
                        ("varnholt-first-game-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* who : {"still", "mover", "bot"}) {
        if (players.find(who) == std::string::npos) continue;
        std::vector<double> times;
        int ended = 0;
        Result sum{0.0, false};
        const auto began = std::chrono::steady_clock::now();
        std::printf("%-6s", who);
        for (int seed = 1; seed <= seeds; ++seed) {
            Result r = play(who, std::uint64_t(seed), cap, folder, values);
            times.push_back(r.seconds);
            ended += r.ended;
            sum.floorHits += r.floorHits;
            sum.bodyHits += r.bodyHits;
            sum.laserHits += r.laserHits;
            sum.kills += r.kills;
            std::printf(" %.0f%s", r.seconds, r.ended ? "" : "+");
            std::fflush(stdout);
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::printf(
            "\n%-6s median %.1f s, min %.1f s, max %.1f s over %d seeds; %d of %d games ended "
            "within %.0f s (%.0f s of wall time)\n",
            who, median(times), *std::min_element(times.begin(), times.end()),
            *std::max_element(times.begin(), times.end()), seeds, ended, seeds, cap, wall);
        std::printf(
            "%-6s a game on average: %.1f enemies on the floor, %.1f on a player, %.1f "
            "lasers, %.1f shot down\n",
            who, double(sum.floorHits) / seeds, double(sum.bodyHits) / seeds,
            double(sum.laserHits) / seeds, double(sum.kills) / seeds);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
