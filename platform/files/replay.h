#pragma once
/// @file Replays: a game kept as its start, its frame times and the input of each
/// frame, and played back through the same input layer.
///
/// The frame loop is deterministic for a given start, frame times and input, so
/// those are the whole game. A recording hears every write to the input and the
/// UI dispatch (`InputObserver`) and closes a frame's events when the frame
/// begins (`ReplayTap::frameBegins`); a playback writes them at the same point,
/// so they are latched and dispatched as live input is. Every
/// `kReplayCheckpointFrames` frames, and after the last, the recording keeps a
/// hash of the game state that the playback checks.
///
/// The engine holds the start state it owns (where the random numbers stand,
/// the clock, the input not yet latched, the touches that press the UI); the game
/// adds header entries of its own (its version, settings, its state record) and
/// says how its state is hashed. README documents the file layout.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/input.h"

namespace engine {

/// The layout version this build writes and reads.
inline constexpr std::uint32_t kReplayFormatVersion = 3;
/// A state hash is kept after every this many frames.
inline constexpr std::uint64_t kReplayCheckpointFrames = 300;
/// The most frames a replay holds (a day of play at 48 frames a second).
inline constexpr std::size_t kMaxReplayFrames = std::size_t(1) << 22;
/// The largest replay file that is read.
inline constexpr std::size_t kMaxReplayBytes = std::size_t(64) << 20;

/// @brief 64-bit FNV-1a over whatever is added: the state hash of a checkpoint.
class StateHash {
public:
    StateHash& add(std::string_view bytes);
    StateHash& add(std::uint64_t n);
    StateHash& add(std::int64_t n) { return add(std::uint64_t(n)); }
    StateHash& add(int n) { return add(std::uint64_t(std::int64_t(n))); }
    StateHash& add(bool b) { return add(std::uint64_t(b)); }
    /// Floating-point values by their bits: a playback matches only exactly.
    StateHash& add(float f);
    StateHash& add(double d);
    StateHash& add(glm::vec3 v) { return add(v.x).add(v.y).add(v.z); }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

/// The game's hash of its state, taken after a frame's work. It leaves out
/// objects whose removal is pending, so that it reads the same once the frame's
/// end has removed them.
using StateHasher = std::function<std::uint64_t(const World&)>;

/// @brief What the engine holds when a recording begins.
struct ReplayStart {
    Random::State random;       ///< the seed and the numbers drawn from it before
    Random::State looksRandom;  ///< likewise for the draws that change only looks
    Clock clock;
    Input::Raw input;
    std::map<int, glm::vec2> followedTouches;
    bool touchesPress = false;
    bool operator==(const ReplayStart&) const = default;
};

struct ReplayFrame {
    double deltaTime = 0.0;  ///< unscaled frame time
    std::vector<InputEvent> events;
    bool operator==(const ReplayFrame&) const = default;
};

struct Replay {
    /// The game's entries, by name: its version, the settings, its state record.
    std::map<std::string, std::string> header;
    ReplayStart start;
    std::vector<ReplayFrame> frames;
    /// The state hash after frames kReplayCheckpointFrames, 2 × that, ... (those
    /// that were played), then after the last frame.
    std::vector<std::uint64_t> checkpoints;
    /// The game's own account of how it ended (score, game time...), by name.
    std::map<std::string, std::string> outcome;
    bool operator==(const Replay&) const = default;
};

/// The file's bytes.
std::string encodeReplay(const Replay& replay);
/// Reads a file's bytes. Returns nothing, with `error` saying why, when they
/// are not a replay, are damaged or are of another layout version.
std::optional<Replay> decodeReplay(std::string_view bytes, std::string* error);

/// Writes an input event through the function a back end would call.
void applyInputEvent(World& world, const InputEvent& event);

class ReplayFrameWriter;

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
    /// False once the game outgrew kMaxReplayFrames: the rest was not recorded.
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
