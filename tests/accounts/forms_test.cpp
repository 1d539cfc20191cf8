// The account screens' checks, queries and reply readings, without the network.
#include <gtest/gtest.h>

#include "accounts/account_forms.h"

using namespace game;

namespace {

// Five characters beyond the Basic Multilingual Plane: ten UTF-16 code units.
const std::string kFiveFaces =
    "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";

// Where a row breaks several rules at once, its expected message shows which check comes first. An
// empty password also fails the length and the confirmation, yet the empty-field message wins; the
// name "a.com" equals the e-mail, which also lacks "@", and the equality is reported.
TEST(AccountForms, SignUpChecksRunInOrderAndStopAtTheFirstFailure) {
    const SignUpForm good{"ann@mail.com", "annie", "secret1", "ann@mail.com", "secret1"};
    struct Case {
        const char* what;
        SignUpForm form;
        const char* message;
        // Expected even where another field fails: the digit is looked for before the checks
        // return, so "secret1" gives true beside a bad name, and an empty password gives false.
        bool numberInPass;
    };
    auto with = [&](auto change) {
        // Works on a copy, so a row's change stays in that row and the other fields keep passing
        // values.
        SignUpForm f = good;
        change(f);
        return f;
    };
    // Lengths are inclusive, 4 to 10 for a name and 6 to 16 for a password, and count UTF-16 code
    // units. Five faces make 10 units and pass, six make 12 and fail; four two-byte letters take 8
    // bytes but count as 4 and pass.
    const Case cases[] = {
        {"all good", good, "", true},
        {"empty e-mail", with([](auto& f) {
             // The confirmation is emptied along with the e-mail so that the two still match; a
             // mismatch can then not be what stops the form.
             f.email = "";
             f.confirmEmail = "";
         }),
         "No fields can be left empty", true},
        {"empty name", with([](auto& f) { f.name = ""; }), "No fields can be left empty", true},
        {"empty password, digit noted as absent", with([](auto& f) { f.password = ""; }),
         "No fields can be left empty", false},
        {"name with @", with([](auto& f) { f.name = "an@n"; }),
         "Username must not contain @ ^ | ( )", true},
        {"name with ^", with([](auto& f) { f.name = "an^n"; }),
         "Username must not contain @ ^ | ( )", true},
        {"name with |", with([](auto& f) { f.name = "an|n"; }),
         "Username must not contain @ ^ | ( )", true},
        {"name with (", with([](auto& f) { f.name = "(anna"; }),
         "Username must not contain @ ^ | ( )", true},
        {"name with )", with([](auto& f) { f.name = "anna)"; }),
         "Username must not contain @ ^ | ( )", true},
        {"name equal to a short e-mail, before any length check",
         with([](auto& f) { f.name = f.email = f.confirmEmail = "a.com"; }),
         "Username must not be the same as email.", true},
        {"name of 3", with([](auto& f) { f.name = "ann"; }),
         "Username must contain at least 4 characters", true},
        {"name of 4", with([](auto& f) { f.name = "anne"; }), "", true},
        {"name of 10", with([](auto& f) { f.name = "annabellee"; }), "", true},
        {"name of 11", with([](auto& f) { f.name = "annabelleee"; }),
         "Username must contain at most 10 characters", true},
        {"name of 4 two-byte characters",
         with([](auto& f) { f.name = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"; }), "", true},
        {"name of 5 characters that are 10 code units", with([](auto& f) { f.name = kFiveFaces; }),
         "", true},
        {"name of 6 characters that are 12 code units",
         with([](auto& f) { f.name = kFiveFaces + "\xF0\x9F\x98\x80"; }),
         "Username must contain at most 10 characters", true},
        {"password of 5", with([](auto& f) { f.password = f.confirmPass = "abcd1"; }),
         "Password must contain at least 6 characters", true},
        {"password of 6", with([](auto& f) { f.password = f.confirmPass = "abcde1"; }), "", true},
        {"password of 16", with([](auto& f) { f.password = f.confirmPass = "abcdefghijklmno1"; }),
         "", true},
        {"password of 17", with([](auto& f) { f.password = f.confirmPass = "abcdefghijklmnop1"; }),
         "Password must contain at most 16 characters", true},
        {"e-mail without @", with([](auto& f) { f.email = f.confirmEmail = "ann.mail.com"; }),
         "Email must be in format", true},
        {"e-mail without .com", with([](auto& f) { f.email = f.confirmEmail = "ann@mail.org"; }),
         "Email must be in format", true},
        {"e-mail ending in upper-case .COM",
         with([](auto& f) { f.email = f.confirmEmail = "ann@mail.COM"; }),
         "Email must be in format", true},
        {"e-mail confirmation differs", with([](auto& f) { f.confirmEmail = "ann@mail.co"; }),
         "Email confirmation does not match", true},
        {"e-mail confirmation differs in case",
         with([](auto& f) { f.confirmEmail = "Ann@mail.com"; }),
         "Email confirmation does not match", true},
        {"password confirmation differs", with([](auto& f) { f.confirmPass = "secret2"; }),
         "Password confirmation does not match", true},
        {"seven letters without a digit, after both confirmations",
         with([](auto& f) { f.password = f.confirmPass = "letters"; }),
         "Password must contain at least 1 number", false},
        {"no digit but a confirmation differs: the confirmation comes first", with([](auto& f) {
             // Neither text has a digit and they differ in the last letter, so two checks would
             // fail. The confirmation's message shows that the digit check runs after it.
             f.password = "letters";
             f.confirmPass = "letterz";
         }),
         "Password confirmation does not match", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormCheck check = checkSignUp(c.form);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.numberInPass, c.numberInPass);
    }
}

// The order differs from sign-up: confirmation first, then empty fields, then the digit, and the
// lengths last. "secret1" with an empty confirmation is therefore a mismatch and not an empty
// field, and "abc" is told about the missing digit before its length of 3.
TEST(AccountForms, NewPasswordChecksRunInOrder) {
    struct Case {
        NewPasswordForm form;
        const char* message;
        bool numberInPass;
    };
    // Two empty passwords match each other, so they pass the confirmation and stop at the
    // empty-field check. An empty code is reported there too, but not while the passwords differ.
    // The lengths include both bounds: 6 and 16 characters pass, 5 and 17 fail.
    const Case cases[] = {
        {{"secret1", "secret1", "ABCD-1234"}, "", true},
        {{"secret1", "", "ABCD-1234"}, "Password confirmation does not match.", true},
        {{"", "secret1", ""}, "Password confirmation does not match.", false},
        {{"secret1", "secret2", ""}, "Password confirmation does not match.", true},
        {{"secret1", "secret1", ""}, "No fields can be left empty.", true},
        {{"", "", "ABCD"}, "No fields can be left empty.", false},
        {{"abc", "abc", "ABCD"}, "Password must have at least 1 number.", false},
        {{"abcdefghijklmnopq", "abcdefghijklmnopq", "ABCD"},
         "Password must have at least 1 number.",
         false},
        {{"abcdefghijklmnop1", "abcdefghijklmnop1", "ABCD"},
         "Password must contain at most 16 characters",
         true},
        {{"abcdefghijklmno1", "abcdefghijklmno1", "ABCD"}, "", true},
        {{"abcde1", "abcde1", "ABCD"}, "", true},
        {{"abcd1", "abcd1", "ABCD"}, "Password must contain at least 6 characters", true},
        {{kFiveFaces + "1", kFiveFaces + "1", "ABCD"}, "", true},  // 11 code units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.password + " / " + c.form.passwordConfirm + " / " + c.form.code);
        FormCheck check = checkNewPassword(c.form);
        EXPECT_EQ(check.message, c.message);
        // Filled in on the early returns as well: with a mismatch, "secret1" still gives true and
        // an empty password false.
        EXPECT_EQ(check.numberInPass, c.numberInPass);
    }
}

// The fields are encoded one by one and then joined with plain stars. Encoding the joined text
// instead would turn the separators into %2A, and the server could no longer tell the fields
// apart.
TEST(AccountForms, QueriesEncodeTypedTextButNotTheSeparators) {
    EXPECT_EQ(signInQuery("ann@mail.com", "secret1"), "name=ann%40mail.com*secret1*Varnholt");
    // A "*", "&", "=" or "%" typed into a field cannot add fields or keys of its own.
    EXPECT_EQ(signInQuery("a b&c=d", "p*w%"), "name=a%20b%26c%3Dd*p%2Aw%25*Varnholt");
    // Empty fields keep their places: the two stars in a row mark an empty name and an empty
    // password, and the game's name stays the third field.
    EXPECT_EQ(signInQuery("", ""), "name=**Varnholt");
    // A typed "+" has to become %2B, because form decoding reads a bare "+" as a space; a real
    // space is sent as %20. The number 3 and the age range "60+" are fields like the others.
    EXPECT_EQ(registrationQuery("ann@mail.com", "annie", "s+cret 1", "Unspecified", "60+", 3),
              "name=ann%40mail.com*annie*s%2Bcret%201*Unspecified*60%2B*3*Varnholt");
    // Encoding goes byte by byte: the first letter is two bytes in UTF-8 and gives %C3%A9. The
    // hyphen in "13-27" needs no encoding and stays.
    EXPECT_EQ(registrationQuery("\xC3\xA9@x.com", "b", "c", "Male", "13-27", 0),
              "name=%C3%A9%40x.com*b*c*Male*13-27*0*Varnholt");
    EXPECT_EQ(resetRequestQuery("ann+1@mail.com"), "name=ann%2B1%40mail.com");
    // A star inside the password becomes %2A while the joining star stays plain, so the server
    // still finds two fields. A bare "#" would begin a URL's fragment, hence %23.
    EXPECT_EQ(newPasswordQuery("new*pass1", "AB#12"), "name=new%2Apass1*AB%2312");
    EXPECT_EQ(accountCheckQuery("id/1?x"), "name=id%2F1%3Fx");
    // The key is sent even without an account id, so the query keeps its form.
    EXPECT_EQ(accountCheckQuery(""), "name=");
}

// In these readings a failed request outranks whatever the body says. After that the bodies are
// compared exactly, with regard to case and trailing spaces.
TEST(AccountForms, RepliesMeanWhatTheServerSays) {
    struct SignInCase {
        bool failed;
        const char* reply;
        // Whether a field was left empty. It is weighed after the failure but before the body, so
        // "no" with an empty field tells the player about the field and not about a wrong
        // password.
        bool empty;
        SignInReply expected;
        const char* message;
    };
    for (SignInCase c : {
             // The body would be accepted if the request had not failed, which proves that the
             // failure is looked at first. Further down, a star is enough for acceptance: "A1*Ann"
             // and even "*" pass, since the number of fields is not judged here, while "um" has no
             // star and is ignored.
             SignInCase{true, "A1*Ann*2", false, SignInReply::Failed,
                        "An error has occurred. Please try again later."},
             SignInCase{false, "no", true, SignInReply::EmptyField, "No fields can be left empty."},
             SignInCase{false, "no", false, SignInReply::Refused,
                        "Username or password is incorrect."},
             SignInCase{false, "No", false, SignInReply::Ignored, ""},
             SignInCase{false, "A1*Ann*2", false, SignInReply::Accepted, "Signing in..."},
             SignInCase{false, "A1*Ann", false, SignInReply::Accepted, "Signing in..."},
             SignInCase{false, "*", false, SignInReply::Accepted, "Signing in..."},
             SignInCase{false, "um", false, SignInReply::Ignored, ""},
             SignInCase{false, "", false, SignInReply::Ignored, ""},
         }) {
        SCOPED_TRACE(std::string(c.reply) + (c.failed ? " (failed)" : ""));
        EXPECT_EQ(readSignInReply(c.failed, c.reply, c.empty), c.expected);
        // The text follows from the reading alone. Ignored has an empty text, and the sign-in
        // screen then leaves its error line as it was.
        EXPECT_EQ(signInMessage(c.expected), c.message);
    }

    // Registration reads replies the other way round from sign-in: two known codes refuse, and the
    // other bodies tried here, among them "" and "no", count as a created account.
    struct RegistrationCase {
        bool failed;
        const char* reply;
        RegistrationReply expected;
        const char* message;
    };
    for (RegistrationCase c : {
             RegistrationCase{false, "um", RegistrationReply::NameTaken,
                              "This username is already taken"},
             RegistrationCase{false, "em", RegistrationReply::EmailTaken,
                              "This email is already in use."},
             RegistrationCase{false, "", RegistrationReply::Created, ""},
             RegistrationCase{false, "ok", RegistrationReply::Created, ""},
             RegistrationCase{false, "no", RegistrationReply::Created, ""},
             RegistrationCase{true, "", RegistrationReply::Failed,
                              "An error has occured. Please try again later."},
         }) {
        SCOPED_TRACE(std::string(c.reply) + (c.failed ? " (failed)" : ""));
        EXPECT_EQ(readRegistrationReply(c.failed, c.reply), c.expected);
        EXPECT_EQ(registrationMessage(c.expected), c.message);
    }

    // Just the exact "no" refuses a reset; an empty body or "no " with a trailing space is
    // accepted. The last row carries "no" as well, but the request failed and that decides.
    EXPECT_EQ(readResetReply(false, "no"), ResetReply::Refused);
    EXPECT_EQ(readResetReply(false, ""), ResetReply::Accepted);
    EXPECT_EQ(readResetReply(false, "no "), ResetReply::Accepted);
    EXPECT_EQ(readResetReply(true, "no"), ResetReply::Failed);

    // The result is true when an id is present, the request succeeded and the body is exactly
    // "no". The rows after this one break one condition each.
    EXPECT_TRUE(accountDeleted("A1", false, "no"));
    EXPECT_FALSE(accountDeleted("", false, "no")) << "a signed-out player never sees the dialog";
    EXPECT_FALSE(accountDeleted("A1", false, "No"));
    EXPECT_FALSE(accountDeleted("A1", false, "no "));
    EXPECT_FALSE(accountDeleted("A1", true, "no")) << "a failed check means nothing";
}

TEST(AccountForms, AFailureThePlayerCanActOnSaysWhatToDo) {
    // The first argument says whether the request failed, the second is the HTTP status. The
    // status matters after a failure alone, so the same 429 gives None here and HeldBack further
    // down.
    EXPECT_EQ(troubleOf(false, 200), RequestTrouble::None);
    EXPECT_EQ(troubleOf(false, 429), RequestTrouble::None) << "only a failed request";
    EXPECT_EQ(troubleOf(true, 0), RequestTrouble::Unreachable) << "no answer at all";
    EXPECT_EQ(troubleOf(true, 429), RequestTrouble::HeldBack);
    EXPECT_EQ(troubleOf(true, 500), RequestTrouble::None) << "left to the screen's own line";
    // Without trouble there is no text, even though a waiting time of 5 was passed in.
    EXPECT_EQ(troubleMessage(RequestTrouble::None, "5"), "");

    // How long to wait, from the answer's Retry-After, rounded up.
    const std::pair<const char*, const char*> waits[] = {
        {"1", "1 second"},         {"0", "1 second"},          {"59", "59 seconds"},
        {"60", "1 minute"},        {"61", "2 minutes"},        {"900", "15 minutes"},
        {"", "a little while"},    {"soon", "a little while"}, {"-5", "a little while"},
        {"12x", "a little while"},
    };
    // Up to 59 the wait is told in seconds, with 0 raised to 1 so the player is not told to wait
    // for nothing. From 60 on it is minutes rounded up: 61 gives 2 and 900 gives 15. Text that is
    // not wholly a non-negative number, such as "-5" or "12x", gives the vague wording instead of
    // a partly read number.
    for (const auto& [retryAfter, wait] : waits)
        EXPECT_EQ(troubleMessage(RequestTrouble::HeldBack, retryAfter),
                  std::string("Too many attempts. Please wait ") + wait + " and try again.")
            << retryAfter;
}

TEST(AccountForms, TheDeletedAccountMessageNamesThePlayerAndTheError) {
    // The adjoining literals form one string. It ends in "   Error : " with the trailing space
    // even when there is no error, and the deleted-account screen's test relies on that ending.
    EXPECT_EQ(deletedAccountMessage("Ann", ""),
              "It seems Ann's account has been deleted. This check occurs even if you are in "
              "offline mode. You may "
              "continue to play offline but if you wish to continue playing online, you will need "
              "to create a new "
              "account. Pressing Ok will remove this account from Varnholt and the application "
              "will close.   Error : ");
    // The error goes to the very end, with no full stop added behind it.
    EXPECT_TRUE(deletedAccountMessage("Ann", "refused").ends_with(".   Error : refused"));
}

}  // namespace
