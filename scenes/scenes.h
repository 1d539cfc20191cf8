#pragma once
/// Every scene of the game, registered by name with the world.

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/sys/settings.h"

namespace game {

class ScoreLoader;

/// Player two joins the level when the game is started for two players.
inline constexpr engine::Setting kTwoPlayers{.name = "two-players",
                                             .kind = engine::SettingKind::Switch,
                                             .variable = "VARNHOLT_TWO_PLAYERS",
                                             .description = "Two players share the device"};

/// The persistent object "SceneHandler" as the start scene creates it.
engine::GameObject& createPersistentObject(engine::World& world);

/// Starts in `scene` with the state record the start scene would make (`--scene`,
/// the benchmarks). A save without an account, written if there is none, keeps
/// the scene from being left for sign-in; the next normal start still asks the
/// player to sign in.
void startInScene(engine::World& world, const std::string& scene);

/// Registers every scene of the scene map.
void registerScenes(engine::World& world);

// One function per scene file.
void registerStartScenes(
    engine::World& world);                     // "StartingApplication", "Loading", "LoadingAssets"
void registerCityScene(engine::World& world);  // "City"
void registerContentScenes(engine::World& world);  // "NoConnection"; also starts the HTTP client
void registerAccountScenes(engine::World& world);  // "CreateSaveData", "Sign Up", "ForgotPass"
void registerMenuScene(engine::World& world);      // "Menu"
void registerCharacterSelection(engine::World& world);  // "Character Selection"
void registerHowToPlay(engine::World& world);           // "HowToPlay"
void registerInformation(engine::World& world);         // "Information"
/// "Leaderboard Test": the leftover test clients, which only --scene reaches.
void registerLeaderboardScenes(engine::World& world);

/// The names of the music preferences, by preference number (the menu's list
/// and the registration's).
const std::vector<std::string>& menuMusicGroups();

/// The leaderboard table on `panel` (the menu's leaderboard panel), centred at
/// `centre`: a header and five rows of rank, player, character and score, the
/// best place on top, filled by the returned loader while the panel is shown.
ScoreLoader& addLeaderboardTable(engine::World& world, engine::GameObject& panel, glm::vec2 centre);

/// Adds the download progress bar and its caption to the scene being built
/// ("LoadingAssets"); the progress text itself is the loading screen's label.
void addLoadingAssetsVisuals(engine::World& world);

/// The deleted-account check with its dialog, and the push messages, for the
/// scene that carries them ("Menu").
void addAccountChecks(engine::World& world);

}  // namespace game
