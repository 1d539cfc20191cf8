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
        if (t.fingerId == finger_) holding = &t;
    }
    bool lifted = !holding || holding->phase == engine::TouchPhase::Ended ||
                  holding->phase == engine::TouchPhase::Canceled;
    glm::vec2 at = image.screenPosition();
    if (lifted) {
        finger_ = -1;
        image.setScreenPosition({restX_, at.y});
        return;
    }
    image.setScreenPosition(
        {std::clamp(holding->position.x, restX_ - reach, restX_ + reach), at.y});
}

}  // namespace game
