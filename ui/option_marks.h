#pragma once
/// Shows the options panel's current choices: the quality button of the scene
/// controller's choice stands out from the other three, and the controller
/// switch says whether the game-controller mode is on.

#include <array>
#include <glm/vec4.hpp>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "ui/scene_remover.h"

namespace game {

class OptionMarks : public engine::Behaviour {
    VARNHOLT_COMPONENT(OptionMarks, engine::Behaviour)
    engine::Weak<SceneRemover> controller;
    /// The buttons of the quality choices 0 to 3.
    std::array<engine::Weak<engine::Button>, 4> quality;
    engine::Weak<engine::Button> controllerSwitch;
    glm::vec4 chosenColor{1.0f, 0.78f, 0.3f, 1.0f};
    glm::vec4 otherColor{0.72f, 0.76f, 0.84f, 1.0f};

    void update() override;
};

}  // namespace game
