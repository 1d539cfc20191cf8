// "CreateSaveData", "Sign Up" and "ForgotPass": the account screens.
#include "accounts/account_verify.h"
#include "accounts/forgot_pass.h"
#include "accounts/notifications.h"
#include "accounts/scene_link.h"
#include "accounts/sign_in.h"
#include "accounts/sign_up.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

constexpr glm::vec4 kPanelColour{0.13f, 0.15f, 0.2f, 0.96f};
constexpr glm::vec4 kErrorColour{1.0f, 0.55f, 0.45f, 1.0f};
constexpr glm::vec2 kFieldSize{300.0f, 34.0f};
constexpr glm::vec2 kButtonSize{180.0f, 40.0f};

void camera(engine::World& world) {
    auto& cam = world.createObject("Main Camera");
    cam.transform().localPosition = {0.0f, 0.0f, -10.0f};
    cam.addComponent<engine::Camera>();
}

engine::GameObject& object(engine::World& world, const std::string& name,
                           engine::GameObject* parent) {
    return world.createObject(name, parent);
}

engine::Text& label(engine::World& world, const std::string& name, const std::string& text,
                    glm::vec2 at, int fontSize, engine::GameObject* parent = nullptr,
                    glm::vec2 size = {700.0f, 32.0f}) {
    auto& t = object(world, name, parent).addComponent<engine::Text>();
    // Labels never take a press meant for the control beside or under them.
    t.raycastTarget = false;
    t.text = text;
    t.fontSize = fontSize;
    t.size = size;
    t.setScreenPosition(at);
    return t;
}

// A field with its caption to the left.
engine::InputField& field(engine::World& world, const std::string& name, const std::string& caption,
                          glm::vec2 at, engine::GameObject* parent = nullptr, bool masked = false) {
    constexpr float kCaptionWidth = 170.0f;
    auto& captionText = label(world, name + " Label", caption,
                              {at.x - kFieldSize.x / 2 - 10.0f - kCaptionWidth / 2, at.y}, 18,
                              parent, {kCaptionWidth, kFieldSize.y});
    captionText.align = engine::Text::Align::Right;
    auto& f = object(world, name, parent).addComponent<engine::InputField>();
    f.size = kFieldSize;
    f.placeholder = caption;
    f.password = masked;
    f.setScreenPosition(at);
    return f;
}

engine::Button& button(engine::World& world, const std::string& name, const std::string& text,
                       glm::vec2 at, engine::Component& target, const std::string& method,
                       engine::GameObject* parent = nullptr, glm::vec2 size = kButtonSize) {
    auto& b = object(world, name, parent).addComponent<engine::Button>();
    b.label = text;
    b.size = size;
    b.setScreenPosition(at);
    b.bind(target, method);
    return b;
}

engine::Dropdown& dropdown(engine::World& world, const std::string& name,
                           const std::string& caption, std::vector<std::string> options,
                           glm::vec2 at) {
    auto& captionText =
        label(world, name + " Label", caption, {at.x - 100.0f - 10.0f - 50.0f, at.y}, 18, nullptr,
              {100.0f, kFieldSize.y});
    captionText.align = engine::Text::Align::Right;
    auto& d = object(world, name, nullptr).addComponent<engine::Dropdown>();
    d.options = std::move(options);
    d.size = {200.0f, kFieldSize.y};
    d.setScreenPosition(at);
    return d;
}

engine::Text& errorLine(engine::World& world, glm::vec2 at) {
    auto& e = label(world, "Error", "", at, 18);
    e.color = kErrorColour;
    return e;
}

// A panel: a backdrop over the whole screen, with the panel's elements as children.
engine::GameObject& panel(engine::World& world, const std::string& name, bool shown) {
    auto& p = world.createObject(name);
    auto& backdrop = object(world, name + " Backdrop", &p).addComponent<engine::Image>();
    backdrop.color = kPanelColour;
    backdrop.size = {800.0f, 480.0f};
    backdrop.setScreenPosition({400.0f, 240.0f});
    p.setActive(shown);
    return p;
}

