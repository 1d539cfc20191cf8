#pragma once
/// Replays of the level: every game from the start of "City" to game over is
/// recorded, and any can be played back exactly. The engine keeps the input, the
/// frame times and the start it owns (platform/files/replay.h); the level adds what its
/// play reads besides (the game's version, the settings that change play, the
/// state record, the save file's best score) and says how its state is hashed.
/// Server answers are no part of a replay: nothing in the level waits on them,
/// and a playback sends nothing to any server.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "platform/core/world.h"
#include "platform/files/replay.h"

namespace game {

/// The scene a replay plays.
inline constexpr const char* kReplayScene = "City";
/// The data folder's subfolder of the last games' replays, and how many it keeps.
inline constexpr const char* kReplayFolder = "replays";
inline constexpr std::size_t kKeptReplays = 20;
inline constexpr const char* kReplayExtension = ".replay";

/// The level's state as replays check it: every live object of the scene with
/// its name and position, the players' health, score and ammunition, and the
/// state record's values that play reads.
std::uint64_t hashLevel(const engine::World& world);

/// The level's difficulty ramp brought forward `times` times at its start, as
/// the soak runs do; a replay repeats it.
void bringDifficultyForward(engine::World& world, int times);

/// Player one's shots as a recording and its playback count them: after each
/// frame's work, until game over.
struct LevelShots {
    ShotCounter counter;
    std::int64_t shots = 0;
    void look(const engine::World& world);
};

struct LevelRecordingOptions {
    /// Each game's replay goes to the data folder's "replays/" (the last 20 kept).
    bool keepInDataFolder = true;
    /// And here too (the bot's games, the soak): the first game to this file, the
    /// second to FILE-2 (before the extension), and so on.
    std::filesystem::path file;
    /// What the run does to each game's difficulty at its start (the soak's).
    int difficultyForward = 0;
};

/// @brief Records every game of the level in one world: from "City" being built
/// to game over, when the replay is written and the log names the file.
class LevelRecorder : public engine::ReplayTap {
public:
    LevelRecorder(engine::World& world, LevelRecordingOptions options);
    ~LevelRecorder() override;
    LevelRecorder(const LevelRecorder&) = delete;
    LevelRecorder& operator=(const LevelRecorder&) = delete;

    void frameBegins(double unscaledDeltaTime) override;
    void frameDone() override;
    void sceneBuilding(const std::string& scene) override;
    /// The run ends: with a file to record to, the game in progress goes there
    /// as far as it went (a soak's or a bot's game that the run cut short).
    void endOfRun();
    /// The files written so far, in order.
    const std::vector<std::filesystem::path>& written() const { return written_; }

private:
    void finish(const char* ending);
    void write(const std::string& bytes);

    engine::World& world_;
    LevelRecordingOptions options_;
    std::unique_ptr<engine::ReplayRecorder> recorder_;
    std::map<std::string, std::string> header_;
    long long killsAtStart_ = 0;
    LevelShots shots_;
    int games_ = 0;
    std::vector<std::filesystem::path> written_;
};

/// Reads a replay file that this build can play: the file whole, its layout,
/// and that it holds a game of the level recorded by this very build (by any
/// version of the same layout with `anyVersion`, which the golden replay's test
/// uses to catch a change that moves the game state). Returns nothing, with
/// `error` saying why, for any other.
std::optional<engine::Replay> readLevelReplay(const std::filesystem::path& file, std::string* error,
                                              bool anyVersion = false);

/// @brief Plays a replay of the level back. The world has its scenes registered
/// and a data folder of its own (the level writes its save file there); the
/// playback stops its HTTP client, so no request leaves.
class LevelPlayback : public engine::ReplayTap {
public:
    LevelPlayback(engine::World& world, engine::Replay replay);
    ~LevelPlayback() override;
    LevelPlayback(const LevelPlayback&) = delete;
    LevelPlayback& operator=(const LevelPlayback&) = delete;

    /// Builds the level as the recording began.
    void start();
    bool done() const { return !player_ || player_->done(); }
    double nextDeltaTime() const { return player_ ? player_->nextDeltaTime() : 0.0; }
    std::size_t played() const { return player_ ? player_->played() : 0; }
    std::size_t frameCount() const { return replay_.frames.size(); }

    void frameBegins(double unscaledDeltaTime) override;
    void frameDone() override;
    void sceneBuilding(const std::string& scene) override;

    /// The bot's summary line for the game played back.
    std::string summary() const;
    /// What the checks found, one line.
    std::string verdict() const;
    /// A state hash differed, or the game ended otherwise than recorded.
    bool differs() const;

private:
    std::vector<std::string> outcomeDifferences() const;

    engine::World& world_;
    engine::Replay replay_;
    std::unique_ptr<engine::ReplayPlayer> player_;
    LevelShots shots_;
};

}  // namespace game
