#include "bot/autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "enemies/ai.h"
#include "enemies/falling.h"
#include "enemies/pickups.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/guns.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"

namespace game {

namespace {

constexpr int kMoveFinger = 1;
constexpr int kAimFinger = 2;
/// From the touch to the bullet leaving the muzzle: one frame for the touch to be
/// latched, 0.06 s of muzzle flash.
constexpr float kShotDelay = 0.1f;
/// How far the thumb is pushed to run, in screen pixels (the controller needs 4).
constexpr float kPadPush = 40.0f;
constexpr float kFloorTop = -3.5f;
constexpr float kHeadHeight = -1.7f;
constexpr float kRunSpeed = 5.0f;
constexpr float kPickupFall = 4.0f;
constexpr float kEdge = 7.5f;  ///< the furthest the bot runs, short of the walls

struct Seen {
    engine::GameObject* object;
    glm::vec3 position;
    glm::vec3 velocity;
};

glm::vec3 velocityOf(const engine::GameObject& o) {
    auto* body = o.getComponent<engine::RigidBody>();
    return body ? body->velocity : glm::vec3(0.0f);
}

bool inside(const engine::GameObject* o, glm::vec2 screen) {
    if (!o) return false;
    for (auto& c : o->components())
        if (auto* ui = dynamic_cast<engine::UiElement*>(c.get()); ui && ui->contains(screen))
            return true;
    return false;
}

}  // namespace

void Autoplay::lift(int finger) {
    if (!fingerDown_[finger]) return;
    // Where it was: an ending touch still aims where it lifts.
    world().input().touch(finger, fingerAt_[finger], engine::TouchPhase::Ended);
    fingerDown_[finger] = false;
}

void Autoplay::hold(int finger, glm::vec2 at) {
    world().input().touch(
        finger, at, fingerDown_[finger] ? engine::TouchPhase::Moved : engine::TouchPhase::Began);
    fingerDown_[finger] = true;
    fingerAt_[finger] = at;
}

void Autoplay::lateUpdate() {
    engine::World& w = world();
    engine::GameObject* player = w.find("Player");
    auto* movement = player ? player->getComponent<PlayerMovement>() : nullptr;
    if (!movement) {
        // Not in the level: start afresh when it comes back.
        fingerDown_[kMoveFinger] = fingerDown_[kAimFinger] = false;
        bulletsSeen_ = -1;
        return;
    }
    if (movement->HP <= 0 && w.timeScale() == 0.0f) {
        if (!over) {
            ++games;
            lastScore = movement->scoreInt;
            lift(kMoveFinger);
            lift(kAimFinger);
        }
        if (options.restartAtGameOver) {
            w.setTimeScale(1.0f);
            w.loadScene("City");
        } else {
            over = true;
        }
        return;
    }
    play(*player);
}

void Autoplay::play(engine::GameObject& player) {
    engine::World& w = world();
    engine::Input& in = w.input();
    engine::GameObject* reticleObject = w.find("Reticle");
    engine::GameObject* cameraObject = w.find("Main Camera");
    auto* reticle = reticleObject ? reticleObject->getComponent<ReticleController>() : nullptr;
    auto* camera = cameraObject ? cameraObject->getComponent<engine::Camera>() : nullptr;
    auto* movement = player.getComponent<PlayerMovement>();
    engine::GameObject* pad = w.find("Move Pad");
    if (!reticle || !camera || !pad) return;

    // Shots: every bullet that left the clip since the last frame.
    if (bulletsSeen_ >= 0 && reticle->bulletsToUse < bulletsSeen_)
        shots += bulletsSeen_ - reticle->bulletsToUse;
    bulletsSeen_ = reticle->bulletsToUse;

    // What is about.
    std::vector<Seen> enemies, fireballs, pickups, lasers, gunners;
    w.forEachObject([&](engine::GameObject& o) {
        if (o.isTemplate() || o.pendingDestroy() || !o.activeInHierarchy()) return;
        glm::vec3 p = o.transform().position();
        if (p.y > 5.2f || p.y < kFloorTop) return;  // not on screen yet, or gone below
        if (o.getComponent<FallingEnemy>() || o.getComponent<Hp>())
            enemies.push_back({&o, p, velocityOf(o)});
        else if (o.getComponent<destroyFireball>())
            fireballs.push_back({&o, p, velocityOf(o)});
        else if (o.getComponent<ItemFall1>())
            pickups.push_back({&o, p, velocityOf(o)});
        else if (o.name() == "Laser" && o.getComponent<destroyOb>())
            lasers.push_back({&o, p, velocityOf(o)});
        else if (o.getComponent<Ai>())
            gunners.push_back({&o, p, velocityOf(o)});
    });
    const glm::vec3 me = player.transform().position();
    engine::GameObject* chamber = w.find("Chamber");
    const glm::vec3 muzzle =
        chamber ? chamber->transform().position() : me + glm::vec3(0.0f, 0.5f, 0.0f);
    engine::GameObject* pause = w.find("Pause Button");

    // Aim: the enemy that reaches the floor soonest for the shots it still needs,
    // not one just fired at, where the shot will meet it.
    const double now = w.time().time;
    if (!engaged_ || now > engagedUntil_) engaged_.reset();
    const Seen* target = nullptr;
    glm::vec2 aimAt{0.0f};
    float mostUrgent = 1e9f;
    for (const Seen& e : enemies) {
        const Hp* tough = e.object->getComponent<Hp>();
        float falling = std::max(0.1f, -e.velocity.y);
        float urgency =
            (e.position.y - kFloorTop) / falling / float(tough ? std::max(1, tough->hp) : 1);
        // One shot on its way is enough, unless the floor is close: then one more.
        if (engaged_.refersTo(e.object) && !tough && urgency > 1.0f) continue;
        if (urgency >= mostUrgent) continue;
        // Where the shot meets it: a few rounds of "how long to get there".
        glm::vec3 meet = e.position;
        for (int round = 0; round < 4; ++round)
            meet =
                e.position + e.velocity * (kShotDelay + glm::length(meet - muzzle) / kBulletSpeed);
        if (meet.y < kFloorTop + 0.2f) continue;  // too late for this one
        glm::vec2 screen = glm::vec2(camera->worldToScreenPoint(meet));
        if (inside(pad, screen) || inside(pause, screen)) continue;  // those touches steer or pause
        target = &e;
        aimAt = screen;
        mostUrgent = urgency;
    }
    const bool ready = reticle->canShoot && !reticle->reload && reticle->bulletsToUse > 0;
    if (target && ready) {
        hold(kAimFinger, aimAt);
        engaged_ = target->object;
        engagedUntil_ =
            now + kShotDelay + glm::length(target->position - muzzle) / kBulletSpeed + 0.15;
    } else {
        lift(kAimFinger);
    }

    // Reload early while nothing is close to the floor.
    const bool quiet = std::none_of(enemies.begin(), enemies.end(),
                                    [](const Seen& e) { return e.position.y < 1.0f; });
    const bool reloadNow =
        reticle->bulletsToUse <= 5 && reticle->ammuReserve > 0 && !reticle->reload && quiet;
    if (reloadNow != reloadHeld_) {
        in.setButton("Reload", reloadNow, kSource);
        reloadHeld_ = reloadNow;
    }

    // Where to stand: everything falls in the spawn points' columns, so between
    // two columns nothing lands on the bot; it waits in the gap beside its target
    // and steps into a column only for a pickup it can reach in time.
    std::vector<float> columns;
    for (int i = 1; i <= 8; ++i)
        if (engine::GameObject* point = w.find("Spawn Point " + std::to_string(i)))
            columns.push_back(point->transform().position().x);
    std::sort(columns.begin(), columns.end());
    auto gapNear = [&](float x) {
        float best = x, score = 1e9f;
        for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
            float gap = 0.5f * (columns[i] + columns[i + 1]);
            float s = std::fabs(gap - x) + 0.1f * std::fabs(gap - me.x);
            if (s < score) {
                score = s;
                best = gap;
            }
        }
        return best;
    };
    float goal = gapNear(target ? target->position.x : me.x);
    const int ammoLeft = reticle->bulletsToUse + reticle->ammuReserve;
    float bestTime = 1e9f;
    for (const Seen& p : pickups) {
        auto& item = p.object->require<ItemFall1>();
        bool wanted = item.coin || item.maxHeart ||
                      (item.heart && movement->HP < movement->maxHP) ||
                      (item.ammo && ammoLeft < 80);
        float fallTime = (p.position.y - kHeadHeight) / kPickupFall;
        float runTime = std::fabs(p.position.x - me.x) / kRunSpeed;
        if (wanted && fallTime > 0.0f && runTime < fallTime && fallTime < bestTime) {
            bestTime = fallTime;
            goal = p.position.x;
        }
    }
    // A fireball coming down: out of its column, and never into it on the way.
    for (const Seen& f : fireballs) {
        if (f.position.y < kFloorTop) continue;
        const float toHead = (f.position.y - kHeadHeight) / std::max(0.1f, -f.velocity.y);
        const bool inColumn = std::fabs(f.position.x - me.x) < 0.9f;
        const bool onTheWay = (f.position.x - me.x) * (goal - f.position.x) > -0.8f &&
                              std::fabs(goal - me.x) > std::fabs(f.position.x - me.x) - 0.9f;
        if (inColumn && toHead < 1.2f)
            goal = gapNear(f.position.x + (me.x >= f.position.x ? 1.0f : -1.0f));
        else if (onTheWay && toHead < 1.0f)
            goal = me.x;
    }
    // Keep out of reach of a low gunner: its lasers fly about 5 units.
    auto awayFrom = [&](float x, float distance) {
        float side = me.x >= x ? 1.0f : -1.0f;
        if (std::fabs(x + side * distance) > kEdge) side = -side;  // no room on that side
        return x + side * distance;
    };
    for (const Seen& g : gunners)
        if (g.position.y < 3.0f && std::fabs(goal - g.position.x) < 2.5f)
            goal = awayFrom(g.position.x, 2.5f);
    // Lasers: try running left, staying and running right over the next second
    // and a half, and take the way that keeps furthest from every laser.
    auto closest = [&](float direction) {
        float nearest = 1e9f;
        for (const Seen& l : lasers)
            for (float t = 0.0f; t <= 1.5f; t += 0.05f) {
                float x = std::clamp(me.x + direction * kRunSpeed * t, -kEdge, kEdge);
                glm::vec2 gap = glm::vec2(l.position + l.velocity * t) - glm::vec2(x, me.y);
                // The body is a tall box: measure height beyond its half height.
                gap.y = std::max(0.0f, std::fabs(gap.y) - 0.9f);
                nearest = std::min(nearest, glm::length(gap));
            }
        return nearest;
    };
    const float planned = goal < me.x - 0.25f ? -1.0f : goal > me.x + 0.25f ? 1.0f : 0.0f;
    bool jump = false;
    if (!lasers.empty() && closest(planned) < 0.8f) {
        float best = planned, bestGap = closest(planned);
        for (float d : {-1.0f, 0.0f, 1.0f})
            if (float gap = closest(d); gap > bestGap + 0.05f) {
                best = d;
                bestGap = gap;
            }
        goal = me.x + best * 3.0f;
        jump = bestGap < 0.5f;
    }
    if (jump != jumpHeld_) {
        in.setButton("Jump", jump, kSource);
        jumpHeld_ = jump;
    }
    goal = std::clamp(goal, -kEdge, kEdge);

