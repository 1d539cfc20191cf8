/*
 * Judges typed account fields, builds the query strings, and turns the server's short replies into
 * enum values and lines to show. The functions work on their arguments alone and keep no state;
 * sending is left to the callers. For a registration or a new password the check comes first, then
 * the query, and once the answer is in, troubleOf and then the reader of that reply, whose enum
 * value decides what the screen does next.
 */
#include "accounts/account_forms.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "platform/net/http.h"
#include "platform/render/text.h"

namespace game {

bool hasDigit(std::string_view text) {
    return text.find_first_of("0123456789") != std::string_view::npos;
}

// The first failing test sets the message and the rest are skipped, so the order decides what the
// player reads: name "bob" with password "abc" reports the short name only. numberInPass is set
// before the chain and is therefore valid whichever test fails.
FormCheck checkSignUp(const SignUpForm& f) {
    FormCheck c;
    c.numberInPass = hasDigit(f.password);
    // Limits are tested on utf16Length, not size(), because a UTF-8 byte count grows faster than
    // the characters typed once the text leaves ASCII.
    const std::size_t nameLength = engine::utf16Length(f.name);
    const std::size_t passwordLength = engine::utf16Length(f.password);
    // Must stay first: with both fields empty, name equals email, and the player would be told
    // about that instead.
    if (f.email.empty() || f.name.empty() || f.password.empty())
        c.message = "No fields can be left empty";
    else if (f.name.find_first_of("@^|()") != std::string::npos)
        c.message = "Username must not contain @ ^ | ( )";
    else if (f.name == f.email)
        c.message = "Username must not be the same as email.";
    else if (nameLength < 4)
        c.message = "Username must contain at least 4 characters";
    else if (nameLength > 10)
        c.message = "Username must contain at most 10 characters";
    else if (passwordLength < 6)
        c.message = "Password must contain at least 6 characters";
    else if (passwordLength > 16)
        c.message = "Password must contain at most 16 characters";
    else if (f.email.find('@') == std::string::npos || f.email.find(".com") == std::string::npos)
        c.message = "Email must be in format";
    else if (f.confirmEmail != f.email)
        c.message = "Email confirmation does not match";
    else if (f.confirmPass != f.password)
        c.message = "Password confirmation does not match";
    else if (!c.numberInPass)
        c.message = "Password must contain at least 1 number";
    return c;
}

// The order differs from checkSignUp: a mismatch is reported before empty fields, and a missing
// digit before the length. "abc" twice with a code asks for a number; "abc1" then asks for 6
// characters.
FormCheck checkNewPassword(const NewPasswordForm& f) {
    FormCheck c;
    c.numberInPass = hasDigit(f.password);
    const std::size_t length = engine::utf16Length(f.password);
    if (f.password != f.passwordConfirm)
        c.message = "Password confirmation does not match.";
    else if (f.password.empty() || f.passwordConfirm.empty() || f.code.empty())
        c.message = "No fields can be left empty.";
    else if (!c.numberInPass)
        c.message = "Password must have at least 1 number.";
    else if (length > 16)
        c.message = "Password must contain at most 16 characters";
    else if (length < 6)
        c.message = "Password must contain at least 6 characters";
    return c;
}

std::string signInQuery(std::string_view email, std::string_view password) {
    return fmt::format("name={}*{}*Varnholt", engine::percentEncode(email),
                       engine::percentEncode(password));
}

// The fields carry no labels, so their order is the contract with the server. The five texts are
// encoded; musicNum is an int and goes in as plain digits.
std::string registrationQuery(std::string_view email, std::string_view name,
                              std::string_view password, std::string_view gender,
                              std::string_view age, int musicNum) {
    return fmt::format("name={}*{}*{}*{}*{}*{}*Varnholt", engine::percentEncode(email),
                       engine::percentEncode(name), engine::percentEncode(password),
                       engine::percentEncode(gender), engine::percentEncode(age), musicNum);
}

std::string resetRequestQuery(std::string_view email) {
    return "name=" + engine::percentEncode(email);
}

std::string newPasswordQuery(std::string_view password, std::string_view code) {
    return fmt::format("name={}*{}", engine::percentEncode(password), engine::percentEncode(code));
}

std::string accountCheckQuery(std::string_view id) { return "name=" + engine::percentEncode(id); }

// An empty field outranks whatever the server replied, and "no" must match exactly. A reply such
// as "12*Ann" is Accepted; the "*" matters because SignIn::signingIn goes on to read a second
// field from it.
SignInReply readSignInReply(bool failed, std::string_view reply, bool fieldLeftEmpty) {
    if (failed) return SignInReply::Failed;
    if (fieldLeftEmpty) return SignInReply::EmptyField;
    if (reply == "no") return SignInReply::Refused;
    if (reply.find('*') != std::string_view::npos) return SignInReply::Accepted;
    return SignInReply::Ignored;
}

std::string signInMessage(SignInReply reply) {
    switch (reply) {
        case SignInReply::Failed:
            return "An error has occurred. Please try again later.";
        case SignInReply::EmptyField:
            return "No fields can be left empty.";
        case SignInReply::Refused:
            return "Username or password is incorrect.";
        case SignInReply::Accepted:
            return "Signing in...";
        case SignInReply::Ignored:
            break;
    }
    return {};
}

// The status counts only for a failed request. None does not mean success: a failure with status
// 500 also gives None, so callers still have to look at the failed flag through their reply
// reader.
RequestTrouble troubleOf(bool failed, long status) {
    constexpr long kTooManyRequests = 429;
    if (!failed) return RequestTrouble::None;
    if (status == 0) return RequestTrouble::Unreachable;
    if (status == kTooManyRequests) return RequestTrouble::HeldBack;
    return RequestTrouble::None;
}

namespace {
/// "42 seconds", "3 minutes": how long a wait of that many seconds is, rounded up.
std::string howLong(std::string_view retryAfter) {
    // from_chars leaves the value untouched when it finds no number, so the negative start keeps
    // such input out of the arithmetic below.
    long seconds = -1;
    auto [end, fault] =
        std::from_chars(retryAfter.data(), retryAfter.data() + retryAfter.size(), seconds);
    // The whole text must be one non-negative number. An empty header, "12abc", "-5", a value too
    // large for long, or the date form of Retry-After all end in the vague wording.
    if (fault != std::errc() || end != retryAfter.data() + retryAfter.size() || seconds < 0)
        return "a little while";
    // A wait of 0 is shown as "1 second", so the player is never told to wait for nothing.
    if (seconds < 60)
        return fmt::format("{} second{}", std::max(seconds, 1L), seconds > 1 ? "s" : "");
    // Adding 59 makes the integer division round up: 60 gives 119 / 60 = 1 minute, 61 gives 120 /
    // 60 = 2 minutes.
    const long minutes = (seconds + 59) / 60;
    return fmt::format("{} minute{}", minutes, minutes > 1 ? "s" : "");
}
}  // namespace

std::string troubleMessage(RequestTrouble trouble, std::string_view retryAfter) {
    switch (trouble) {
        case RequestTrouble::Unreachable:
            return "The account server cannot be reached. Check your connection and try again.";
        case RequestTrouble::HeldBack:
            return fmt::format("Too many attempts. Please wait {} and try again.",
                               howLong(retryAfter));
        case RequestTrouble::None:
            break;
    }
    return {};
}

// The two refusals are read before the failure flag, so a taken name or email keeps its own
// message even when the reply comes with an error status. Any other text counts as Created if the
// request did not fail.
RegistrationReply readRegistrationReply(bool failed, std::string_view reply) {
    if (reply == "um") return RegistrationReply::NameTaken;
    if (reply == "em") return RegistrationReply::EmailTaken;
    if (failed) return RegistrationReply::Failed;
    return RegistrationReply::Created;
}

std::string registrationMessage(RegistrationReply reply) {
    switch (reply) {
        case RegistrationReply::NameTaken:
            return "This username is already taken";
        case RegistrationReply::EmailTaken:
            return "This email is already in use.";
        case RegistrationReply::Failed:
            return "An error has occured. Please try again later.";
        case RegistrationReply::Created:
            break;
    }
    return {};
}

// Here failure outranks the text, unlike in readRegistrationReply: a "no" on a failed request is
// Failed, not Refused.
ResetReply readResetReply(bool failed, std::string_view reply) {
    if (failed) return ResetReply::Failed;
    if (reply == "no") return ResetReply::Refused;
    return ResetReply::Accepted;
}

// Each condition guards against a false alarm: an empty id means nobody is signed in, and a failed
// request proves nothing about the account.
bool accountDeleted(std::string_view id, bool failed, std::string_view reply) {
    return !id.empty() && !failed && reply == "no";
}

std::string deletedAccountMessage(std::string_view name, std::string_view error) {
    return fmt::format(
        "It seems {}'s account has been deleted. This check occurs even if you are in offline "
        "mode. You may continue "
        "to play offline but if you wish to continue playing online, you will need to create a new "
        "account. Pressing "
        "Ok will remove this account from Varnholt and the application will close.   Error : {}",
        name, error);
}

}  // namespace game
