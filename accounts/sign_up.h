#pragma once
/// Registration on "Sign Up": checks the typed fields and asks the account server
/// to create the account; the player then signs in on "CreateSaveData".

#include <string>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

/// The texts of the choice lists, by index.
inline constexpr const char* kGenders[] = {"Unspecified", "Male", "Female"};
inline constexpr const char* kAgeBands[] = {"13-27", "28-40", "41-59", "60+"};

class SignUp : public engine::Behaviour {
    VARNHOLT_COMPONENT(SignUp, engine::Behaviour)
    // Refreshed from the controls every frame.
    std::string email;
    std::string name;
    std::string password;
    std::string gender;
    std::string age;
    int musicNum = 0;
    engine::Weak<engine::GameObject> objectToDestroy;
    engine::Weak<engine::GameObject> signedUp;
    bool numberInPass = false;
    engine::Weak<engine::Text> error;
    engine::Weak<engine::InputField> nameText;
    engine::Weak<engine::InputField> emailText;
    engine::Weak<engine::InputField> passwordText;
    engine::Weak<engine::Dropdown> genderText;
    engine::Weak<engine::Dropdown> ageInt;
    engine::Weak<engine::Dropdown> musicType;
    engine::Weak<engine::InputField> confirmPass;
    engine::Weak<engine::InputField> confirmEmail;

    static void describe(engine::Describer<SignUp>& d);

    void update() override;

    /// The register button: checks the fields, then registers.
    void Next();
    /// Back to sign-in.
    void Back();
    /// Hides `objectToDestroy`.
    void destroyItem();
    engine::Routine registering();
};

}  // namespace game
