#pragma once
/// The content boot's screens: the progress shown while the download pass runs,
/// and the "NoConnection" notice.

#include <string>

#include "platform/ui.h"
#include "platform/world.h"

namespace game {

/// Adds the download progress bar and its caption to the scene being built
/// ("LoadingAssets"); the progress text itself is the loading screen's label.
void addLoadingAssetsVisuals(engine::World& world);

/// Fills a bar with the share of the download pass done so far, read each frame
/// from the content store's progress text.
class LoadingProgressBar : public engine::Behaviour {
    VARNHOLT_COMPONENT(LoadingProgressBar, engine::Behaviour)
    engine::Weak<engine::Image> fill;
    float fullWidth = 400.0f;
    float progress = 0.0f;
    static void describe(engine::Describer<LoadingProgressBar>& d) {
        d.field("fullWidth", &LoadingProgressBar::fullWidth)
            .field("progress", &LoadingProgressBar::progress);
    }
    void update() override;
};

/// The "NoConnection" screen's way on without the servers: offline mode for the
/// rest of the run, then the menu.
class OfflinePlay : public engine::Behaviour {
    VARNHOLT_COMPONENT(OfflinePlay, engine::Behaviour)
    static void describe(engine::Describer<OfflinePlay>& d) {
        d.method("PlayOffline", &OfflinePlay::PlayOffline);
    }
    void PlayOffline();
};

}  // namespace game
