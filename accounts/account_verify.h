#pragma once
/// Asks the account server, each time its scene starts, whether the signed-in
/// account still exists, and shows the deleted-account dialog when it does not.

#include <string>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "state/scene_handler.h"

namespace game {

class AccountVerify : public engine::Behaviour {
    VARNHOLT_COMPONENT(AccountVerify, engine::Behaviour)
    /// The deleted-account dialog, hidden until needed.
    engine::Weak<engine::GameObject> integrityCheck;
    /// The dialog's message.
    engine::Weak<engine::Text> t;
    std::string ID;
    engine::Weak<SceneHandler> handle;

    static void describe(engine::Describer<AccountVerify>& d);

    void start() override;
    /// The dialog's Ok: forgets the account and closes the game.
    void Delete();
    engine::Routine checking();
};

}  // namespace game
