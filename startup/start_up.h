#pragma once
/// The start-up road, the routing scene's loader, and the progress shown while
/// the download pass runs.

#include <glm/vec2.hpp>

#include "content/server_command.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

/// Runs the start scene: loads the save (which may detour through sign-in), waits
/// 3 s of game time, starts the server lists and loads "LoadingAssets".
class StartApplication : public engine::Behaviour {
    VARNHOLT_COMPONENT(StartApplication, engine::Behaviour)
    engine::Weak<ServerCommand> serverCommand;
    engine::Weak<SceneHandler> handler;
    static void describe(engine::Describer<StartApplication>& d) {
        d.field("serverCommand", &StartApplication::serverCommand)
            .field("handler", &StartApplication::handler);
    }
    void start() override;
    engine::Routine Waiting();
};

/// In "Loading": starts the record's routing routine every frame.
class SceneLoader : public engine::Behaviour {
    VARNHOLT_COMPONENT(SceneLoader, engine::Behaviour)
    engine::Weak<engine::GameObject> scene;
    static void describe(engine::Describer<SceneLoader>& d) {
        d.field("scene", &SceneLoader::scene);
    }
    void update() override;
};

/// In "LoadingAssets": shows the download pass's progress text.
class LoadingScreenData : public engine::Behaviour {
    VARNHOLT_COMPONENT(LoadingScreenData, engine::Behaviour)
    engine::Weak<ServerCommand> serverText;
    static void describe(engine::Describer<LoadingScreenData>& d) {
        d.field("serverText", &LoadingScreenData::serverText);
    }
    void update() override;
};

/// In "LoadingAssets": fills a bar with the share of the download pass done so
/// far, read each frame from the content store's progress.
class LoadingProgressBar : public engine::Behaviour {
    VARNHOLT_COMPONENT(LoadingProgressBar, engine::Behaviour)
    engine::Weak<engine::Image> fill;
    float fullWidth = 400.0f;
    /// Scene value: the screen point the fill grows from, the middle of its left edge.
    glm::vec2 leftEnd{0.0f};
    float progress = 0.0f;
    static void describe(engine::Describer<LoadingProgressBar>& d) {
        d.field("fullWidth", &LoadingProgressBar::fullWidth)
            .field("leftEnd", &LoadingProgressBar::leftEnd)
            .field("progress", &LoadingProgressBar::progress);
    }
    void update() override;
};

/// In "LoadingAssets": shows the tips for new players in its label one at a
/// time, the most needed first, each for `period` seconds of unscaled time and
/// fading in and out over `fade` seconds, round and round.
class LoadingHints : public engine::Behaviour {
    VARNHOLT_COMPONENT(LoadingHints, engine::Behaviour)
    engine::Weak<engine::Text> label;
    float period = 4.0f;
    float fade = 0.25f;
    int shown = 0;  ///< the tip in the label, counted from 0 in the table
    static void describe(engine::Describer<LoadingHints>& d) {
        d.field("label", &LoadingHints::label)
            .field("period", &LoadingHints::period)
            .field("fade", &LoadingHints::fade)
            .field("shown", &LoadingHints::shown);
    }
    void start() override;
    void update() override;

private:
    double startedAt_ = 0.0;
};

}  // namespace game
