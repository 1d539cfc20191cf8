// "CreateSaveData", "Sign Up" and "ForgotPass": the account screens.
#include "accounts/account_verify.h"
#include "accounts/forgot_pass.h"
#include "accounts/notifications.h"
#include "accounts/sign_in.h"
#include "accounts/sign_up.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"
#include "ui/error_line.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using Align = engine::Text::Align;
using Fields = std::vector<engine::Weak<engine::InputField>>;
// The common height of the ordinary buttons on these screens; the main action of each form is 48
// high instead.
constexpr float kTarget = kTheme.space.target;

/// A form's error line: where it stands for a message about no one field, and
/// the table that moves it under the field a message is about.
engine::Text& errorLine(engine::World& world, glm::vec2 home, float width,
                        std::vector<ErrorLine::Place> places,
                        engine::GameObject* parent = nullptr) {
    // The text starts empty and would hang under `parent` if one were given. The forms here pass
    // none, so the line stays outside their pages and panels and is not hidden along with them.
    auto& e =
        label(world, {"Error", "", home, {width, 22}, kTheme.type.caption, Tone::Error}, parent);
    e.gameObject().addComponent<ErrorLine>().places = std::move(places);
    return e;
}

/// A way back at the top left, beside the screen's title.
constexpr glm::vec2 kBackAt{96, 428};

// ---- "CreateSaveData": the logo and the way to an account on the left, the form on the right

// clang-format off
constexpr menu::CardLayout kSignInCard   {"SignIn Card", {580, 240}, {360, 380}};
// A control gives its object name, caption, place and width. These two leave the caption width
// out, unlike the text fields of the other two forms, which pass one.
constexpr menu::ControlLayout kSignInName{"Email",       "E-mail or user name", {580, 314}, 300};
constexpr menu::ControlLayout kSignInPass{"Password",    "Password",            {580, 222}, 300};
//                                       name          text                                       at          size        font                  tone
constexpr LabelLayout kSignInTitle     {"Title",      "Sign in",                                  {580, 396}, {300, 40},  kTheme.type.heading};
// The two literals join into one string, so the space after "best" is needed to keep the words
// apart.
constexpr LabelLayout kSignInPitch     {"Pitch",      "Sign in to play online and to put your best "
                                                      "scores on the leaderboard.",               {210, 306}, {330, 44},  kTheme.type.caption, Tone::Muted};
// Each caption on the left stands 34 above the button it introduces: 256 over 222 here, 168 over
// 134 for the password. Move the two together.
constexpr LabelLayout kNewHere         {"NewHere",    "New here?",                                {210, 256}, {260, 22},  kTheme.type.caption, Tone::Muted};
constexpr LabelLayout kForgot          {"Forgot",     "Forgot your password?",                    {210, 168}, {260, 22},  kTheme.type.caption, Tone::Muted};
//                                       name                text                 at          size              method        tone          key
constexpr ButtonLayout kSignInButton   {"SignInButton",     "Sign in",           {580, 142}, {300, 48},        "Begin",      Tone::Accent, Key::Default};
// No tone or key is given, so the layout's defaults apply. The last string names the method that
// `button` binds on the component passed with it, here the SceneRemover, so renaming that method
// means changing this string too.
constexpr ButtonLayout kSignUpButton   {"SignUpButton",     "Create an account", {210, 222}, {260, kTarget},   "JoinUs"};
constexpr ButtonLayout kForgotButton   {"ForgotPassButton", "Reset password",    {210, 134}, {260, kTarget},   "ForgotPass"};
// Shown while the account server cannot be reached: on without an account.
constexpr ButtonLayout kPlayOffline    {"PlayOffline",      "Play offline",      {210, 70},  {260, kTarget},   "OfflineStatus"};
// clang-format on
constexpr glm::vec2 kSignInStatus{580, 90};

