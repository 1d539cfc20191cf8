#pragma once
/// Signs a player in on "CreateSaveData": asks the account server for the account
/// behind the typed name and password, saves it through the scene's short-lived
/// state record, and restarts the start-up road once that record is gone.

#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class SignIn : public engine::Behaviour {
    VARNHOLT_COMPONENT(SignIn, engine::Behaviour)
    /// The scene's own state record object (its `SceneHandler` has `mini` set).
    engine::Weak<engine::GameObject> sceneHandler;
    /// Every field of every accepted reply, in order; never cleared.
    std::vector<std::string> dataBlock;
    /// The last accepted reply.
    std::string data;
    engine::Weak<engine::InputField> email;
    engine::Weak<engine::InputField> password;
    engine::Weak<engine::Text> error;
    /// Scene value: the way on without an account, shown while the account
    /// server cannot be reached.
    engine::Weak<engine::GameObject> playOffline;

    static void describe(engine::Describer<SignIn>& d);

    void start() override;
    void update() override;

    /// The sign-in button.
    void Begin();
    /// One attempt: the request, then the reply's consequences.
    engine::Routine signingIn();

private:
    bool leaving_ = false;
};

}  // namespace game
