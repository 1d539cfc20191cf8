#pragma once
/// @file The replay file: a game kept as its start, its frame times and the input
/// of each frame, with the state hashes that a playback checks; encoded and
/// decoded here, recorded and played back by platform/files/replay.h.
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
inline constexpr std::uint32_t kReplayFormatVersion = 5;
/// A state hash is kept after every this many frames.
inline constexpr std::uint64_t kReplayCheckpointFrames = 300;
/// The largest replay file that is read.
inline constexpr std::size_t kMaxReplayBytes = std::size_t(64) << 20;

// What a real game can hold. A file that claims more is damaged: each bound is
// what the game itself writes at most, and together they keep the playback of
// any file within seconds and a couple of hundred megabytes.
/// The most frames: over two hours at the game's 30 frames a second, longer
/// than its games last (the bot's end within ten minutes); a playback of that
/// many frames takes seconds.
inline constexpr std::size_t kMaxReplayFrames = std::size_t(1) << 18;
/// The most input events of one frame: devices report at most about a
/// thousand times a second, and a frame lasts at most Time::kLongestFrame.
inline constexpr std::size_t kMaxFrameEvents = 1024;
/// The most input events of a replay: four a frame over the longest game (the
/// bot writes two or three). About 70 bytes each once read.
inline constexpr std::size_t kMaxReplayEvents = std::size_t(1) << 20;
/// The most moves of the UI's focus (a controller's way through a screen, Tab,
/// Shift+Tab, Enter and Escape): a key every second for hours. Each looks over
/// every control of the screen, tens of microseconds.
inline constexpr std::size_t kMaxReplayFocusMoves = std::size_t(1) << 14;
/// The most numbers drawn from each random generator before the recording
/// began: the game draws about two a frame, so this is over a hundred of the
/// longest games; catching up to it takes half a second.
inline constexpr std::uint64_t kMaxDrawnBefore = std::uint64_t(1) << 26;
/// The longest name or value of the header and the outcome (the game's are a
/// few dozen characters, the character data a few hundred).
inline constexpr std::size_t kMaxEntryText = 4096;

/// Whether the event moves (or presses through) the UI's focus, the costly kind.
bool movesFocus(const InputEvent& event);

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

/// @brief A replay's frames as they come, each kept as the few bytes it takes in
/// the file, so that a recording holds a long game in little memory.
class ReplayFrameWriter {
public:
    ReplayFrameWriter();
    ~ReplayFrameWriter();
    ReplayFrameWriter(const ReplayFrameWriter&) = delete;
    ReplayFrameWriter& operator=(const ReplayFrameWriter&) = delete;

    void add(double deltaTime, const std::vector<InputEvent>& events);
    std::size_t count() const;

private:
    friend std::string assembleReplay(const std::map<std::string, std::string>& header,
                                      const ReplayStart& start, ReplayFrameWriter& frames,
                                      const std::vector<std::uint64_t>& checkpoints,
                                      const std::map<std::string, std::string>& outcome);
    struct Records;
    std::unique_ptr<Records> records_;
};

/// The file's bytes from its parts, with the frames written so far.
std::string assembleReplay(const std::map<std::string, std::string>& header,
                           const ReplayStart& start, ReplayFrameWriter& frames,
                           const std::vector<std::uint64_t>& checkpoints,
                           const std::map<std::string, std::string>& outcome);

}  // namespace engine
