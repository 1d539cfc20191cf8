// "CreateSaveData", "Sign Up" and "ForgotPass": the account screens.
#include "accounts/account_verify.h"
#include "accounts/forgot_pass.h"
#include "accounts/notifications.h"
#include "accounts/sign_in.h"
#include "accounts/sign_up.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "scenes/builders.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

constexpr glm::vec4 kPanelColour{0.13f, 0.15f, 0.2f, 0.96f};
constexpr glm::vec4 kErrorColour{1.0f, 0.55f, 0.45f, 1.0f};
constexpr glm::vec2 kTextSize{700.0f, 32.0f};
constexpr glm::vec2 kFieldSize{300.0f, 34.0f};
constexpr glm::vec2 kButtonSize{180.0f, 40.0f};
constexpr glm::vec2 kWideButtonSize{220.0f, 40.0f};

/// The account screens' labels never take a press meant for the field or button
/// beside or under them.
engine::Text& text(engine::World& world, const LabelLayout& layout,
                   engine::GameObject* parent = nullptr) {
    engine::Text& t = label(world, layout, parent);
    t.raycastTarget = false;
    return t;
}

// A field with its caption to the left.
engine::InputField& field(engine::World& world, const std::string& name, const std::string& caption,
                          glm::vec2 at, engine::GameObject* parent = nullptr, bool masked = false) {
    constexpr float kCaptionWidth = 170.0f;
    const std::string captionName = name + " Label";
    auto& captionText = text(world,
                             {captionName.c_str(),
                              caption.c_str(),
                              {at.x - kFieldSize.x / 2 - 10.0f - kCaptionWidth / 2, at.y},
                              {kCaptionWidth, kFieldSize.y},
                              18},
                             parent);
    captionText.align = engine::Text::Align::Right;
    auto& f = world.createObject(name, parent).addComponent<engine::InputField>();
    f.size = kFieldSize;
    f.placeholder = caption;
    f.password = masked;
    f.setScreenPosition(at);
    return f;
}

engine::Dropdown& dropdown(engine::World& world, const std::string& name,
                           const std::string& caption, std::vector<std::string> options,
                           glm::vec2 at) {
    const std::string captionName = name + " Label";
    auto& captionText = text(world, {captionName.c_str(),
                                     caption.c_str(),
                                     {at.x - 100.0f - 10.0f - 50.0f, at.y},
                                     {100.0f, kFieldSize.y},
                                     18});
    captionText.align = engine::Text::Align::Right;
    auto& d = world.createObject(name).addComponent<engine::Dropdown>();
    d.options = std::move(options);
    d.size = {200.0f, kFieldSize.y};
    d.setScreenPosition(at);
    return d;
}

engine::Text& errorLine(engine::World& world, glm::vec2 at) {
    auto& e = text(world, {"Error", "", at, kTextSize, 18});
    e.color = kErrorColour;
    return e;
}

// A panel: a backdrop over the whole screen, with the panel's elements as children.
engine::GameObject& panel(engine::World& world, const std::string& name, bool shown) {
    auto& p = world.createObject(name);
    const std::string backdrop = name + " Backdrop";
    image(world, {backdrop.c_str(), kScreenCentre, engine::kScreenSize, kPanelColour}, &p);
    p.setActive(shown);
    return p;
}

void buildCreateSaveData(engine::World& world) {
    camera(world);
    // The scene's own short-lived record: it saves the account and then removes
    // itself. It has its own name so that the live record keeps answering
    // lookups of "SceneHandler".
    auto& recordObject = world.createObject("SignInHandler");
    auto& record = recordObject.addComponent<SceneHandler>();
    record.mini = true;
    record.musicType = kFreshMusicType;

    text(world, {"Title", "Sign in to Varnholt", {400, 420}, {700, 50}, 34});
    auto& signIn = world.createObject("SignIn").addComponent<SignIn>();
    signIn.sceneHandler = &recordObject;
    signIn.email = &field(world, "Email", "E-mail or name", {470.0f, 320.0f});
    signIn.password = &field(world, "Password", "Password", {470.0f, 270.0f}, nullptr, true);
    button(world, {"SignInButton", "Sign in", {400, 205}, kButtonSize}, &signIn, "Begin")
        .isDefault = true;
    signIn.error = &errorLine(world, {400.0f, 155.0f});

    auto& controller = world.createObject("SceneRemover").addComponent<SceneRemover>();
    // Shown while the account server cannot be reached: on without an account,
    // by the no-connection screen's way.
    auto& offline = button(world, {"PlayOffline", "Play offline", {400, 115}, kButtonSize},
                           &controller, "OfflineStatus");
    offline.bindThen(controller, "MainMenu");
    offline.gameObject().setActive(false);
    signIn.playOffline = &offline.gameObject();
    text(world, {"NewHere", "New here?", {250, 75}, {200, 30}, 18});
    button(world, {"SignUpButton", "Create an account", {250, 40}, kWideButtonSize}, &controller,
           "JoinUs");
    text(world, {"Forgot", "Forgot your password?", {550, 75}, {240, 30}, 18});
    button(world, {"ForgotPassButton", "Reset password", {550, 40}, kWideButtonSize}, &controller,
           "ForgotPass");
}

