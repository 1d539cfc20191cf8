#include "bot/autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "enemies/ai.h"
#include "enemies/falling.h"
#include "enemies/pickups.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "player/guns.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"

namespace game {

namespace {

constexpr int kMoveFinger = 1;
constexpr int kAimFinger = 2;

// ---- the level as the bot sees it -------------------------------------------------------
constexpr float kFloorTop = -3.5f;
constexpr float kHeadHeight = -1.7f;  ///< the top of a standing player
/// Falling things above this are not on screen yet.
constexpr float kScreenTop = 5.2f;
constexpr float kRunSpeed = 5.0f;
constexpr float kPickupFall = 4.0f;
constexpr float kEdge = 7.5f;  ///< the furthest the bot runs, short of the walls
constexpr int kSpawnPoints = 8;
/// Half the width of a spawn column: what falls in it lands within this of its x.
constexpr float kColumnHalfWidth = 0.9f;
/// Half the player's height, for how near a laser passes the body.
constexpr float kBodyHalfHeight = 0.9f;
/// Where the shots leave without a "Chamber": this far above the player's centre.
constexpr float kMuzzleAbove = 0.5f;
/// Falls slower than this count as this, so a hovering thing is not infinitely far off.
constexpr float kSlowestFall = 0.1f;
constexpr float kNever = 1e9f;

// ---- aiming -----------------------------------------------------------------------------
/// From the touch to the bullet leaving the muzzle: one frame for the touch to be
/// latched, 0.06 s of muzzle flash.
constexpr float kShotDelay = 0.1f;
/// Rounds of "how long does the shot take to get there" in working out where it meets.
constexpr int kInterceptRounds = 4;
/// A meeting point this close above the floor is too late.
constexpr float kTooLateAbove = 0.2f;
/// An enemy already fired at gets a second shot only when it would reach the floor
/// within this many seconds per shot it still needs.
constexpr float kSecondShotWithin = 1.0f;
/// How long after its flight time a shot counts as on its way.
constexpr double kShotFlightMargin = 0.15;

// ---- reloading --------------------------------------------------------------------------
/// Reload with this many bullets or fewer left in the clip...
constexpr int kReloadAt = 5;
/// ...while no enemy is below this height.
constexpr float kQuietAbove = 1.0f;

// ---- where to stand ---------------------------------------------------------------------
/// Of two gaps equally near the goal, the one nearer the bot wins by this weight.
constexpr float kGapNearBotWeight = 0.1f;
/// Ammunition pickups are wanted while the clip and the reserve hold fewer bullets.
constexpr int kWantAmmoBelow = 80;
/// A fireball this many seconds above the head drives the bot out of its column...
constexpr float kFireballDodgeTime = 1.2f;
/// ...to the gap beside the column, this far to the side...
constexpr float kFireballSidestep = 1.0f;
/// ...and one this close to the head, between the bot and its goal, holds it where it is.
constexpr float kFireballWaitTime = 1.0f;
/// How far behind the bot a fireball still counts as on its way.
constexpr float kFireballBehind = 0.8f;
/// A wandering enemy below this height is low enough for its lasers (which fly
/// about 5 units) to reach the floor...
constexpr float kLowGunner = 3.0f;
/// ...so the bot keeps this far to its side.
constexpr float kGunnerBerth = 2.5f;
/// Lasers are looked ahead this long, at this step, for each way the bot could run.
constexpr float kLaserLookAhead = 1.5f;
constexpr float kLaserStep = 0.05f;
/// A laser that will pass nearer than this is dodged...
constexpr float kLaserDanger = 0.8f;
/// ...by the way that keeps it at least this much further off...
constexpr float kLaserBetterBy = 0.05f;
/// ...running this far that way, and jumping when it still passes nearer than this.
constexpr float kLaserRun = 3.0f;
constexpr float kLaserJump = 0.5f;
/// A goal nearer than this is where the bot stands: no push on the pad.
constexpr float kGoalReached = 0.25f;
/// How far the thumb is pushed to run, in screen pixels (the controller needs 4).
constexpr float kPadPush = 40.0f;

struct Seen {
    engine::GameObject* object;
    glm::vec3 position;
    glm::vec3 velocity;
};

/// What is about, by kind: only what is on screen and live.
struct Surroundings {
    std::vector<Seen> enemies, fireballs, pickups, lasers, gunners;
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

Surroundings lookAround(engine::World& w) {
    Surroundings seen;
    w.forEachObject([&](engine::GameObject& o) {
        if (o.isTemplate() || o.pendingDestroy() || !o.activeInHierarchy()) return;
        glm::vec3 p = o.transform().position();
        if (p.y > kScreenTop || p.y < kFloorTop) return;  // not on screen yet, or gone below
        if (o.getComponent<FallingEnemy>() || o.getComponent<Hp>())
            seen.enemies.push_back({&o, p, velocityOf(o)});
        else if (o.getComponent<destroyFireball>())
            seen.fireballs.push_back({&o, p, velocityOf(o)});
        else if (o.getComponent<ItemFall1>())
            seen.pickups.push_back({&o, p, velocityOf(o)});
        else if (o.name() == "Laser" && o.getComponent<destroyOb>())
            seen.lasers.push_back({&o, p, velocityOf(o)});
        else if (o.getComponent<Ai>())
            seen.gunners.push_back({&o, p, velocityOf(o)});
    });
    return seen;
}

/// Where the bot stands, where its shots leave and where things fall, for one
/// frame's decision.
struct Stance {
    glm::vec3 me;
    glm::vec3 muzzle;
    std::vector<float> columns;  ///< the spawn columns' x, left to right

