#pragma once
/// Fills the leaderboard panel: a score, a player name and a character name for
/// each of the five places, copied from the leaderboard component every frame,
/// so the panel shows a download as soon as it arrives. Row 1 shows place 0
/// (the fifth-best), row 5 the best.

#include "leaderboard/score_uploading.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class ScoreLoader : public engine::Behaviour {
    VARNHOLT_COMPONENT(ScoreLoader, engine::Behaviour)
    using Label = engine::Weak<engine::Text>;
    engine::Weak<ScoreUploading> sceneHandler;
    Label s1, s2, s3, s4, s5;
    Label name1, name2, name3, name4, name5;
    Label character1, character2, character3, character4, character5;

    static void describe(engine::Describer<ScoreLoader>& d);

    /// Takes the leaderboard component of the persistent object.
    void start() override;
    void update() override { Download(); }
    /// Copies the lists into the labels; makes no request. A list too short for
    /// a label, or a label the scene left out, ends this frame's filling there:
    /// that label and the ones after it keep what they showed.
    void Download();

    /// The labels of row `row` (1 to 5; row 1 shows place 0), for the scenes
    /// that lay them out.
    Label& scoreLabel(int row);
    Label& nameLabel(int row);
    Label& characterLabel(int row);
};

}  // namespace game
