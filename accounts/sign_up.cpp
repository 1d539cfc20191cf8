/*
 * Copies the registration controls into plain members every frame, and on Next checks them and
 * sends the registration. A failed check stops before any request is made. Otherwise the
 * registering routine waits for the answer, then either activates signedUp or explains the refusal
 * in the error line.
 */
#include "accounts/sign_up.h"

#include <iterator>

#include "accounts/account_forms.h"
#include "accounts/account_server.h"

namespace game {

void SignUp::describe(engine::Describer<SignUp>& d) {
    d.field("email", &SignUp::email)
        .field("name", &SignUp::name)
        .field("password", &SignUp::password)
        .field("gender", &SignUp::gender)
        .field("age", &SignUp::age)
        .field("musicNum", &SignUp::musicNum)
        .field("objectToDestroy", &SignUp::objectToDestroy)
        .field("signedUp", &SignUp::signedUp)
        .field("numberInPass", &SignUp::numberInPass)
        .field("error", &SignUp::error)
        .field("nameText", &SignUp::nameText)
        .field("emailText", &SignUp::emailText)
        .field("passwordText", &SignUp::passwordText)
        .field("genderText", &SignUp::genderText)
        .field("ageInt", &SignUp::ageInt)
        .field("musicType", &SignUp::musicType)
        .field("confirmPass", &SignUp::confirmPass)
        .field("confirmEmail", &SignUp::confirmEmail)
        .method("Next", &SignUp::Next)
        .method("Back", &SignUp::Back)
        .method("destroyItem", &SignUp::destroyItem);
}

void SignUp::update() {
    const int g = genderText->value;
    // An index outside the list leaves the previous text in place. With three genders, 0 to 2 are
    // taken and -1 or 3 changes nothing; the age bands below work alike, where 1 gives "28-40".
    if (g >= 0 && g < int(std::size(kGenders))) gender = kGenders[g];
    musicNum = musicType->value;
    const int a = ageInt->value;
    if (a >= 0 && a < int(std::size(kAgeBands))) age = kAgeBands[a];
    email = emailText->text;
    name = nameText->text;
    password = passwordText->text;
}

void SignUp::Next() {
    // The confirmations have no mirrored member, so they are read straight from their fields.
    const FormCheck check =
        checkSignUp({email, name, password, confirmEmail->text, confirmPass->text});
    numberInPass = check.numberInPass;
    if (!check.passed()) {
        error->text = check.message;
        return;
    }
    startRoutine(registering());
}

void SignUp::Back() { world().loadScene("CreateSaveData"); }

void SignUp::destroyItem() { objectToDestroy->setActive(false); }

engine::Routine SignUp::registering() {
    auto request = accountRequest(kRegistrationPath,
                                  registrationQuery(email, name, password, gender, age, musicNum));
    // This sees only a request that has already failed before the wait. It just logs; the player's
    // message comes from the steps after co_await.
    if (request->failed())
        world().log().info("Registration could not be sent: " + request->error());
    co_await request;
    if (showTrouble(*request, *error) != RequestTrouble::None) co_return;
    const RegistrationReply reply = readRegistrationReply(request->failed(), request->text());
    // Created has no text of its own in registrationMessage, so success is shown by the object
    // instead of the error line.
    if (reply == RegistrationReply::Created)
        signedUp->setActive(true);
    else
        error->text = registrationMessage(reply);
}

}  // namespace game