    /// The gap between two neighbouring columns nearest `x` (and then nearest the
    /// bot): everything falls in the columns, so nothing lands in a gap.
    float gapNear(float x) const {
        float best = x, score = kNever;
        for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
            float gap = 0.5f * (columns[i] + columns[i + 1]);
            float s = std::fabs(gap - x) + kGapNearBotWeight * std::fabs(gap - me.x);
            if (s < score) {
                score = s;
                best = gap;
            }
        }
        return best;
    }
};

Stance stanceOf(engine::World& w, const engine::GameObject& player) {
    Stance stance;
    stance.me = player.transform().position();
    engine::GameObject* chamber = w.find("Chamber");
    stance.muzzle =
        chamber ? chamber->transform().position() : stance.me + glm::vec3(0.0f, kMuzzleAbove, 0.0f);
    for (int i = 1; i <= kSpawnPoints; ++i)
        if (engine::GameObject* point = w.find("Spawn Point " + std::to_string(i)))
            stance.columns.push_back(point->transform().position().x);
    std::sort(stance.columns.begin(), stance.columns.end());
    return stance;
}

/// Of the pickups worth having that the bot can reach before they land, the x of
/// the one that lands first; else the goal as it was.
float fetchPickup(float goal, const Surroundings& seen, const Stance& stance,
                  const PlayerMovement& movement, int ammoLeft) {
    float bestTime = kNever;
    for (const Seen& p : seen.pickups) {
        auto& item = p.object->require<ItemFall1>();
        bool wanted = item.coin || item.maxHeart || (item.heart && movement.HP < movement.maxHP) ||
                      (item.ammo && ammoLeft < kWantAmmoBelow);
        float fallTime = (p.position.y - kHeadHeight) / kPickupFall;
        float runTime = std::fabs(p.position.x - stance.me.x) / kRunSpeed;
        if (wanted && fallTime > 0.0f && runTime < fallTime && fallTime < bestTime) {
            bestTime = fallTime;
            goal = p.position.x;
        }
    }
    return goal;
}

/// A fireball coming down: out of its column, and never into it on the way.
float dodgeFireballs(float goal, const Surroundings& seen, const Stance& stance) {
    const glm::vec3& me = stance.me;
    for (const Seen& f : seen.fireballs) {
        if (f.position.y < kFloorTop) continue;
        const float toHead = (f.position.y - kHeadHeight) / std::max(kSlowestFall, -f.velocity.y);
        const bool inColumn = std::fabs(f.position.x - me.x) < kColumnHalfWidth;
        const bool onTheWay =
            (f.position.x - me.x) * (goal - f.position.x) > -kFireballBehind &&
            std::fabs(goal - me.x) > std::fabs(f.position.x - me.x) - kColumnHalfWidth;
        if (inColumn && toHead < kFireballDodgeTime)
            goal = stance.gapNear(f.position.x +
                                  (me.x >= f.position.x ? kFireballSidestep : -kFireballSidestep));
        else if (onTheWay && toHead < kFireballWaitTime)
            goal = me.x;
    }
    return goal;
}

/// Out of reach of a low gunner's lasers, on the side with room.
float avoidGunners(float goal, const Surroundings& seen, const Stance& stance) {
    auto awayFrom = [&](float x, float distance) {
        float side = stance.me.x >= x ? 1.0f : -1.0f;
        if (std::fabs(x + side * distance) > kEdge) side = -side;  // no room on that side
        return x + side * distance;
    };
    for (const Seen& g : seen.gunners)
        if (g.position.y < kLowGunner && std::fabs(goal - g.position.x) < kGunnerBerth)
            goal = awayFrom(g.position.x, kGunnerBerth);
    return goal;
}

/// Which way to run, -1, 0 or 1, for a goal.
float directionTo(float goal, float x) {
    return goal < x - kGoalReached ? -1.0f : goal > x + kGoalReached ? 1.0f : 0.0f;
}

/// How near the nearest laser passes the body over the look-ahead, running that way.
float nearestLaser(const Surroundings& seen, const Stance& stance, float direction) {
    const glm::vec3& me = stance.me;
    float nearest = kNever;
    for (const Seen& l : seen.lasers)
        for (float t = 0.0f; t <= kLaserLookAhead; t += kLaserStep) {
            float x = std::clamp(me.x + direction * kRunSpeed * t, -kEdge, kEdge);
            glm::vec2 gap = glm::vec2(l.position + l.velocity * t) - glm::vec2(x, me.y);
            // The body is a tall box: measure height beyond its half height.
            gap.y = std::max(0.0f, std::fabs(gap.y) - kBodyHalfHeight);
            nearest = std::min(nearest, glm::length(gap));
        }
    return nearest;
}

struct Move {
    float goal;
    bool jump;
};

/// Lasers: of running left, staying and running right, the way that keeps
/// furthest from every laser, with a jump when even that passes close.
Move dodgeLasers(float goal, const Surroundings& seen, const Stance& stance) {
    const float planned = directionTo(goal, stance.me.x);
    bool jump = false;
    if (!seen.lasers.empty() && nearestLaser(seen, stance, planned) < kLaserDanger) {
        float best = planned, bestGap = nearestLaser(seen, stance, planned);
        for (float d : {-1.0f, 0.0f, 1.0f})
            if (float gap = nearestLaser(seen, stance, d); gap > bestGap + kLaserBetterBy) {
                best = d;
                bestGap = gap;
            }
        goal = stance.me.x + best * kLaserRun;
        jump = bestGap < kLaserJump;
    }
    return {goal, jump};
}

/// The shot to take: the enemy that reaches the floor soonest for the shots it
/// still needs, not one just fired at, and the screen point where the shot will
/// meet it.
struct Shot {
    const Seen* target = nullptr;
    glm::vec2 at{0.0f};
};

Shot chooseShot(const Surroundings& seen, const Stance& stance, const engine::Camera& camera,
                const engine::Weak<engine::GameObject>& engaged, const engine::GameObject* pad,
                const engine::GameObject* pause) {
    Shot shot;
    float mostUrgent = kNever;
    for (const Seen& e : seen.enemies) {
        const Hp* tough = e.object->getComponent<Hp>();
        float falling = std::max(kSlowestFall, -e.velocity.y);
        float urgency =
            (e.position.y - kFloorTop) / falling / float(tough ? std::max(1, tough->hp) : 1);
        // One shot on its way is enough, unless the floor is close: then one more.
        if (engaged.refersTo(e.object) && !tough && urgency > kSecondShotWithin) continue;
        if (urgency >= mostUrgent) continue;
        glm::vec3 meet = e.position;
        for (int round = 0; round < kInterceptRounds; ++round)
            meet = e.position + e.velocity * (kShotDelay + glm::length(meet - stance.muzzle) /
                                                               Autoplay::kBulletSpeed);
        if (meet.y < kFloorTop + kTooLateAbove) continue;
        glm::vec2 screen = glm::vec2(camera.worldToScreenPoint(meet));
        if (inside(pad, screen) || inside(pause, screen)) continue;  // those touches steer or pause
        shot = {&e, screen};
        mostUrgent = urgency;
    }
    return shot;
}

/// Reload early, while nothing is close to the floor.
bool reloadNow(const Surroundings& seen, const ReticleController& reticle) {
    const bool quiet = std::none_of(seen.enemies.begin(), seen.enemies.end(),
                                    [](const Seen& e) { return e.position.y < kQuietAbove; });
    return reticle.bulletsToUse <= kReloadAt && reticle.ammuReserve > 0 && !reticle.reload && quiet;
}

/// Where to stand: in the gap beside the target, or under a pickup it can reach
/// in time, out of the way of fireballs, gunners and lasers.
Move chooseMove(const Surroundings& seen, const Stance& stance, const Seen* target,
                const ReticleController& reticle, const PlayerMovement& movement) {
    float goal = stance.gapNear(target ? target->position.x : stance.me.x);
    goal = fetchPickup(goal, seen, stance, movement, reticle.bulletsToUse + reticle.ammuReserve);
    goal = dodgeFireballs(goal, seen, stance);
    goal = avoidGunners(goal, seen, stance);
    Move move = dodgeLasers(goal, seen, stance);
    move.goal = std::clamp(move.goal, -kEdge, kEdge);
    return move;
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

void Autoplay::press(const char* button, bool down, bool& held) {
    if (down == held) return;
    world().input().setButton(button, down, kSource);
    held = down;
}

void Autoplay::lateUpdate() {
    engine::World& w = world();
    engine::GameObject* player = w.find("Player");
    auto* movement = player ? player->getComponent<PlayerMovement>() : nullptr;
    if (!movement) {
        // Not in the level: start afresh when it comes back.
        fingerDown_[kMoveFinger] = fingerDown_[kAimFinger] = false;
        shotCounter_.restart();
        return;
    }
    // Whichever player's game ends first ends it for both, as the freeze shows.
    engine::GameObject* second = w.find("Player 2");
    auto* two = second ? second->getComponent<Player2Movement>() : nullptr;
    if ((movement->HP <= 0 || (two && two->HP <= 0)) && w.timeScale() == 0.0f) {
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
    engine::GameObject* reticleObject = w.find("Reticle");
    engine::GameObject* cameraObject = w.find("Main Camera");
    auto* reticle = reticleObject ? reticleObject->getComponent<ReticleController>() : nullptr;
    auto* camera = cameraObject ? cameraObject->getComponent<engine::Camera>() : nullptr;
    auto* movement = player.getComponent<PlayerMovement>();
    engine::GameObject* pad = w.find("Move Pad");
    if (!reticle || !camera || !pad) return;

    shots += shotCounter_.count(*reticle);
    const Surroundings seen = lookAround(w);
    const Stance stance = stanceOf(w, player);

    const double now = w.time().time;
    if (!engaged_ || now > engagedUntil_) engaged_.reset();
    const Shot shot = chooseShot(seen, stance, *camera, engaged_, pad, w.find("Pause Button"));
    const bool ready = reticle->canShoot && !reticle->reload && reticle->bulletsToUse > 0;
    if (shot.target && ready) {
        hold(kAimFinger, shot.at);
        engaged_ = shot.target->object;
        engagedUntil_ = now + kShotDelay +
                        glm::length(shot.target->position - stance.muzzle) / kBulletSpeed +
                        kShotFlightMargin;
    } else {
        lift(kAimFinger);
    }

    press("Reload", reloadNow(seen, *reticle), reloadHeld_);

    const Move move = chooseMove(seen, stance, shot.target, *reticle, *movement);
    press("Jump", move.jump, jumpHeld_);
    const glm::vec2 rest = pad->require<engine::Image>().screenPosition();
    hold(kMoveFinger, {rest.x + directionTo(move.goal, stance.me.x) * kPadPush, rest.y});
}

std::int64_t ShotCounter::count(const ReticleController& reticle) {
    // A clip that grew was reloaded; only a shrinking one fired.
    std::int64_t gone =
        seen_ >= 0 && reticle.bulletsToUse < seen_ ? seen_ - reticle.bulletsToUse : 0;
    seen_ = reticle.bulletsToUse;
    return gone;
}

Autoplay& enableAutoplay(engine::World& world, AutoplayOptions options) {
    engine::GameObject& o = world.createObject("Autoplay");
    world.dontDestroyOnLoad(o);
    auto& bot = o.addComponent<Autoplay>();
    bot.options = options;
    return bot;
}

std::string autoplaySummary(engine::World& world) {
    engine::GameObject* botObject = world.find("Autoplay");
    auto* bot = botObject ? botObject->getComponent<Autoplay>() : nullptr;
    std::string ending = !bot ? "no bot" : bot->over ? "game over" : "still playing";
    return levelSummary(world, bot ? bot->shots : 0, bot ? bot->games : 0, ending,
                        bot ? bot->lastScore : 0);
}

std::string levelSummary(engine::World& world, std::int64_t shots, int games,
                         std::string_view ending, int scoreOutOfLevel) {
    engine::GameObject* player = world.find("Player");
    auto* movement = player ? player->getComponent<PlayerMovement>() : nullptr;
    return fmt::format(
        "autoplay: game time {:.1f} s, score {}, kills {}, shots {}, objects {}, games {}, {}",
        world.time().time, movement ? movement->scoreInt : scoreOutOfLevel,
        fallingEnemyTally(world).kills, shots, world.objectCount(), games, ending);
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
