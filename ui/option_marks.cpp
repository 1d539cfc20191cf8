/*
 * Recolours the buttons and rewrites the switch label from the current values at every update, so
 * it needs no notice of a change; a qualityNum outside 0 to 3 leaves all four in otherColor.
 */
#include "ui/option_marks.h"

#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

void OptionMarks::update() {
    if (SceneRemover* c = controller.get())
        for (int choice = 0; choice < 4; ++choice)
            if (engine::Button* b = quality[std::size_t(choice)].get())
                b->color = c->qualityNum == choice ? chosenColor : otherColor;
    if (engine::Button* b = controllerSwitch.get())
        b->label = persistentObject().require<SceneHandler>().joys ? "Game controller: on"
                                                                   : "Game controller: off";
}

}  // namespace game
