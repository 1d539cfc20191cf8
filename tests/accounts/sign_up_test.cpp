// Registration on "Sign Up" and the password reset on "ForgotPass".
#include "accounts/sign_up.h"

#include "accounts/forgot_pass.h"
#include "accounts/screens.h"

using namespace game;
using namespace accounts_test;

namespace {

// Drives the registration and password reset screens through their named controls while the test
// decides what the server answers. Each fixture switches to its scene in the constructor, so a
// test body starts on the screen itself. A test types into fields, sets up the reply, clicks, lets
// the request finish with settle() and then reads the error line and the panels. The reply has to
// be in place before the click that sends the request. The table-driven tests run all their rows
// on one screen, so typed text must survive every failure for the next row to submit it again.
struct SignUpScreen : Screens {
    SignUpScreen() { world.switchSceneNow("Sign Up"); }
    SignUp& signUp() { return on<SignUp>("SignUp"); }
    void fillIn() {
        type("Email", "ann@mail.com");
        type("ConfirmEmail", "ann@mail.com");
        type("UserName", "annie");
        type("Password", "secret1");
        type("ConfirmPassword", "secret1");
        // The form's values are copied from the controls once a frame, so without this frame
        // signUp() would still hold the old ones.
        frames(1);
    }
};

TEST_F(SignUpScreen, TheFieldsFollowTheControlsEveryFrame) {
    fillIn();
    // Gender 2 and Age 3 are the last entries of their lists, "Female" and "60+". MusicType is
    // kept as the index itself, so 4 is expected back as a number.
    ASSERT_TRUE(on<engine::Dropdown>("Gender").select(2));
    ASSERT_TRUE(on<engine::Dropdown>("Age").select(3));
    ASSERT_TRUE(on<engine::Dropdown>("MusicType").select(4));
    frames(1);
    EXPECT_EQ(signUp().email, "ann@mail.com");
    EXPECT_EQ(signUp().name, "annie");
    EXPECT_EQ(signUp().password, "secret1");
    EXPECT_EQ(signUp().gender, "Female");
    EXPECT_EQ(signUp().age, "60+");
    EXPECT_EQ(signUp().musicNum, 4);
    // An index outside the tables leaves the text as it was.
    on<engine::Dropdown>("Gender").value = 3;
    // Assigning the value directly goes round select(). Gender has three options, so 3 is one past
    // its end, while -1 tests the lower side of Age.
    on<engine::Dropdown>("Age").value = -1;
    frames(1);
    EXPECT_EQ(signUp().gender, "Female");
    EXPECT_EQ(signUp().age, "60+");
    EXPECT_EQ(on<engine::Dropdown>("Gender").options,
              (std::vector<std::string>{"Unspecified", "Male", "Female"}));
    EXPECT_EQ(on<engine::Dropdown>("Age").options,
              (std::vector<std::string>{"13-27", "28-40", "41-59", "60+"}));
    EXPECT_TRUE(on<engine::InputField>("Password").password);
    EXPECT_TRUE(on<engine::InputField>("ConfirmPassword").password);
}

TEST_F(SignUpScreen, AFailedCheckShowsItsMessageAndSendsNothing) {
    fillIn();
    type("ConfirmPassword", "secret2");
    // An accepting server is set up on purpose: had the request gone out, "ok" would open the
    // SignedUp panel, so the hidden panel shows that the check stopped it.
    reply("/register.php", "ok");
    click("RegisterButton");
    settle();
    EXPECT_EQ(errorLine(), "Password confirmation does not match");
    EXPECT_FALSE(shown("SignedUp"));
    EXPECT_TRUE(signUp().numberInPass);
}

TEST_F(SignUpScreen, TheReplyDecidesBetweenTheMessagesAndTheSignedUpPanel) {
    struct Case {
        const char* reply;  // null: the server is down
        const char* message;
        bool signedUp;
        int status = 200;
    };
    // With status 200 only "um" and "em" are refusals; an empty body, "ok" and even "no" open the
    // panel. An error status wins over the body, as "busy" with 503 shows. Rows that expect
    // "earlier line" require the error text to stay untouched.
    const Case cases[] = {
        {"um", "This username is already taken", false},
        {"em", "This email is already in use.", false},
        {nullptr, kUnreachable, false},
        {"busy", "An error has occured. Please try again later.", false, 503},
        {"", "Too many attempts. Please wait 1 minute and try again.", false, 429},
        {"", "earlier line", true},
        {"ok", "earlier line", true},
        {"no", "earlier line", true},
    };
    fillIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "(down)");
        if (c.reply) {
            // The null row leaves the server down, so a later row has to bring it back before its
            // reply can count.
            reachServer();
            replyWithStatus("/register.php", c.status, "60", c.reply);
        } else {
            serverDown();
        }
        // A marker from before the click: a failure must replace it and a success must leave it
        // alone, which tells an untouched line from a cleared one.
        on<engine::Text>("Error").text = "earlier line";
        click("RegisterButton");
        settle();
        EXPECT_EQ(errorLine(), c.message);
        EXPECT_EQ(shown("SignedUp"), c.signedUp);
        // The panel's Ok hides it again, back to the filled-in form.
        if (c.signedUp) click("SignedUpOk");
        EXPECT_EQ(on<engine::InputField>("UserName").text, "annie");
    }
    EXPECT_FALSE(readSave()) << "registration saves nothing";
    click("BackButton");
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
}

