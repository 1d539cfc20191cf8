/*
 * Moves a thumb image sideways with the finger that first pressed the pad, or with an input axis.
 * `start` must run first, since every position is measured from the rest x it stores.
 */
#include "player/thumb_pad.h"

#include <algorithm>

namespace game {

void ThumbPad::start() { restX_ = thumb->screenPosition().x; }

void ThumbPad::update() {
    engine::Image& image = *thumb;
    const engine::UiElement& pad = gameObject().require<engine::Image>();
    const engine::Touch* holding = nullptr;
    for (const engine::Touch& t : world().input().touches()) {
        if (finger_ < 0 && t.phase == engine::TouchPhase::Began && pad.contains(t.position))
            finger_ = t.fingerId;
        // A finger taken just above is found in the same pass, so the thumb follows at once.
        if (t.fingerId == finger_) holding = &t;
    }
    bool lifted = !holding || holding->phase == engine::TouchPhase::Ended ||
                  holding->phase == engine::TouchPhase::Canceled;
    glm::vec2 at = image.screenPosition();
    if (lifted) {
        finger_ = -1;
        // The keys push the thumb from its rest position as a finger would.
        const float push = axis.empty() ? 0.0f : world().input().axis(axis);
        image.setScreenPosition({restX_ + std::clamp(push, -1.0f, 1.0f) * reach, at.y});
        return;
    }
    // With rest 200 and reach 50, a finger at 290 puts the thumb at 250.
    image.setScreenPosition(
        {std::clamp(holding->position.x, restX_ - reach, restX_ + reach), at.y});
}

}  // namespace game
