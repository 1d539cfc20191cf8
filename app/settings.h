/*
 * Declares the run's own flags as constant objects and the function that hands them out in one
 * table together with the settings of other modules. Being inline, each constant is one object
 * with one address across the program, which lets the table hold plain pointers to it. The
 * designated initialisers have to keep the order in which engine::Setting declares its members,
 * and a member left out keeps the default it has there.
 */
#pragma once
/// The game's settings table: every flag of the command line, with its variable
/// and its default. The settings that a module reads are declared there (the
/// server index, the scenes); those of the run itself here.

#include <string>
#include <string_view>

#include "platform/sys/settings.h"

namespace app {

using engine::SettingKind;

// The 1/30 s in the text is written by hand; it has to agree with kHeadlessFrameTime in
// app/script.h.
inline constexpr engine::Setting kHeadless{
    .name = "headless",
    .kind = SettingKind::Switch,
    .description = "No window: fixed frame time of 1/30 s, no pacing"};
inline constexpr engine::Setting kWindowed{.name = "windowed",
                                           .kind = SettingKind::Switch,
                                           .description = "A window instead of full screen"};
/// "auto", "gpu" or "software"; says what else it must be.
std::string checkDrawing(std::string_view value);
// The check is stored as a function pointer, so checkDrawing has to be declared above this
// constant. The fallback is one of the names its message lists.
inline constexpr engine::Setting kDrawing{
    .name = "drawing",
    .variable = "VARNHOLT_DRAWING",
    .fallback = "auto",
    .description =
        "How the window draws: auto (on the GPU, in software where the GL driver itself draws "
        "in software), gpu (through any GL driver) or software",
    .check = checkDrawing};
inline constexpr engine::Setting kScript{
    .name = "script", .description = "Drive the game from a script file (runs headless)"};
// The scene is named by plain text that the compiler cannot check, so renaming that scene means
// changing the fallback too.
inline constexpr engine::Setting kScene{
    .name = "scene", .fallback = "StartingApplication", .description = "Start in this scene"};
// There is no fallback here because the default is not a fixed number.
inline constexpr engine::Setting kSeed{
    .name = "seed",
    .kind = SettingKind::Count,
    .description = "Seed of the random numbers; by default a fresh one"};
inline constexpr engine::Setting kDataDir{
    .name = "data-dir",
    .variable = "VARNHOLT_DATA_DIR",
    .description =
        "Folder of the save file and the log; by default $XDG_DATA_HOME/varnholt, "
        "else ~/.local/share/varnholt"};
// The windowed loop compares the world's frame counter after running a frame: with 3 it stops once
// the counter reaches 3, and 0 sets no limit. In a windowed replay a value other than 0 does not
// cut the playback short; it closes the window once the last frame has played.
inline constexpr engine::Setting kFrames{
    .name = "frames", .kind = SettingKind::Count, .description = "Stop after this many frames"};
inline constexpr engine::Setting kControllerMappings{
    .name = "controller-mappings",
    .variable = "VARNHOLT_CONTROLLER_MAPPINGS",
    .description = "Game controller mappings file"};
inline constexpr engine::Setting kAutoplay{
    .name = "autoplay",
    .kind = SettingKind::Switch,
    .description =
        "A bot plays player one; headless, the run ends at game over (or --frames) "
        "with a summary line"};
inline constexpr engine::Setting kAutoplayRestart{
    .name = "autoplay-restart",
    .kind = SettingKind::Switch,
    .description = "With --autoplay: start the level again at each game over"};

// The windowed loop cuts frame times to whole microseconds before the game sees them, so a frame
// of 16.6667 ms runs, and can be replayed, as exactly 0.016666 s.
inline constexpr engine::Setting kRecord{
    .name = "record",
    .description =
        "Also write each game of the level to this replay file (the second to FILE-2 and so "
        "on), and a game the run cuts short as far as it went"};
// In the window, double speed only halves the wait between frames: a frame recorded at 0.02 s is
// followed by the next after 0.01 s, yet the world still advances by 0.02 s.
inline constexpr engine::Setting kReplay{
    .name = "replay",
    .description =
        "Play a replay file back: in the window at its pace, or with --headless as fast as it "
        "goes, printing the bot's summary line and whether every state hash matched"};
inline constexpr engine::Setting kAnyVersion{
    .name = "any-version",
    .kind = SettingKind::Switch,
    .description =
        "With --replay: play a replay that another version of the game recorded (of the same "
        "layout), to see whether a change left the game state as it was"};
inline constexpr engine::Setting kVerbose{
    .name = "verbose",
    .kind = SettingKind::Switch,
    .description = "Every log line to the terminal too, not only to varnholt.log"};

/// Every setting of the game, in the order --help lists them.
engine::SettingTable gameSettings();

}  // namespace app
