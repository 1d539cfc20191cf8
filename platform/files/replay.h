#pragma once
/// @file Replays recorded and played back: a recording hears the input of each
/// frame through the input layer and the UI dispatch, a playback writes it at the
/// same point, and the file (platform/files/replay_format.h) holds both ends.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/files/replay_format.h"
#include "platform/input/input.h"

namespace engine {

/// Writes an input event through the function a back end would call.
void applyInputEvent(World& world, const InputEvent& event);

/// @brief Records one game: from its construction (the start, as a scene is
/// built) to finish(). The game's replay service calls frameBegins and
/// frameDone from its ReplayTap. A frame is kept as it will be in the file, a
/// few bytes, so a long game costs little memory.
class ReplayRecorder : public InputObserver {
public:
    /// Takes the start: recording changes nothing of the game.
    ReplayRecorder(World& world, StateHasher hash);
    ~ReplayRecorder() override;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    void observe(const InputEvent& event) override;
    void frameBegins(double unscaledDeltaTime);
    void frameDone();
    /// Frames recorded so far.
    std::size_t frames() const;
    /// False once the game outgrew what a replay holds (its frames, their input
    /// or their times, replay_format.h): the rest was not recorded.
    bool complete() const { return !overflow_; }
    /// Stops recording and returns the replay file's bytes, the last checkpoint
    /// the hash of the state as it stands, after the last frame (in it, or after
    /// its end: the hash leaves out what the end removes).
    std::string finish(const std::map<std::string, std::string>& header,
                       const std::map<std::string, std::string>& outcome);

private:
    World& world_;
    StateHasher hash_;
    ReplayStart start_;
    std::unique_ptr<ReplayFrameWriter> frames_;
    std::vector<std::uint64_t> checkpoints_;
    std::vector<InputEvent> pending_;
    bool overflow_ = false;
    std::size_t events_ = 0;      ///< input events recorded so far
    std::size_t focusMoves_ = 0;  ///< of them, moves of the UI's focus
    bool finished_ = false;
};

/// @brief Plays a replay back: the game's replay service makes it where the
/// recording began (as the start scene is built), runs each frame with
/// nextDeltaTime() and calls frameBegins and frameDone from its ReplayTap.
class ReplayPlayer {
public:
    /// Puts the world where the recording began: random numbers, clock, input.
    ReplayPlayer(World& world, const Replay& replay, StateHasher hash);

    bool done() const { return next_ >= replay_.frames.size(); }
    std::size_t played() const { return next_; }
    std::size_t frameCount() const { return replay_.frames.size(); }
    double nextDeltaTime() const { return done() ? 0.0 : replay_.frames[next_].deltaTime; }
    /// Writes the next frame's input.
    void frameBegins(double unscaledDeltaTime);
    /// Checks the state hash where the recording kept one.
    void frameDone();

    /// The first frame (counted from 1) whose state hash differs from the
    /// recording's, 0 while every one checked matched.
    std::size_t firstDifference() const { return firstDifference_; }
    /// The last checked frame that matched before it.
    std::size_t lastMatch() const { return lastMatch_; }
    std::size_t checked() const { return checked_; }

private:
    World& world_;
    const Replay& replay_;
    StateHasher hash_;
    std::size_t next_ = 0;
    std::size_t checked_ = 0;
    std::size_t firstDifference_ = 0;
    std::size_t lastMatch_ = 0;
};

}  // namespace engine
