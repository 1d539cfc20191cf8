#include "player/player_movement.h"

#include <cmath>
#include <limits>

#include "leaderboard/hand_over.h"
#include "leaderboard/score_uploading.h"
#include "platform/core/lookup.h"
#include "platform/net/http.h"
#include "platform/render/effects.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "state/scene_remover_base.h"
#include "state/server_index.h"

namespace game {

namespace {

constexpr float kScorePerSecond = 22.0f;
// Tied to the six HP fields that heart lists. A larger value would make showHealth index past that
// array, and the maxHP tests there use literal numbers that would have to follow.
constexpr int kMostHearts = 6;
// Axis thresholds of the run: a firm push runs, a light touch stops, and in
// between the character keeps what it was doing.
constexpr double kRunThreshold = 0.2;
constexpr double kStopThreshold = 0.1;
// The thumb pad: beyond 4 px from its rest position the character runs; inside
// the screen window 90..115 px it stops.
constexpr float kPadDeadZone = 4.0f;
constexpr float kPadStopLeft = 90.0f;
constexpr float kPadStopRight = 115.0f;
// Compared with velX, a velocity, and not with the input axis as the thresholds above are.
constexpr float kRunAnimationThreshold = 0.5f;

/// The running score rounded down. A float beyond the range of int has no int
/// (the conversion is undefined): such a score stands at the end of the range.
int wholeScore(float score) {
    const double down = std::floor(double(score));
    if (!(down > double(std::numeric_limits<int>::min())))
        return std::isnan(down) ? 0 : std::numeric_limits<int>::min();
    if (down >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(down);
}

const PlayerNames kPlayerOne{"Horizontal", [](SceneRemoverBase& controller, const SceneHandler&) {
                                 return controller.currentName.get();
                             }};
// Player two's character is the record's second choice; none names no one.
const PlayerNames kPlayerTwo{"Horizontal 2",
                             [](SceneRemoverBase& controller, const SceneHandler& record) {
                                 return controller.characterLabel(record.char2Num);
                             }};

// k counts from 1 to 6 and is not checked here; the loop in showHealth keeps it in range. The
// array is local, but the pointer returned leads to a member of p, so it stays usable as long as p
// does.
engine::Weak<engine::GameObject>* heart(PlayerMovementBase& p, int k) {
    engine::Weak<engine::GameObject>* hearts[] = {&p.HP1, &p.HP2, &p.HP3, &p.HP4, &p.HP5, &p.HP6};
    return hearts[k - 1];
}

}  // namespace

void PlayerMovementBase::describe(engine::Describer<PlayerMovementBase>& d) {
    d.field("_anim", &PlayerMovementBase::_anim)
        .field("_rigid", &PlayerMovementBase::_rigid)
        .field("velX", &PlayerMovementBase::velX)
        .field("velY", &PlayerMovementBase::velY)
        .field("velZ", &PlayerMovementBase::velZ)
        .field("padXCoordinates", &PlayerMovementBase::padXCoordinates)
        .field("score", &PlayerMovementBase::score)
        .field("scoreInt", &PlayerMovementBase::scoreInt)
        .field("highScore", &PlayerMovementBase::highScore)
        .field("HP", &PlayerMovementBase::HP)
        .field("maxHP", &PlayerMovementBase::maxHP)
        .field("speed", &PlayerMovementBase::speed)
        .field("jumpHeight", &PlayerMovementBase::jumpHeight)
        .field("weaponNum", &PlayerMovementBase::weaponNum)
        .field("facingLeft", &PlayerMovementBase::facingLeft)
        .field("floored", &PlayerMovementBase::floored)
        .field("secret", &PlayerMovementBase::secret)
        .field("camera", &PlayerMovementBase::camera)
        .field("spine", &PlayerMovementBase::spine)
        .field("reticleTarget", &PlayerMovementBase::reticleTarget)
        .field("circlePad", &PlayerMovementBase::circlePad)
        .field("scoreText", &PlayerMovementBase::scoreText)
        .field("scoreTextPause", &PlayerMovementBase::scoreTextPause)
        .field("scoreTextGameOver", &PlayerMovementBase::scoreTextGameOver)
        .field("scoreTextHighest", &PlayerMovementBase::scoreTextHighest)
        .field("pause", &PlayerMovementBase::pause)
        .field("reticle", &PlayerMovementBase::reticle)
        .field("secretReticle", &PlayerMovementBase::secretReticle)
        .field("HP1", &PlayerMovementBase::HP1)
        .field("HP2", &PlayerMovementBase::HP2)
        .field("HP3", &PlayerMovementBase::HP3)
        .field("HP4", &PlayerMovementBase::HP4)
        .field("HP5", &PlayerMovementBase::HP5)
        .field("HP6", &PlayerMovementBase::HP6)
        .field("hPUnder1", &PlayerMovementBase::hPUnder1)
        .field("hPUnder2", &PlayerMovementBase::hPUnder2)
        .field("hPUnder3", &PlayerMovementBase::hPUnder3)
        .field("gameOver", &PlayerMovementBase::gameOver)
        .field("SceneHandler", &PlayerMovementBase::SceneHandler)
        .field("on", &PlayerMovementBase::on)
        .field("hPView", &PlayerMovementBase::hPView)
        .method("StartHandle", &PlayerMovementBase::StartHandle)
        .method("GameOver", &PlayerMovementBase::GameOver);
}

game::SceneHandler& PlayerMovementBase::record() const {
    return SceneHandler->require<game::SceneHandler>();
}

void PlayerMovementBase::start() {
    _anim = getComponent<engine::Animator>();
    _rigid = getComponent<engine::RigidBody>();
    StartHandle();
    // Taken once as the pad's rest position; steerByPad measures every later push from it.
    padXCoordinates = circlePad->screenPosition().x;
}

void PlayerMovementBase::StartHandle() {
    SceneHandler = &persistentObject();
    record().Load();
    on = true;
}

void PlayerMovementBase::update() {
    engine::World& w = world();
    if (secret) {
        reticle->setActive(false);
        secretReticle->setActive(true);
    }
    _anim->setInteger("WeaponNumber", weaponNum);

    // A game that is over (for both players: the panel is theirs) scores no more:
    // the panel's buttons let time run again in the frame they leave the level
    // in, and the best kept must be the score the panel showed.
    const bool over = gameOver && gameOver->activeSelf();
    if (!over) score += float(w.time().deltaTime) * kScorePerSecond;
    scoreInt = wholeScore(score);
    scoreText->text = "Score: " + std::to_string(scoreInt);

    hPView = &engine::componentOn<engine::Text>("HP");
    hPView->text = "Health: " + std::to_string(HP);

    SceneHandler = &persistentObject();
    game::SceneHandler& r = record();
    highScore = r.highScore;

    glm::vec3 v = _rigid->velocity;
    velX = v.x;
    velY = v.y;
    velZ = v.z;

    scoreTextPause->text = std::to_string(scoreInt);
    scoreTextGameOver->text = std::to_string(scoreInt);
    scoreTextHighest->text = std::to_string(highScore);
    // The best score follows a running record live, so a game cut short still
    // leaves it in the record for the menu to save.
    if (r.highScore < scoreInt && on) r.highScore = scoreInt;

    showHealth();
    face();
    if (!floored) return;  // no steering, run animation or jump in the air
    if (r.joys)
        steerByAxis();
    else
        steerByPad();
    showRunning();
    jump();
}

// Health is capped first, then the hearts are drawn: HP 4 turns on hearts 1 to 4 and turns off 5
// and 6. Each maxHP branch turns on just its own hPUnder object and none is turned off here.
void PlayerMovementBase::showHealth() {
    if (HP > maxHP) HP = maxHP;
    if (maxHP >= 7) {
        // A seventh heart's worth refills health instead of raising it further.
        HP = kMostHearts;
        maxHP = kMostHearts;
        hPUnder3->setActive(true);
    } else if (maxHP == 6) {
        hPUnder3->setActive(true);
    } else if (maxHP == 5) {
        hPUnder2->setActive(true);
    } else if (maxHP == 4) {
        hPUnder1->setActive(true);
    }
    // A laser can push HP below zero, for instance 2 - 3 = -1; the hearts then stay as last drawn.
    if (HP < 0 || HP > kMostHearts) return;
    for (int k = 1; k <= kMostHearts; ++k) (*heart(*this, k))->setActive(k <= HP);
}

// The side comes from the spine's yaw, which lateUpdate aims at the reticle target. A yaw of 90
// gives +90 and facing right, 270 gives -90 and facing left; exactly 180 counts as left.
void PlayerMovementBase::face() {
    float yaw = spine->transform().eulerAngles().y;
    glm::quat q = transform().rotation();
    transform().setLocalEulerAngles({q.x, yaw < 180.0f ? 90.0f : -90.0f, q.z});
    facingLeft = yaw >= 180.0f;
}

void PlayerMovementBase::steerByAxis() {
    engine::RigidBody& body = *_rigid;
    double a = world().input().axis(names_->horizontalAxis);
    float run = float(speed);
    if (a <= -kRunThreshold)
        body.velocity = {-run, velY, velZ};
    else if (a >= kRunThreshold)
        body.velocity = {run, velY, velZ};
    if (a == 0.0 || (a >= -kStopThreshold && a <= kStopThreshold))
        body.velocity = {0.0f, velY, velZ};

    engine::Animator& anim = *_anim;
    if (anim.speed >= -0.5f && anim.speed <= 0.5f) {
        velX = 0.0f;
        anim.speed = 1.0f;
    } else if (velX > 0.0f) {
        anim.speed = velX / run;
    } else if (velX < 0.0f) {
        anim.speed = velX / -run;
    } else {
        anim.speed = 1.0f;
    }
}

void PlayerMovementBase::steerByPad() {
    engine::RigidBody& body = *_rigid;
    // With a rest position of 100, x = 105 first sets a run to the right, then the fixed window
    // stops it, while 120 runs. With a rest of 200, x = 202 meets none of the tests and the
    // velocity stays as it was.
    float x = circlePad->screenPosition().x;
    float run = float(speed);
    // Three tests in a row: the last one that holds wins.
    if (x < padXCoordinates - kPadDeadZone) body.velocity = {-run, velY, velZ};
    if (x > padXCoordinates + kPadDeadZone) body.velocity = {run, velY, velZ};
    if (x > kPadStopLeft && x < kPadStopRight) body.velocity = {0.0f, velY, velZ};
}

// Facing left with velX 3 sets backward, not forward. At exactly 0.5 or -0.5 no branch matches and
// the flags keep their last values.
void PlayerMovementBase::showRunning() {
    engine::Animator& anim = *_anim;
    auto set = [&](bool forward, bool backward) {
        anim.setBool("Running Forward", forward);
        anim.setBool("Running Backward", backward);
    };
    // Running forward means toward the side the character faces.
    if (velX > kRunAnimationThreshold)
        set(!facingLeft, facingLeft);
    else if (velX < -kRunAnimationThreshold)
        set(facingLeft, !facingLeft);
    else if (velX > -kRunAnimationThreshold && velX < kRunAnimationThreshold)
        set(false, false);
}

// Writes the whole velocity from the snapshot, so it replaces the x that steering set in this same
// frame. Since update returns early in the air, a press or release is acted on only while floored.
void PlayerMovementBase::jump() {
    engine::Input& in = world().input();
    if (in.buttonDown("Jump"))
        _rigid->velocity = {velX, float(jumpHeight), velZ};
    else if (in.buttonUp("Jump"))
        _rigid->velocity = {velX, velY, velZ};
}

void PlayerMovementBase::lateUpdate() {
    spine->transform().lookAt(reticleTarget->transform().position());
}

void PlayerMovementBase::onTriggerEnter(engine::Collider& other) {
    if (other.compareTag("Floor")) floored = true;
    // A laser costs health but ends nothing by itself: the next hit does.
    if (other.compareTag("Laser")) {
        HP -= world().random().rangeInt(3, 9);
        engine::react(gameObject(), engine::Happening::Hit);
    }
}

// floored is a flag and not a count: leaving a floor collider clears it, and steering stops until
// the next enter.
void PlayerMovementBase::onTriggerExit(engine::Collider& other) {
    if (other.compareTag("Floor")) floored = false;
}

void PlayerMovementBase::GameOver() {
    engine::AudioSource* voice = getComponent<engine::AudioSource>();
    if (voice) voice->playOneShot(hurt);
    engine::react(gameObject(), engine::Happening::Hit);
    HP -= 1;
    if (HP > 0) return;

    if (voice) voice->playOneShot(death);
    HP = 0;
    // The hit usually comes from a contact, before this frame's per-frame step:
    // what contacts added since the last one (a kill, a coin) is in the final
    // score, as the panel will show it. The freeze below keeps the step from
    // adding this frame's time on top.
    scoreInt = wholeScore(score);
    SceneHandler = &persistentObject();
    game::SceneHandler& r = record();
    // The per-frame step has usually raised the live best already, so it is
    // what the file holds that decides: a game closed at the panel keeps it.
    if (scoreInt > r.highScore) r.highScore = scoreInt;
    r.saveIfChanged();
    r.Load();
    handOverToLeaderboard();
    world().setTimeScale(0.0f);
    if (!gameOverAt_) gameOverAt_ = world().time().time;
    pause->interactable = false;
    gameOver->setActive(true);
    reportUpload();
}

void PlayerMovementBase::handOverToLeaderboard() {
    // Nothing here may stop the freeze and the panel that follow.
    engine::GameObject* remover = world().find("SceneRemover");
    auto* controller = remover ? remover->getComponent<SceneRemoverBase>() : nullptr;
    const engine::Text* name = controller ? names_->characterLabel(*controller, record()) : nullptr;
    // This controller lives for one game: its handle tells this game's hand-overs
    // from the next game's, whatever their scores.
    game::handOverToLeaderboard(*SceneHandler, scoreInt, name, record().name, handle().key());
}

// ---- the twins ----------------------------------------------------------------------

PlayerMovement::PlayerMovement() : PlayerMovementBase(kPlayerOne) {}

void PlayerMovement::reportUpload() { startRoutine(signUp()); }

engine::Routine PlayerMovement::signUp() {
    engine::GameObject& persistent = persistentObject();
    const std::string& account = persistent.require<game::SceneHandler>().ID;
    auto* board = persistent.getComponent<ScoreUploading>();
    std::string post_url =
        serverUrl(ServerRole::uploadLog, "/games/Varnholt/lastUpload.php?name=") +
        std::to_string(scoreInt) + "*" + engine::percentEncode(account) + "*" +
        engine::percentEncode(board ? board->characterName : std::string());
    // The answer does not matter, nor does a failure; the wait is not game time,
    // so it ends while the game-over freeze holds.
    auto request = engine::httpGet(post_url);
    co_await request;
    // The query carries the account: the log names only the address.
    world().log().info("Last upload sent: " + engine::withoutQuery(post_url));
}

Player2Movement::Player2Movement() : PlayerMovementBase(kPlayerTwo) {}

// ---- Hp -------------------------------------------------------------------------------

void Hp::update() {
    gameObject().require<engine::RigidBody>().velocity = {0.0f, speed, 0.0f};
    if (hp > 0 || gameObject().pendingDestroy()) return;
    world().destroy(gameObject());
    engine::react(gameObject(), engine::Happening::Destroyed);
}

void Hp::onTriggerEnter(engine::Collider& other) {
    if (other.compareTag("Bullet")) {
        hp -= 1;
        engine::react(gameObject(), engine::Happening::Hit);
    }
    if (!other.compareTag("Floor")) return;
    engine::componentOn<PlayerMovement>("Player").GameOver();
    hp -= 999;
    if (persistentComponent<game::SceneHandler>().multiplayer) {
        engine::componentOn<Player2Movement>("Player 2").GameOver();
        hp -= 999;
    }
}

// ---- IncreaseLayerWeight ----------------------------------------------------------------

void IncreaseLayerWeight::start() { startRoutine(New()); }

void IncreaseLayerWeight::update() {
    // Applied before fl moves, so the animator receives last frame's value, already clamped to
    // 0..1.
    gameObject().require<engine::Animator>().setLayerWeight(1, fl);
    float dt = float(world().time().deltaTime);
    // Fades in over 0.4 s and out over about 0.67 s.
    fl += Switch == 1 ? dt * 2.5f : dt * -1.5f;
    // A step can overshoot: 0.95 plus 0.04 s * 2.5 is 1.05, cut back to 1.
    if (fl > 1.0f) fl = 1.0f;
    if (fl < 0.0f) fl = 0.0f;
}

// Each wait is at least 3 s, longer than either fade, so the weight settles at 1 or 0 before the
// switch flips again.
engine::Routine IncreaseLayerWeight::New() {
    Switch = 1;
    co_await engine::waitSeconds(world().random().rangeInt(3, 11));
    Switch = 0;
    co_await engine::waitSeconds(world().random().rangeInt(3, 11));
    // The next cycle is a new routine with freshly drawn waits, and this one ends.
    startRoutine(New());
}

}  // namespace game
