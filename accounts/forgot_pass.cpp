/*
 * Drives the password reset by switching between three page objects. Page1 and Page2 test the
 * input and start a routine, which sends the request, waits, and opens the next page only on an
 * accepted reply. In every other case the current page stays open with a message in the shared
 * error line, so the player can correct the input and try again.
 */
#include "accounts/forgot_pass.h"

#include "accounts/account_forms.h"
#include "accounts/account_server.h"

namespace game {

namespace {
constexpr const char* kTransportError = "An error has occurred. Please try again later.";
}

void ForgotPass::describe(engine::Describer<ForgotPass>& d) {
    d.field("page1", &ForgotPass::page1)
        .field("page2", &ForgotPass::page2)
        .field("page3", &ForgotPass::page3)
        .field("numberInPass", &ForgotPass::numberInPass)
        .field("error", &ForgotPass::error)
        .field("email", &ForgotPass::email)
        .field("password", &ForgotPass::password)
        .field("passwordConfirm", &ForgotPass::passwordConfirm)
        .field("code", &ForgotPass::code)
        .method("Page1", &ForgotPass::Page1)
        .method("Page2", &ForgotPass::Page2)
        .method("logIn", &ForgotPass::logIn);
}

void ForgotPass::Page1() {
    if (email->text.empty()) {
        error->text = "No fields can be left empty.";
        return;
    }
    startRoutine(requestingReset());
    error->text.clear();
}

void ForgotPass::Page2() {
    // The fields are read at the press; numberInPass is updated even when the check fails.
    const FormCheck check = checkNewPassword({password->text, passwordConfirm->text, code->text});
    numberInPass = check.numberInPass;
    if (!check.passed()) {
        error->text = check.message;
        return;
    }
    startRoutine(settingPassword());
    error->text.clear();
}

void ForgotPass::logIn() { world().loadScene("CreateSaveData"); }

engine::Routine ForgotPass::requestingReset() {
    auto request = accountRequest(kResetRequestPath, resetRequestQuery(email->text));
    co_await request;
    // showTrouble has already written the line, and returning here keeps the general failure text
    // below from replacing it.
    if (showTrouble(*request, *error) != RequestTrouble::None) co_return;
    switch (readResetReply(request->failed(), request->text())) {
        case ResetReply::Failed:
            error->text = kTransportError;
            break;
        case ResetReply::Refused:
            error->text = "The email entered is invalid.";
            break;
        case ResetReply::Accepted:
            // Only that it was accepted: a server's answer could carry the code.
            world().log().info("Password reset requested; the code is on its way");
            page1->setActive(false);
            page2->setActive(true);
            break;
    }
}

engine::Routine ForgotPass::settingPassword() {
    // Password and code are copied into the query before the wait, so later typing does not alter
    // this request.
    auto request = accountRequest(kNewPasswordPath, newPasswordQuery(password->text, code->text));
    co_await request;
    if (showTrouble(*request, *error) != RequestTrouble::None) co_return;
    // The same reader serves both pages; "no" means a bad email on the first and a bad code here.
    switch (readResetReply(request->failed(), request->text())) {
        case ResetReply::Failed:
            error->text = kTransportError;
            break;
        case ResetReply::Refused:
            error->text = "Code entered is not valid.";
            break;
        case ResetReply::Accepted:
            page1->setActive(false);
            page2->setActive(false);
            page3->setActive(true);
            break;
    }
}

}  // namespace game