SceneLink& link(engine::World& world, const std::string& name, const std::string& scene) {
    auto& l = world.createObject(name).addComponent<SceneLink>();
    l.scene = scene;
    return l;
}

void buildCreateSaveData(engine::World& world) {
    camera(world);
    // The scene's own short-lived record: it saves the account and then removes
    // itself. It has its own name so that the live record keeps answering
    // lookups of "SceneHandler".
    auto& recordObject = world.createObject("SignInHandler");
    auto& record = recordObject.addComponent<SceneHandler>();
    record.mini = true;
    record.musicType = "0";

    label(world, "Title", "Sign in to Varnholt", {400.0f, 420.0f}, 34, nullptr, {700.0f, 50.0f});
    auto& signIn = world.createObject("SignIn").addComponent<SignIn>();
    signIn.sceneHandler = &recordObject;
    signIn.email = &field(world, "Email", "E-mail or name", {470.0f, 320.0f});
    signIn.password = &field(world, "Password", "Password", {470.0f, 270.0f}, nullptr, true);
    button(world, "SignInButton", "Sign in", {400.0f, 205.0f}, signIn, "Begin").isDefault = true;
    signIn.error = &errorLine(world, {400.0f, 155.0f});

    label(world, "NewHere", "New here?", {250.0f, 75.0f}, 18, nullptr, {200.0f, 30.0f});
    button(world, "SignUpButton", "Create an account", {250.0f, 40.0f},
           link(world, "ToSignUp", "Sign Up"), "Open", nullptr, {220.0f, 40.0f});
    label(world, "Forgot", "Forgot your password?", {550.0f, 75.0f}, 18, nullptr, {240.0f, 30.0f});
    button(world, "ForgotPassButton", "Reset password", {550.0f, 40.0f},
           link(world, "ToForgotPass", "ForgotPass"), "Open", nullptr, {220.0f, 40.0f});
}

void buildSignUp(engine::World& world) {
    camera(world);
    label(world, "Title", "Create your Varnholt account", {400.0f, 450.0f}, 28, nullptr,
          {700.0f, 40.0f});
    auto& signUp = world.createObject("SignUp").addComponent<SignUp>();

    // Left column: the texts, in the order the player fills them in.
    signUp.emailText = &field(world, "Email", "E-mail", {345.0f, 395.0f});
    signUp.confirmEmail = &field(world, "ConfirmEmail", "Confirm e-mail", {345.0f, 350.0f});
    signUp.nameText = &field(world, "UserName", "User name", {345.0f, 305.0f});
    signUp.passwordText = &field(world, "Password", "Password", {345.0f, 260.0f}, nullptr, true);
    signUp.confirmPass =
        &field(world, "ConfirmPassword", "Confirm password", {345.0f, 215.0f}, nullptr, true);
    label(world, "Rules", "4 to 10 characters for the name; 6 to 16 with a number for the password",
          {400.0f, 178.0f}, 14, nullptr, {760.0f, 22.0f});

    // Right column: the choice lists, each opening over what lies below it.
    signUp.genderText = &dropdown(world, "Gender", "Gender",
                                  {kGenders[0], kGenders[1], kGenders[2]}, {685.0f, 395.0f});
    signUp.ageInt =
        &dropdown(world, "Age", "Age", {kAgeBands[0], kAgeBands[1], kAgeBands[2], kAgeBands[3]},
                  {685.0f, 320.0f});
    signUp.musicType =
        &dropdown(world, "MusicType", "Music",
                  {"All tracks", "Tracks 1-5", "Tracks 6-10", "Tracks 11-15", "Tracks 16-20"},
                  {685.0f, 245.0f});

    button(world, "RegisterButton", "Register", {400.0f, 130.0f}, signUp, "Next").isDefault = true;
    signUp.error = &errorLine(world, {400.0f, 85.0f});
    button(world, "BackButton", "Back", {90.0f, 35.0f}, signUp, "Back", nullptr, {120.0f, 40.0f});

    auto& done = panel(world, "SignedUp", false);
    label(world, "SignedUpText", "Your account has been created.", {400.0f, 290.0f}, 28, &done);
    label(world, "SignedUpHint", "Sign in with your user name or e-mail and your password.",
          {400.0f, 245.0f}, 18, &done);
    button(world, "SignedUpSignIn", "Sign in", {300.0f, 170.0f}, signUp, "Back", &done);
    button(world, "SignedUpOk", "Ok", {500.0f, 170.0f}, signUp, "destroyItem", &done);
    signUp.signedUp = &done;
    signUp.objectToDestroy = &done;
}

