#pragma once
/// Keeps a form's error line under the field its message is about, and sounds
/// the error as a new message shows. A message about no one field, or one the
/// table does not know, stands where the scene put the line.

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class ErrorLine : public engine::Behaviour {
    VARNHOLT_COMPONENT(ErrorLine, engine::Behaviour)
    /// The messages that begin with `start` are about the first of `fields` that
    /// is shown and empty, or else the first shown; a `calm` one (a status such as
    /// "Signing in...") makes no sound.
    struct Place {
        std::string start;
        std::vector<engine::Weak<engine::InputField>> fields;
        bool calm = false;
    };
    std::vector<Place> places;
    /// From a field's centre down to the line's.
    float below = 34.0f;

    void start() override;
    void lateUpdate() override;

private:
    const Place* placeOf(const std::string& message) const;
    std::string shown_;
    glm::vec2 homeAt_{0.0f}, homeSize_{0.0f};
    engine::Text::Align homeAlign_ = engine::Text::Align::Center;
};

}  // namespace game
