#pragma once
/// The player controllers: run and jump along the floor, face the aim, score for
/// time survived, show health, take hits and end the game when health runs out.

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/animation.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace game {

class SceneHandler;
class SceneRemoverBase;

/// What tells player one's controller from player two's.
struct PlayerNames {
    const char* horizontalAxis;
    /// The label on the scene controller that names this player's character.
    engine::Text* (*characterLabel)(SceneRemoverBase& controller, const SceneHandler& record);
};

/// The controller both players share; `PlayerMovement` and `Player2Movement`
/// only supply their names.
class PlayerMovementBase : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(PlayerMovementBase, engine::Behaviour)
    engine::Weak<engine::Animator> _anim;
    engine::Weak<engine::RigidBody> _rigid;
    float velX = 0.0f;
    float velY = 0.0f;
    float velZ = 0.0f;
    float padXCoordinates = 0.0f;
    float score = 0.0f;
    int scoreInt = 0;
    int highScore = 0;
    int HP = 6;
    int maxHP = 6;
    int speed = 5;
    int jumpHeight = 8;
    int weaponNum = 0;
    bool facingLeft = false;
    bool floored = false;
    bool secret = false;
    engine::Weak<engine::Camera> camera;
    engine::Weak<engine::GameObject> spine;
    engine::Weak<engine::GameObject> reticleTarget;
    engine::Weak<engine::Image> circlePad;
    engine::Weak<engine::Text> scoreText;
    engine::Weak<engine::Text> scoreTextPause;
    engine::Weak<engine::Text> scoreTextGameOver;
    engine::Weak<engine::Text> scoreTextHighest;
    engine::Weak<engine::Button> pause;
    engine::Weak<engine::GameObject> reticle;
    engine::Weak<engine::GameObject> secretReticle;
    engine::Weak<engine::GameObject> HP1, HP2, HP3, HP4, HP5, HP6;
    engine::Weak<engine::GameObject> hPUnder1, hPUnder2, hPUnder3;
    engine::Weak<engine::GameObject> gameOver;
    engine::Weak<engine::GameObject> SceneHandler;
    std::shared_ptr<engine::AudioClip> hurt;
    std::shared_ptr<engine::AudioClip> death;
    bool on = false;
    engine::Weak<engine::Text> hPView;

    static void describe(engine::Describer<PlayerMovementBase>& d);

    void start() override;
    void update() override;
    void lateUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void StartHandle();
    /// One hit taken; the hit that empties health ends the game.
    void GameOver();
    /// The game time at which this controller's game ended (its first death
    /// path); none while it plays. What follows in that frame (a bot that starts
    /// the next game) may set time going again.
    std::optional<double> gameOverAt() const { return gameOverAt_; }

protected:
    explicit PlayerMovementBase(const PlayerNames& names) : names_(&names) {}
    /// The last-upload report, started at the end of the death path.
    virtual void reportUpload() {}

private:
    game::SceneHandler& record() const;
    void showHealth();
    void face();
    void steerByAxis();
    void steerByPad();
    void showRunning();
    void jump();
    void handOverToLeaderboard();

    const PlayerNames* names_;
    std::optional<double> gameOverAt_;
};

class PlayerMovement : public PlayerMovementBase {
    VARNHOLT_COMPONENT(PlayerMovement, PlayerMovementBase)
    PlayerMovement();
    /// The last-upload report: the final score, account and character go to the
    /// upload log.
    engine::Routine signUp();

protected:
    void reportUpload() override;
};

class Player2Movement : public PlayerMovementBase {
    VARNHOLT_COMPONENT(Player2Movement, PlayerMovementBase)
    Player2Movement();
};

/// A falling hazard with hit points: shots wear it down, and reaching the floor
/// costs the players a health point.
class Hp : public engine::Behaviour {
    VARNHOLT_COMPONENT(Hp, engine::Behaviour)
    int hp = 10;
    float speed = -2.0f;
    static void describe(engine::Describer<Hp>& d) {
        d.field("hp", &Hp::hp).field("speed", &Hp::speed);
    }
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
};

/// Blends the character's second animation layer in and out at random times.
class IncreaseLayerWeight : public engine::Behaviour {
    VARNHOLT_COMPONENT(IncreaseLayerWeight, engine::Behaviour)
    float fl = 1.0f;
    int Switch = 0;
    static void describe(engine::Describer<IncreaseLayerWeight>& d) {
        d.field("fl", &IncreaseLayerWeight::fl).field("Switch", &IncreaseLayerWeight::Switch);
    }
    void start() override;
    void update() override;
    engine::Routine New();
};

}  // namespace game
