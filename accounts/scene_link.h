#pragma once
/// A button's way to another scene of the account screens (sign-in, registration,
/// password reset), whose behaviours have no method of their own for it.

#include <string>

#include "platform/world.h"

namespace game {

class SceneLink : public engine::Behaviour {
    VARNHOLT_COMPONENT(SceneLink, engine::Behaviour)
    std::string scene;
    static void describe(engine::Describer<SceneLink>& d) {
        d.field("scene", &SceneLink::scene).method("Open", &SceneLink::Open);
    }
    void Open() { world().loadScene(scene); }
};

}  // namespace game
