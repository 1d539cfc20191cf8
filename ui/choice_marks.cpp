/*
 * Compares the controller's charNum with 1 to 9 in lateUpdate() and recolours the buttons to
 * match. Missing buttons are skipped, and the frame hides when no active button matches; without a
 * controller nothing changes.
 */
#include "ui/choice_marks.h"

namespace game {

void ChoiceMarks::lateUpdate() {
    const SceneRemover* c = controller.get();
    if (!c) return;
    engine::UiElement* mark = frame.get();
    bool marked = false;
    for (int k = 1; k <= 9; ++k) {
        engine::Button* b = choices[std::size_t(k - 1)].get();
        if (!b) continue;
        const bool chosen = c->charNum == k && b->gameObject().activeInHierarchy();
        b->color = chosen ? chosenColor : otherColor;
        if (chosen && mark) {
            mark->setScreenPosition(b->screenPosition());
            marked = true;
        }
    }
    if (mark) mark->gameObject().setActive(marked);
}

}  // namespace game
