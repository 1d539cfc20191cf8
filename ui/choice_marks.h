#pragma once
/// Marks player one's chosen character on the choice screen: its button takes
/// the chosen colour and stands out in a frame, the others keep their own.

#include <array>
#include <glm/vec4.hpp>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "ui/scene_remover.h"

namespace game {

class ChoiceMarks : public engine::Behaviour {
    VARNHOLT_COMPONENT(ChoiceMarks, engine::Behaviour)
    engine::Weak<SceneRemover> controller;
    /// The choice buttons of characters 1 to 9, and the frame shown round the chosen one's.
    std::array<engine::Weak<engine::Button>, 9> choices;
    engine::Weak<engine::UiElement> frame;
    glm::vec4 chosenColor{1.0f};
    glm::vec4 otherColor{0.5f, 0.5f, 0.5f, 1.0f};

    void lateUpdate() override;
};

}  // namespace game
