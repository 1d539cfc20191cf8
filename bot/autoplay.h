#pragma once
/// The bot that plays player one in the level: through the touches a person would
/// make (a finger on the movement pad, a finger on the backdrop to aim and fire)
/// and the "Reload" button, it stands under the falling enemies, shoots the
/// lowest one first, reloads, dodges fireballs and fetches pickups. It is how we
/// watch the game, soak-test it and measure it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/world.h"

namespace game {

class ReticleController;

/// Counts the bullets that leave player one's clip from one look to the next:
/// the bot's shots, and a replay's.
class ShotCounter {
public:
    /// The bullets gone since the last look (none at the first).
    std::int64_t count(const ReticleController& reticle);
    /// Out of the level: the next look starts afresh.
    void restart() { seen_ = -1; }

private:
    int seen_ = -1;
};

struct AutoplayOptions {
    /// Start the level again after each game over (soak runs); otherwise the bot
    /// stops and the game-over panel stays.
    bool restartAtGameOver = false;
};

class Autoplay : public engine::Behaviour {
    VARNHOLT_COMPONENT(Autoplay, engine::Behaviour)
    AutoplayOptions options;
    // What it has done, over every game it played.
    std::int64_t shots = 0;
    int games = 0;      ///< games that ended
    int lastScore = 0;  ///< player one's score when the last game ended
    bool over = false;  ///< a game ended and the bot does not restart

    static void describe(engine::Describer<Autoplay>& d) {
        d.field("shots", &Autoplay::shots)
            .field("games", &Autoplay::games)
            .field("over", &Autoplay::over);
    }
    /// Runs after every frame's steps: reads the level, then writes the input that
    /// the next frame latches.
    void lateUpdate() override;

    /// Bullet speed the aim leads with: the City gun's push of 1200 on a mass of 1
    /// over one 0.02 s physics step.
    static constexpr float kBulletSpeed = 24.0f;
    /// Input source of the bot's buttons (devices and the script driver use theirs).
    static constexpr int kSource = 300;

private:
    /// One frame's decision: what to shoot, whether to reload, where to stand.
    void play(engine::GameObject& player);
    void lift(int finger);
    void hold(int finger, glm::vec2 at);
    /// Presses or releases a button when that changes what is held.
    void press(const char* button, bool down, bool& held);

    ShotCounter shotCounter_;
    bool fingerDown_[3] = {false, false, false};
    glm::vec2 fingerAt_[3] = {};
    bool reloadHeld_ = false;
    bool jumpHeld_ = false;
    engine::Weak<engine::GameObject> engaged_;  ///< the enemy fired at last
    double engagedUntil_ = 0.0;
};

/// Puts the bot into the world: an object of its own that survives scene loads.
/// The bot acts wherever the level's objects ("Player", "Reticle", "Main Camera",
/// "Move Pad") exist and waits elsewhere.
Autoplay& enableAutoplay(engine::World& world, AutoplayOptions options = {});

/// One line: game time, score, kills, shots, objects alive, and how it ended.
std::string autoplaySummary(engine::World& world);
/// The same line for a game of the level played by anyone (a replay): player
/// one's score, or `scoreOutOfLevel` where the level is gone.
std::string levelSummary(engine::World& world, std::int64_t shots, int games,
                         std::string_view ending, int scoreOutOfLevel = 0);

/// Runs frames of `frameTime` until the bot's game ends or `maxFrames` have run
/// (negative: no limit), and returns the summary line.
std::string runAutoplayHeadless(engine::World& world, long maxFrames,
                                double frameTime = 1.0 / 30.0);

}  // namespace game
