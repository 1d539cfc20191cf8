#pragma once
/// The state record on the persistent object "SceneHandler": who is signed in,
/// the best score, the quality choice, the music preference and volumes, the
/// routing number and the mode flags; five of them live in the save file.

#include <optional>
#include <string>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "state/preferences.h"
#include "state/save_file.h"

namespace game {

/// The save file's name in the data folder.
inline constexpr const char* kSaveFileName = "Varnholt.data";
/// Damaged saves kept aside, the newest as "Varnholt.data.corrupt".
inline constexpr const char* kDamagedSaveSuffix = ".corrupt";
inline constexpr int kDamagedSavesKept = 5;

/// The save file's five fields, or nothing when there is none or it cannot be
/// read; a file that cannot be read is kept aside (and the log says so), so that
/// the game goes on as if there were none and never writes over it.
std::optional<Data> readSaveFile(engine::World& world);

/// The music preference that a new record starts with: all twenty tracks.
inline const std::string kFreshMusicType = "0";
/// The quality choice that a new record starts with.
inline constexpr int kFreshQuality = 2;

/// The routing numbers that `LevelNum` holds: which scene "Loading" opens next.
enum class Route : int { City = 1, Menu = 2, CharacterSelection = 3, HowToPlay = 4 };

/// The graphics preset for a stored quality choice: 0, 1, 2, 3 select presets
/// 0, 1, 2, 4; anything else selects none (-1).
int presetForQuality(int qualityLev);

class SceneHandler : public engine::Behaviour {
    VARNHOLT_COMPONENT(SceneHandler, engine::Behaviour)
    /// The live record: the first one created outside the sign-in scene. Class-wide
    /// for its world: two worlds in one process have a live record each.
    static engine::PerWorld<engine::Weak<SceneHandler>, SceneHandler> control;

    std::string name;
    std::string ID;
    std::string musicType;
    int LevelNum = 0;
    int charNum = 1;
    int char2Num = 0;
    int highScore = 0;
    int qualityLev = kFreshQuality;
    int ultimateNum = 0;
    bool mini = false;
    bool ultimateActivate = false;
    bool controller = false;
    bool joys = false;
    bool multiplayer = false;
    float soundEffect = 1.0f;
    float Music = 1.0f;
    /// The notice line across the top of every scene: shown while the last save
    /// failed (a player must not believe a score is kept when it is not), and
    /// for what else the player must know, until a save succeeds.
    engine::Weak<engine::Text> saveNotice;

    static void describe(engine::Describer<SceneHandler>& d);

    void onCreate() override;
    void start() override;
    void update() override;
    /// The live record saves what the file does not hold yet.
    void onApplicationQuit() override;

    /// Reads the save file into the record; sends a player without an account to
    /// "CreateSaveData". A best score that a failed save could not keep stays,
    /// and the save is tried again.
    void Load();
    /// Writes the save file from the record, replacing the earlier one.
    void Save();
    /// Saves when the record holds what the file does not (a new best score, a
    /// choice made since), or when the last save failed.
    void saveIfChanged();
    /// Forgets the signed-in account, saves, and quits the application.
    void deleteData();
    /// Shows `text` on the notice line (nothing without one).
    void notify(const std::string& text);
    /// Restarts the start-up road.
    void RetryConnecton();
    /// The routing routine of the "Loading" scene: opens the scene of the
    /// `Route` in `LevelNum`, with time running; other numbers open nothing.
    engine::Routine StartIEN();

    Data toData() const;
    /// The characters and volumes, as the preferences file keeps them.
    Preferences preferences() const;
    /// Takes the preferences file's values over the record's (its scene values);
    /// the file is then what the record last read.
    void loadPreferences();

private:
    void applyQuality();

    /// What the file holds as far as this record knows: what it last read or
    /// wrote, or with no file, what the record held when it found none.
    std::optional<Data> stored_;
    /// The last save failed: the record holds what the file lacks.
    bool savePending_ = false;
    /// What the preferences file holds as far as this record knows.
    std::optional<Preferences> storedPreferences_;
    /// Writes the preferences file when the record's differ from it.
    void savePreferencesIfChanged();
};

}  // namespace game
