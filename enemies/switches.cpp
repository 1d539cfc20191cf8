/*
 * Scene state is polled every frame and written straight to active flags and a colour, with no
 * memory of earlier frames. The options of `active` are independent and tested in turn.
 */
#include "enemies/switches.h"

#include "platform/render/render.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

namespace {
bool extrasUnlocked(const engine::World& world) {
    engine::GameObject* handler = world.find(kPersistentObjectName);
    // A missing persistent object raises an error instead of counting as locked.
    if (!handler)
        throw engine::MissingReference("no object named " + engine::quote(kPersistentObjectName));
    return handler->require<SceneHandler>().ultimateActivate;
}
}  // namespace

void active::describe(engine::Describer<active>& d) {
    d.field("nivium", &active::nivium)
        .field("nivium2", &active::nivium2)
        .field("newColor1", &active::newColor1)
        .field("button", &active::button)
        .field("disableButton", &active::disableButton)
        .field("hP", &active::hP)
        .field("setColor", &active::setColor);
}

void active::update() {
    if (hP && nivium->activeInHierarchy()) gameObject().setActive(false);
    if (setColor && nivium->activeInHierarchy())
        gameObject().require<engine::Image>().color = newColor1->color;
    // The option is tested first, so objects without it never look up the persistent object.
    if (button && extrasUnlocked(world())) {
        nivium->setActive(true);
        nivium2->setActive(true);
    }
    if (disableButton && extrasUnlocked(world())) gameObject().setActive(false);
}

void OnbyRender::update() {
    // Copied both ways, so the laser also goes off with the sprite.
    laser->setActive(gameObject().require<engine::SpriteRenderer>().enabled());
}

}  // namespace game
