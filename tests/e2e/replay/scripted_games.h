#pragma once
// The scripted games that the replay tests record and play back.
#include <set>
#include <string>

#include "platform/files/replay.h"

namespace replay_games {

// Games a person plays, through the input layer only: fingers on the backdrop
// and the movement pad, the pause and resume buttons, jumps and reloads, with
// two players, once on the touch screen and once on controllers and keys. The
// level is reached as from the menu, through "Loading".
struct ScriptedGame {
    const char* name;
    std::set<engine::InputEvent::Kind> kinds;  ///< what the input layer heard
    std::string script;
};

/// A finger on the pause button, and later on the resume button.
inline const std::string kPauseAndResume = R"(
        touch 3 770 455 began
        frames 1
        touch 3 770 455 ended
        frames 20
        touch 3 400 180 began
        frames 1
        touch 3 400 180 ended
)";

inline const ScriptedGame kScriptedGames[] = {
    {"touch", {engine::InputEvent::Kind::Touch, engine::InputEvent::Kind::Button}, R"(
        set SceneHandler.SceneHandler.LevelNum 1
        scene Loading
        until City 5
        frames 5
        touch 2 500 300 began
        frames 3
        touch 2 520 330 moved
        frames 3
        touch 2 300 360 moved
        touch 1 102 80 began
        frames 1
        touch 1 142 80 moved
        frames 12
        touch 2 300 360 ended
        touch 1 62 82 moved
        frames 15
        touch 1 62 82 ended
        button Jump down
        frames 1
        button Jump up
        touch 2 450 250 began
        frames 12
        touch 2 450 250 ended
        button Reload down
        frames 1
        button Reload up
        frames 5
    )" + kPauseAndResume + R"(
        touch 2 610 280 began
        touch 2 615 285 moved
        frames 10
        touch 2 615 285 ended
        seconds 150
        print Player.PlayerMovement.scoreInt
    )"},
    {"controllers",
     {engine::InputEvent::Kind::Axis, engine::InputEvent::Kind::Button,
      engine::InputEvent::Kind::Key, engine::InputEvent::Kind::Touch},
     R"(
        set SceneHandler.SceneHandler.LevelNum 1
        set SceneHandler.SceneHandler.joys true
        scene Loading
        until City 5
        frames 5
        axis Horizontal 1
        axis "Horizontal 2" -0.8
        frames 10
        axis Horizontal -0.6
        axis "Horizontal 2" 0
        axis HorizontalLook 1
        axis VerticalLook -1
        axis "VerticalLook 2" -1
        frames 4
        axis Horizontal 0
        axis HorizontalLook 0
        axis VerticalLook 0
        axis "VerticalLook 2" 0
        button Fire1 down
        button FireP2 down
        frames 20
        button Fire1 up
        button FireP2 up
        button Jump down
        frames 1
        button Jump up
        button Reload down
        button Reload3 down
        frames 1
        button Reload up
        button Reload3 up
        key D down
        key F down
        frames 2
        key D up
        key F up
    )" + kPauseAndResume +
         R"(
        button Fire1 down
        frames 20
        button Fire1 up
        seconds 150
        print Player.PlayerMovement.scoreInt
    )"},
};

}  // namespace replay_games