void buildForgotPass(engine::World& world) {
    camera(world);
    label(world, "Title", "Reset your password", {400.0f, 430.0f}, 32, nullptr, {700.0f, 50.0f});
    auto& reset = world.createObject("ForgotPass").addComponent<ForgotPass>();

    auto& page1 = world.createObject("Page1");
    label(world, "Page1Text", "Enter the e-mail address of your account; we will send you a code.",
          {400.0f, 350.0f}, 18, &page1);
    reset.email = &field(world, "Email", "E-mail", {470.0f, 290.0f}, &page1);
    button(world, "SendCodeButton", "Send code", {400.0f, 220.0f}, reset, "Page1", &page1)
        .isDefault = true;

    auto& page2 = world.createObject("Page2");
    label(world, "Page2Text", "Enter the code from the mail and your new password.",
          {400.0f, 370.0f}, 18, &page2);
    reset.code = &field(world, "Code", "Code", {470.0f, 320.0f}, &page2);
    reset.password = &field(world, "NewPassword", "New password", {470.0f, 275.0f}, &page2, true);
    reset.passwordConfirm =
        &field(world, "ConfirmNewPassword", "Confirm password", {470.0f, 230.0f}, &page2, true);
    button(world, "SetPasswordButton", "Set password", {400.0f, 170.0f}, reset, "Page2", &page2)
        .isDefault = true;
    page2.setActive(false);

    auto& page3 = world.createObject("Page3");
    label(world, "Page3Text", "Your password has been changed. Sign in with the new one.",
          {400.0f, 290.0f}, 20, &page3);
    page3.setActive(false);

    reset.page1 = &page1;
    reset.page2 = &page2;
    reset.page3 = &page3;
    reset.error = &errorLine(world, {400.0f, 120.0f});
    button(world, "SignInButton", "Back to sign in", {400.0f, 50.0f}, reset, "logIn", nullptr,
           {220.0f, 40.0f});
}

}  // namespace

void addAccountChecks(engine::World& world) {
    auto& verify = world.createObject("AccountVerify").addComponent<AccountVerify>();
    auto& dialog = panel(world, "IntegrityCheck", false);
    label(world, "IntegrityTitle", "Account deleted", {400.0f, 400.0f}, 30, &dialog);
    auto& message =
        label(world, "IntegrityMessage", "", {400.0f, 270.0f}, 17, &dialog, {700.0f, 190.0f});
    message.align = engine::Text::Align::Left;
    button(world, "IntegrityOk", "Ok", {400.0f, 110.0f}, verify, "Delete", &dialog).isDefault =
        true;
    verify.integrityCheck = &dialog;
    verify.t = &message;

    // No push service is configured on the desktop; the check says so in the log.
    world.createObject("Notifications").addComponent<Notifications>().pushOn = false;
}

void registerAccountScenes(engine::World& world) {
    world.registerScene("CreateSaveData", buildCreateSaveData);
    world.registerScene("Sign Up", buildSignUp);
    world.registerScene("ForgotPass", buildForgotPass);
    // Until the main menu is built, its scene carries only the account check; the
    // menu's own scene calls addAccountChecks.
    if (!world.hasScene("Menu"))
        world.registerScene("Menu", [](engine::World& w) {
            camera(w);
            label(w, "MenuTitle", "VARNHOLT", {400.0f, 360.0f}, 48, nullptr, {700.0f, 70.0f});
            auto& controller = w.createObject("SceneRemover").addComponent<SceneRemover>();
            controller.LevelNum = int(Route::Menu);
            button(w, "PlayButton", "Play", {400.0f, 240.0f}, controller, "Retry");
            button(w, "QuitButton", "Quit", {400.0f, 170.0f}, controller, "Quit");
            addAccountChecks(w);
        });
}

}  // namespace game