    const glm::vec2 rest = pad->require<engine::Image>().screenPosition();
    float push = 0.0f;
    if (goal < me.x - 0.25f) push = -kPadPush;
    if (goal > me.x + 0.25f) push = kPadPush;
    hold(kMoveFinger, {rest.x + push, rest.y});
}

Autoplay& enableAutoplay(engine::World& world, AutoplayOptions options) {
    engine::GameObject& o = world.createObject("Autoplay");
    world.dontDestroyOnLoad(o);
    auto& bot = o.addComponent<Autoplay>();
    bot.options = options;
    fallingEnemyTally() = {};
    return bot;
}

std::string autoplaySummary(engine::World& world) {
    engine::GameObject* botObject = world.find("Autoplay");
    auto* bot = botObject ? botObject->getComponent<Autoplay>() : nullptr;
    engine::GameObject* player = world.find("Player");
    auto* movement = player ? player->getComponent<PlayerMovement>() : nullptr;
    int score = movement ? movement->scoreInt : bot ? bot->lastScore : 0;
    const FallingEnemyTally& tally = fallingEnemyTally();
    std::string ending = !bot ? "no bot" : bot->over ? "game over" : "still playing";
    return fmt::format(
        "autoplay: game time {:.1f} s, score {}, kills {}, shots {}, objects {}, games {}, {}",
        world.time().time, score, tally.kills, bot ? bot->shots : 0, world.objectCount(),
        bot ? bot->games : 0, ending);
}

std::string runAutoplayHeadless(engine::World& world, long maxFrames, double frameTime) {
    engine::GameObject* botObject = world.find("Autoplay");
    auto* bot = botObject ? botObject->getComponent<Autoplay>() : &enableAutoplay(world);
    engine::Weak<Autoplay> ref = bot;
    for (long i = 0; (maxFrames < 0 || i < maxFrames) && !world.quitRequested(); ++i) {
        world.runFrame(frameTime);
        if (ref && ref->over) break;
    }
    return autoplaySummary(world);
}

}  // namespace game
