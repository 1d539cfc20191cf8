/*
 * Takes the record's high score once in start() and compares it again in each lateUpdate(); merely
 * equalling it keeps the mark hidden.
 */
#include "ui/best_mark.h"

#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

void BestMark::start() {
    bestAtStart = persistentComponent<SceneHandler>().highScore;
    if (engine::GameObject* m = mark.get()) m->setActive(false);
}

void BestMark::lateUpdate() {
    if (engine::GameObject* m = mark.get())
        m->setActive(persistentComponent<SceneHandler>().highScore > bestAtStart);
}

}  // namespace game
