#pragma once
/// The game's settings table: every flag of the command line, with its variable
/// and its default. The settings that a module reads are declared there (the
/// server index, the scenes); those of the run itself here.

#include "platform/settings.h"

namespace app {

using engine::SettingKind;

inline constexpr engine::Setting kHeadless{"headless", SettingKind::Switch, "", "",
                                           "No window: fixed frame time of 1/30 s, no pacing"};
inline constexpr engine::Setting kWindowed{"windowed", SettingKind::Switch, "", "",
                                           "A window instead of full screen"};
inline constexpr engine::Setting kScript{"script", SettingKind::Text, "", "",
                                         "Drive the game from a script file (runs headless)"};
inline constexpr engine::Setting kScene{"scene", SettingKind::Text, "", "StartingApplication",
                                        "Start in this scene"};
inline constexpr engine::Setting kSeed{"seed", SettingKind::Count, "", "",
                                       "Seed of the random numbers; by default a fresh one"};
inline constexpr engine::Setting kDataDir{
    "data-dir", SettingKind::Text, "VARNHOLT_DATA_DIR", "",
    "Folder of the save file and the log; by default $XDG_DATA_HOME/varnholt, else "
    "~/.local/share/varnholt"};
inline constexpr engine::Setting kFrames{"frames", SettingKind::Count, "", "",
                                         "Stop after this many frames"};
inline constexpr engine::Setting kControllerMappings{"controller-mappings", SettingKind::Text,
                                                     "VARNHOLT_CONTROLLER_MAPPINGS", "",
                                                     "Game controller mappings file"};
inline constexpr engine::Setting kAutoplay{
    "autoplay", SettingKind::Switch, "", "",
    "A bot plays player one; headless, the run ends at game over (or --frames) with a summary "
    "line"};
inline constexpr engine::Setting kAutoplayRestart{
    "autoplay-restart", SettingKind::Switch, "", "",
    "With --autoplay: start the level again at each game over"};

/// Every setting of the game, in the order --help lists them.
engine::SettingTable gameSettings();

}  // namespace app