// The form on the right reports to the SignIn component, while the buttons on the left report to a
// SceneRemover. The one link between the sides is the offline button, which SignIn holds although
// its clicks go to the SceneRemover.
void buildCreateSaveData(engine::World& world) {
    menu::backdrop(world);
    // The scene's own short-lived record: it saves the account and then removes
    // itself. It has its own name so that the live record keeps answering
    // lookups of "SceneHandler".
    auto& recordObject = world.createObject("SignInHandler");
    auto& record = recordObject.addComponent<SceneHandler>();
    record.mini = true;
    // This screen has no music list, so the record gets a constant where the sign-up form lets the
    // player choose.
    record.musicType = kFreshMusicType;

    menu::logo(world, {210, 380}, 0.62f);
    label(world, kSignInPitch);
    menu::card(world, kSignInCard);
    label(world, kSignInTitle);
    // The component has to exist before its fields and button, because the fields are stored in it
    // and the button is bound to it.
    auto& signIn = world.createObject("SignIn").addComponent<SignIn>();
    signIn.sceneHandler = &recordObject;
    signIn.email = &menu::field(world, kSignInName);
    // The `true` is passed for the password fields on these screens and for no others.
    signIn.password = &menu::field(world, kSignInPass, true);
    button(world, kSignInButton, signIn);
    // The list copies the references as they are now, so it has to be built after both fields are
    // assigned; earlier it would hold empty ones.
    const Fields both{signIn.email, signIn.password};
    // The line is 20 narrower than the card on either side: 360 - 40 = 320. "Signing in" names no
    // field and is the only entry on these screens that sets the third value.
    signIn.error = &errorLine(world, kSignInStatus, kSignInCard.size.x - 40,
                              {{"Username or password", {signIn.password}},
                               {"No fields", both},
                               {"Signing in", {}, true}});

    auto& controller = world.createObject("SceneRemover").addComponent<SceneRemover>();
    label(world, kNewHere);
    button(world, kSignUpButton, controller);
    label(world, kForgot);
    button(world, kForgotButton, controller);
    // By the no-connection screen's way: offline for the run, then the menu.
    auto& offline = button(world, kPlayOffline, controller);
    // The layout has already bound "OfflineStatus", so this adds a second call after it. The order
    // matters: the offline state has to be set before the menu is opened.
    offline.bindThen(controller, "MainMenu");
    // The button starts hidden, and SignIn gets the object rather than the button so that it can
    // switch the whole of it on.
    offline.gameObject().setActive(false);
    signIn.playOffline = &offline.gameObject();
}

// ---- "Sign Up": the texts on the left, the choices and the button on the right

constexpr float kFieldX = 360, kFieldWidth = 290, kCaptionWidth = 160;
// The column of the right-hand side. The rules, the register button and the error line use the
// same x and width as the lists, so a change here moves them all.
constexpr float kListX = 640, kListWidth = 240;
// clang-format off
constexpr menu::CardLayout kSignUpCard      {"SignUp Card", {400, 221}, {752, 354}};
// The five text fields stand 68 apart, from 352 down to 80; y grows upwards, so a smaller y is
// lower on the screen.
constexpr menu::ControlLayout kEmail        {"Email",           "E-mail",           {kFieldX, 352}, kFieldWidth, kCaptionWidth};
constexpr menu::ControlLayout kConfirmEmail {"ConfirmEmail",    "Confirm e-mail",   {kFieldX, 284}, kFieldWidth, kCaptionWidth};
constexpr menu::ControlLayout kUserName     {"UserName",        "User name",        {kFieldX, 216}, kFieldWidth, kCaptionWidth};
constexpr menu::ControlLayout kPassword     {"Password",        "Password",         {kFieldX, 148}, kFieldWidth, kCaptionWidth};
constexpr menu::ControlLayout kConfirmPass  {"ConfirmPassword", "Confirm password", {kFieldX, 80},  kFieldWidth, kCaptionWidth};
// Each list opens downwards over what lies below it, so the longest is on top.
constexpr menu::ControlLayout kMusicList    {"MusicType",       "Music",            {kListX, 352},  kListWidth};
// The three lists use the rows of the first three text fields, 352, 284 and 216. Moving a row
// means changing both columns.
constexpr menu::ControlLayout kAgeList      {"Age",             "Age",              {kListX, 284},  kListWidth};
constexpr menu::ControlLayout kGenderList   {"Gender",          "Gender",           {kListX, 216},  kListWidth};
//                                       name       text                                                        at               size              font                  tone
constexpr LabelLayout kSignUpTitle     {"Title",   "Create your Varnholt account",                              {400, 428},      {520, 42},        kTheme.type.heading};
// These limits are only words on the screen and check nothing, so a change to the real limits has
// to be repeated here.
constexpr LabelLayout kRules           {"Rules",   "Name: 4 to 10 characters. Password: 6 to 16, with a number.", {kListX, 158}, {kListWidth, 44}, kTheme.type.minimum, Tone::Muted};
//                                       name              text        at             size                  method  tone          key
constexpr ButtonLayout kRegister       {"RegisterButton", "Register", {kListX, 104}, {kListWidth, 48},     "Next", Tone::Accent, Key::Default};
constexpr ButtonLayout kSignUpBack     {"BackButton",     "Back",     kBackAt,       {144, kTarget},       "Back", Tone::Plain,  Key::Cancel};
// clang-format on
constexpr glm::vec2 kSignUpStatus{kListX, 60};