void buildSignUp(engine::World& world) {
    camera(world);
    text(world, {"Title", "Create your Varnholt account", {400, 450}, {700, 40}, 28});
    auto& signUp = world.createObject("SignUp").addComponent<SignUp>();

    // Left column: the texts, in the order the player fills them in.
    signUp.emailText = &field(world, "Email", "E-mail", {345.0f, 395.0f});
    signUp.confirmEmail = &field(world, "ConfirmEmail", "Confirm e-mail", {345.0f, 350.0f});
    signUp.nameText = &field(world, "UserName", "User name", {345.0f, 305.0f});
    signUp.passwordText = &field(world, "Password", "Password", {345.0f, 260.0f}, nullptr, true);
    signUp.confirmPass =
        &field(world, "ConfirmPassword", "Confirm password", {345.0f, 215.0f}, nullptr, true);
    text(world, {"Rules",
                 "4 to 10 characters for the name; 6 to 16 with a number for the password",
                 {400, 178},
                 {760, 22},
                 14});

    // Right column: the choice lists, each opening over what lies below it.
    signUp.genderText = &dropdown(world, "Gender", "Gender",
                                  {kGenders[0], kGenders[1], kGenders[2]}, {685.0f, 395.0f});
    signUp.ageInt =
        &dropdown(world, "Age", "Age", {kAgeBands[0], kAgeBands[1], kAgeBands[2], kAgeBands[3]},
                  {685.0f, 320.0f});
    signUp.musicType = &dropdown(world, "MusicType", "Music", menuMusicGroups(), {685.0f, 245.0f});

    button(world, {"RegisterButton", "Register", {400, 130}, kButtonSize}, &signUp, "Next")
        .isDefault = true;
    signUp.error = &errorLine(world, {400.0f, 85.0f});
    button(world, {"BackButton", "Back", {90, 35}, {120, 40}}, &signUp, "Back").isCancel = true;

    auto& done = panel(world, "SignedUp", false);
    text(world, {"SignedUpText", "Your account has been created.", {400, 290}, kTextSize, 28},
         &done);
    text(world,
         {"SignedUpHint",
          "Sign in with your user name or e-mail and your password.",
          {400, 245},
          kTextSize,
          18},
         &done);
    button(world, {"SignedUpSignIn", "Sign in", {300, 170}, kButtonSize}, &signUp, "Back", &done);
    button(world, {"SignedUpOk", "Ok", {500, 170}, kButtonSize}, &signUp, "destroyItem", &done)
        .isCancel = true;
    signUp.signedUp = &done;
    signUp.objectToDestroy = &done;
}

void buildForgotPass(engine::World& world) {
    camera(world);
    text(world, {"Title", "Reset your password", {400, 430}, {700, 50}, 32});
    auto& reset = world.createObject("ForgotPass").addComponent<ForgotPass>();

    auto& page1 = world.createObject("Page1");
    text(world,
         {"Page1Text",
          "Enter the e-mail address of your account; we will send you a code.",
          {400, 350},
          kTextSize,
          18},
         &page1);
    reset.email = &field(world, "Email", "E-mail", {470.0f, 290.0f}, &page1);
    button(world, {"SendCodeButton", "Send code", {400, 220}, kButtonSize}, &reset, "Page1", &page1)
        .isDefault = true;

    auto& page2 = world.createObject("Page2");
    text(world,
         {"Page2Text",
          "Enter the code from the mail and your new password.",
          {400, 370},
          kTextSize,
          18},
         &page2);
    reset.code = &field(world, "Code", "Code", {470.0f, 320.0f}, &page2);
    reset.password = &field(world, "NewPassword", "New password", {470.0f, 275.0f}, &page2, true);
    reset.passwordConfirm =
        &field(world, "ConfirmNewPassword", "Confirm password", {470.0f, 230.0f}, &page2, true);
    button(world, {"SetPasswordButton", "Set password", {400, 170}, kButtonSize}, &reset, "Page2",
           &page2)
        .isDefault = true;
    page2.setActive(false);

    auto& page3 = world.createObject("Page3");
    text(world,
         {"Page3Text",
          "Your password has been changed. Sign in with the new one.",
          {400, 290},
          kTextSize,
          20},
         &page3);
    page3.setActive(false);

    reset.page1 = &page1;
    reset.page2 = &page2;
    reset.page3 = &page3;
    reset.error = &errorLine(world, {400.0f, 120.0f});
    button(world, {"SignInButton", "Back to sign in", {400, 50}, kWideButtonSize}, &reset, "logIn")
        .isCancel = true;
}

}  // namespace

void addAccountChecks(engine::World& world) {
    auto& verify = world.createObject("AccountVerify").addComponent<AccountVerify>();
    auto& dialog = panel(world, "IntegrityCheck", false);
    text(world, {"IntegrityTitle", "Account deleted", {400, 400}, kTextSize, 30}, &dialog);
    auto& message = text(world, {"IntegrityMessage", "", {400, 270}, {700, 190}, 17}, &dialog);
    message.align = engine::Text::Align::Left;
    button(world, {"IntegrityOk", "Ok", {400, 110}, kButtonSize}, &verify, "Delete", &dialog)
        .isDefault = true;
    verify.integrityCheck = &dialog;
    verify.t = &message;

    // No push service is configured on the desktop; the check says so in the log.
    world.createObject("Notifications").addComponent<Notifications>().pushOn = false;
}

void registerAccountScenes(engine::World& world) {
    world.registerScene("CreateSaveData", buildCreateSaveData);
    world.registerScene("Sign Up", buildSignUp);
    world.registerScene("ForgotPass", buildForgotPass);
}

}  // namespace game