TEST_F(SignUpScreen, AnAddressThatCannotBeUsedIsLoggedAtOnce) {
    // Without the game's HTTP client a request fails at once.
    world.shutDownHttp();
    fillIn();
    // Guards the premise, because with a client still running the click would not take the path
    // that logs this message.
    ASSERT_EQ(engine::Http::instance(), nullptr);
    click("RegisterButton");
    // Read before any frame runs, so the line has to be written during the click. The message on
    // screen is only looked at two frames later.
    EXPECT_TRUE(logMentions("Registration could not be sent: no HTTP client is running"));
    frames(2);
    EXPECT_EQ(errorLine(), kUnreachable) << "no answer came";
}

struct ForgotPassScreen : Screens {
    ForgotPassScreen() { world.switchSceneNow("ForgotPass"); }
    // A fatal assertion leaves only this helper, not the test that called it; the test goes on
    // with the failure recorded.
    void toPageTwo() {
        type("Email", "ann@mail.com");
        reply("/games/Varnholt/forgotpass.php", "sent");
        click("SendCodeButton");
        settle();
        ASSERT_TRUE(shown("Page2"));
    }
};

TEST_F(ForgotPassScreen, PageOneAsksForTheAddressAndMovesOnWhenTheServerTakesIt) {
    EXPECT_TRUE(shown("Page1"));
    EXPECT_FALSE(shown("Page2"));
    EXPECT_FALSE(shown("Page3"));
    click("SendCodeButton");
    // No settle() is needed, since the empty address is refused within the click.
    EXPECT_EQ(errorLine(), "No fields can be left empty.");

    type("Email", "ann@mail.com");
    struct Case {
        const char* reply;
        const char* message;
        int status = 200;
    };
    // Each row fails and must leave page one showing, so the next row can click the same button
    // with the same address. The 500 and 429 rows send an empty body, which leaves the status
    // alone to choose the message.
    for (Case c : {Case{"no", "The email entered is invalid."}, Case{nullptr, kUnreachable},
                   Case{"", "An error has occurred. Please try again later.", 500},
                   Case{"", "Too many attempts. Please wait 1 minute and try again.", 429}}) {
        SCOPED_TRACE(c.reply ? c.reply : "(down)");
        if (c.reply) {
            reachServer();
            replyWithStatus("/games/Varnholt/forgotpass.php", c.status, "60", c.reply);
        } else {
            serverDown();
        }
        click("SendCodeButton");
        // The line still held the previous row's message, or the empty-field one on the first
        // pass, so the click itself must clear it.
        EXPECT_EQ(errorLine(), "") << "cleared while the request runs";
        settle();
        EXPECT_EQ(errorLine(), c.message);
        EXPECT_TRUE(shown("Page1"));
        EXPECT_FALSE(shown("Page2"));
    }

    reachServer();
    // Whatever a server answers may carry the code itself: it stays out of the log.
    reply("/games/Varnholt/forgotpass.php", "code 83XQ-77PL");
    click("SendCodeButton");
    settle();
    EXPECT_FALSE(shown("Page1"));
    EXPECT_TRUE(shown("Page2"));
    EXPECT_FALSE(logMentions("83XQ-77PL"));
    EXPECT_TRUE(logMentions("Password reset requested"));
}

TEST_F(ForgotPassScreen, PageTwoChecksThenSetsThePassword) {
    toPageTwo();
    type("Code", "83XQ-77PL");
    type("NewPassword", "secret1");
    type("ConfirmNewPassword", "");
    click("SetPasswordButton");
    // This text ends in a full stop and the registration screen's does not; both are compared
    // exactly.
    EXPECT_EQ(errorLine(), "Password confirmation does not match.");
    type("ConfirmNewPassword", "secret1");

    struct Case {
        const char* reply;
        const char* message;
        int status = 200;
    };
    for (Case c : {Case{"no", "Code entered is not valid."}, Case{nullptr, kUnreachable},
                   Case{"", "An error has occurred. Please try again later.", 500},
                   Case{"", "Too many attempts. Please wait 1 minute and try again.", 429}}) {
        SCOPED_TRACE(c.reply ? c.reply : "(down)");
        if (c.reply) {
            reachServer();
            replyWithStatus("/newpass.php", c.status, "60", c.reply);
        } else {
            serverDown();
        }
        click("SetPasswordButton");
        EXPECT_EQ(errorLine(), "");
        settle();
        EXPECT_EQ(errorLine(), c.message);
        EXPECT_TRUE(shown("Page2"));
        EXPECT_FALSE(shown("Page3"));
        // The code must outlive each failure, as the successful attempt below submits it without
        // typing it again.
        EXPECT_EQ(on<engine::InputField>("Code").text, "83XQ-77PL");
    }

    reachServer();
    reply("/newpass.php", "changed");
    click("SetPasswordButton");
    settle();
    EXPECT_FALSE(shown("Page1"));
    EXPECT_FALSE(shown("Page2"));
    EXPECT_TRUE(shown("Page3"));
    click("SignInButton");
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
}

}  // namespace
