#pragma once
/// The password reset on "ForgotPass", in three pages: the e-mail address (the
/// server mails a code), the code with the new password, and the confirmation.

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class ForgotPass : public engine::Behaviour {
    VARNHOLT_COMPONENT(ForgotPass, engine::Behaviour)
    engine::Weak<engine::GameObject> page1;
    engine::Weak<engine::GameObject> page2;
    engine::Weak<engine::GameObject> page3;
    bool numberInPass = false;
    engine::Weak<engine::Text> error;
    engine::Weak<engine::InputField> email;
    engine::Weak<engine::InputField> password;
    engine::Weak<engine::InputField> passwordConfirm;
    engine::Weak<engine::InputField> code;

    static void describe(engine::Describer<ForgotPass>& d);

    /// Sends the reset request for the typed address.
    void Page1();
    /// Checks the new password and sends it with the code.
    void Page2();
    /// Back to sign-in.
    void logIn();

    engine::Routine requestingReset();
    engine::Routine settingPassword();
};

}  // namespace game