constexpr menu::PanelLayout kSignedUpPanel{"SignedUp", "Account created", {560, 280}};
// clang-format off
constexpr LabelLayout kSignedUpText    {"SignedUpText", "Your account has been created.",                          {400, 268}, {480, 30}, kTheme.type.subheading};
constexpr LabelLayout kSignedUpHint    {"SignedUpHint", "Sign in with your user name or e-mail and your password.", {400, 228}, {480, 44}, kTheme.type.body, Tone::Muted};
// Calls the same "Back" method as the button at the top left, so both ways out of this screen
// behave alike.
constexpr ButtonLayout kSignedUpSignIn {"SignedUpSignIn", "Sign in", {300, 156}, {180, kTarget}, "Back", Tone::Accent, Key::Default};
// "destroyItem" names no object itself; `buildSignUp` stores the panel in `objectToDestroy` for
// it.
constexpr ButtonLayout kSignedUpOk     {"SignedUpOk",     "Ok",      {500, 156}, {180, kTarget}, "destroyItem", Tone::Plain, Key::Cancel};
// clang-format on

void buildSignUp(engine::World& world) {
    menu::backdrop(world);
    label(world, kSignUpTitle);
    menu::card(world, kSignUpCard);
    auto& signUp = world.createObject("SignUp").addComponent<SignUp>();
    signUp.emailText = &menu::field(world, kEmail);
    signUp.confirmEmail = &menu::field(world, kConfirmEmail);
    signUp.nameText = &menu::field(world, kUserName);
    signUp.passwordText = &menu::field(world, kPassword, true);
    signUp.confirmPass = &menu::field(world, kConfirmPass, true);

    // The choices come from a shared function rather than a list written here, so their number can
    // change without an edit to this screen.
    signUp.musicType = &menu::dropdown(world, kMusicList, menuMusicGroups());
    // The bands are written out one by one in table order, so the position of a choice is also its
    // index in `kAgeBands`. A fifth band would not appear until it is added here; the genders
    // below work the same way.
    signUp.ageInt =
        &menu::dropdown(world, kAgeList, {kAgeBands[0], kAgeBands[1], kAgeBands[2], kAgeBands[3]});
    signUp.genderText =
        &menu::dropdown(world, kGenderList, {kGenders[0], kGenders[1], kGenders[2]});
    label(world, kRules);
    button(world, kRegister, signUp);
    button(world, kSignUpBack, signUp);
    // "Email" is also how "Email confirmation" begins, and "Password" how "Password confirmation"
    // begins. The longer entry stands first in both pairs; keep it so, or a search from the top by
    // opening words would stop at the wrong field.
    signUp.error =
        &errorLine(world, kSignUpStatus, kListWidth,
                   {{"No fields", {signUp.emailText, signUp.nameText, signUp.passwordText}},
                    {"Username", {signUp.nameText}},
                    {"This username", {signUp.nameText}},
                    {"Email confirmation", {signUp.confirmEmail}},
                    {"Email", {signUp.emailText}},
                    {"This email", {signUp.emailText}},
                    {"Password confirmation", {signUp.confirmPass}},
                    {"Password", {signUp.passwordText}}});

    // The texts and buttons are made as children of the panel, so they are shown, hidden and
    // destroyed with it. The buttons still report to SignUp, which lives outside the panel.
    auto& done = menu::panel(world, kSignedUpPanel);
    label(world, kSignedUpText, &done);
    label(world, kSignedUpHint, &done);
    button(world, kSignedUpSignIn, signUp, &done);
    button(world, kSignedUpOk, signUp, &done);
    // Both references name the same panel: one for the notice of success, the other for
    // "destroyItem".
    signUp.signedUp = &done;
    signUp.objectToDestroy = &done;
}

// ---- "ForgotPass": three pages on one card

constexpr float kResetFieldX = 480, kResetFieldWidth = 260, kResetCaption = 170;
// clang-format off
constexpr menu::CardLayout kResetCard       {"Reset Card", {400, 222}, {560, 340}};
constexpr menu::ControlLayout kResetEmail   {"Email",              "E-mail",           {kResetFieldX, 270}, kResetFieldWidth, kResetCaption};
// The second page's fields stand 68 apart at 316, 248 and 180, across the place of the first
// page's field at 270. The pages share one card, so only one of them may be active at a time.
constexpr menu::ControlLayout kResetCode    {"Code",               "Code",             {kResetFieldX, 316}, kResetFieldWidth, kResetCaption};
constexpr menu::ControlLayout kNewPassword  {"NewPassword",        "New password",     {kResetFieldX, 248}, kResetFieldWidth, kResetCaption};
constexpr menu::ControlLayout kConfirmNew   {"ConfirmNewPassword", "Confirm password", {kResetFieldX, 180}, kResetFieldWidth, kResetCaption};
//                                   name          text                                                               at          size        font                    tone
constexpr LabelLayout kResetTitle  {"Title",      "Reset your password",                                              {400, 428}, {420, 42},  kTheme.type.heading};
constexpr LabelLayout kPage1Text   {"Page1Text",  "Enter the e-mail address of your account; we will send you a code.", {400, 348}, {500, 44}, kTheme.type.body};
constexpr LabelLayout kPage2Text   {"Page2Text",  "Enter the code from the mail and your new password.",              {400, 366}, {500, 22},  kTheme.type.body};
constexpr LabelLayout kPage3Text   {"Page3Text",  "Your password has been changed. Sign in with the new one.",        {400, 260}, {500, 60},  kTheme.type.subheading};
//                                   name                 text               at          size             method   tone          key
constexpr ButtonLayout kSendCode   {"SendCodeButton",    "Send code",       {400, 190}, {260, 48},       "Page1", Tone::Accent, Key::Default};
constexpr ButtonLayout kSetPassword{"SetPasswordButton", "Set password",    {400, 106}, {260, 48},       "Page2", Tone::Accent, Key::Default};
// This button is 56 wider than the sign-up screen's Back button, so its centre lies 28 further
// right, at 124 instead of 96, and the left edges of both fall at 24.
constexpr ButtonLayout kBackToSignIn{"SignInButton",     "Back to sign in", {124, 428}, {200, kTarget},  "logIn", Tone::Plain,  Key::Cancel};
// clang-format on
constexpr glm::vec2 kResetStatus{400, 72};

