/*
 * Watches its own label's text and, when it changes, moves the line to a matching field or back to
 * the place that start recorded. Text equal to shown_ counts as already handled, so the words the
 * scene begins with neither move the line nor sound.
 */
#include "ui/error_line.h"

#include "ui/ui_sounds.h"

namespace game {

void ErrorLine::start() {
    if (auto* line = getComponent<engine::Text>()) {
        homeAt_ = line->screenPosition();
        homeSize_ = line->size;
        homeAlign_ = line->align;
        shown_ = line->text;
    }
}

// The first match in table order wins, so a longer start must stand before a shorter one that it
// begins with.
const ErrorLine::Place* ErrorLine::placeOf(const std::string& message) const {
    for (const Place& p : places)
        if (message.starts_with(p.start)) return &p;
    return nullptr;
}

void ErrorLine::lateUpdate() {
    auto* line = getComponent<engine::Text>();
    if (!line || line->text == shown_) return;
    shown_ = line->text;
    const Place* place = placeOf(shown_);
    const engine::InputField* under = nullptr;
    if (place) {
        for (const auto& f : place->fields) {
            const engine::InputField* field = f.get();
            if (!field || !field->gameObject().activeInHierarchy()) continue;
            if (!under) under = field;
            if (field->text.empty()) {
                under = field;
                break;
            }
        }
    }
    if (under) {
        // The width is the field's and the height the scene's; a field centred at y 300 puts the
        // line at 266 with the default below.
        line->size = {under->size.x, homeSize_.y};
        line->align = engine::Text::Align::Left;
        line->setScreenPosition(under->screenPosition() - glm::vec2(0.0f, below));
    } else {
        line->size = homeSize_;
        line->align = homeAlign_;
        line->setScreenPosition(homeAt_);
    }
    if (!shown_.empty() && !(place && place->calm)) soundError(world());
}

}  // namespace game