// All three pages are built at once and only the first is left active. ForgotPass holds the page
// objects and the fields, so moving on is a matter of switching pages, with nothing built later.
void buildForgotPass(engine::World& world) {
    menu::backdrop(world);
    label(world, kResetTitle);
    menu::card(world, kResetCard);
    auto& reset = world.createObject("ForgotPass").addComponent<ForgotPass>();

    auto& page1 = world.createObject("Page1");
    label(world, kPage1Text, &page1);
    reset.email = &menu::field(world, kResetEmail, false, &page1);
    button(world, kSendCode, reset, &page1);

    auto& page2 = world.createObject("Page2");
    label(world, kPage2Text, &page2);
    reset.code = &menu::field(world, kResetCode, false, &page2);
    reset.password = &menu::field(world, kNewPassword, true, &page2);
    reset.passwordConfirm = &menu::field(world, kConfirmNew, true, &page2);
    button(world, kSetPassword, reset, &page2);
    // Switching off the page object hides its text, fields and button together, since they are its
    // children.
    page2.setActive(false);

    auto& page3 = world.createObject("Page3");
    label(world, kPage3Text, &page3);
    page3.setActive(false);

    reset.page1 = &page1;
    reset.page2 = &page2;
    reset.page3 = &page3;
    // Built after the last field is assigned, for the list copies the references. It spans both
    // pages, the e-mail from the first and the other three from the second.
    const Fields all{reset.email, reset.code, reset.password, reset.passwordConfirm};
    reset.error = &errorLine(world, kResetStatus, kResetCard.size.x - 40,
                             {{"No fields", all},
                              {"The email", {reset.email}},
                              {"Code", {reset.code}},
                              {"Password confirmation", {reset.passwordConfirm}},
                              {"Password", {reset.password}}});
    // No page is given as parent, so the way back stays on screen whichever page is active.
    button(world, kBackToSignIn, reset);
}

constexpr menu::PanelLayout kIntegrityPanel{"IntegrityCheck", "Account deleted", {600, 340}};
// clang-format off
constexpr LabelLayout kIntegrityMessage{"IntegrityMessage", "", {400, 250}, {540, 150}, kTheme.type.body, Tone::Plain, Align::Left};
constexpr ButtonLayout kIntegrityOk    {"IntegrityOk", "Ok", {400, 116}, {200, kTarget}, "Delete", Tone::Accent, Key::Default};
// clang-format on

}  // namespace

// Adds to a world that is already being built instead of registering a scene of its own, so it can
// be called from another scene's builder.
void addAccountChecks(engine::World& world) {
    auto& verify = world.createObject("AccountVerify").addComponent<AccountVerify>();
    auto& dialog = menu::panel(world, kIntegrityPanel);
    // The layout leaves the message empty, and AccountVerify gets the text object so that it can
    // fill it in.
    verify.t = &label(world, kIntegrityMessage, &dialog);
    button(world, kIntegrityOk, verify, &dialog);
    verify.integrityCheck = &dialog;

    // No push service is configured on the desktop; the check says so in the log.
    world.createObject("Notifications").addComponent<Notifications>().pushOn = false;
}

// Each string is the name by which the scene is asked for, so it must match letter for letter,
// including the space in "Sign Up". The builders are only handed over here, wrapped by `comingIn`,
// and not called directly.
void registerAccountScenes(engine::World& world) {
    world.registerScene("CreateSaveData", menu::comingIn(buildCreateSaveData));
    world.registerScene("Sign Up", menu::comingIn(buildSignUp));
    world.registerScene("ForgotPass", menu::comingIn(buildForgotPass));
}

}  // namespace game
