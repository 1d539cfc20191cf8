#pragma once
/// What the account screens decide without the network: the checks of the typed
/// fields, the queries of the account server's requests, and what its replies mean.

#include <cstddef>
#include <string>
#include <string_view>

namespace game {

// Paths on the account server. Registration and the new password live at the
// server's root, the others under the game's folder.
inline constexpr const char* kSignInPath = "/games/Varnholt/login.php";
inline constexpr const char* kRegistrationPath = "/register.php";
inline constexpr const char* kResetRequestPath = "/games/Varnholt/forgotpass.php";
inline constexpr const char* kNewPasswordPath = "/newpass.php";
inline constexpr const char* kAccountCheckPath = "/games/Varnholt/verify.php";

/// True when the text holds one of the digits 0 to 9.
bool hasDigit(std::string_view text);

/// The registration form as `SignUp` holds it.
struct SignUpForm {
    std::string email;
    std::string name;
    std::string password;
    std::string confirmEmail;
    std::string confirmPass;
};

/// The outcome of checking a form: the message of the first check that failed
/// (empty when all passed) and whether the password holds a digit.
struct FormCheck {
    bool numberInPass = false;
    std::string message;
    bool passed() const { return message.empty(); }
};

/// The registration checks, in the order the player meets them.
FormCheck checkSignUp(const SignUpForm& form);

/// The second page of the password reset.
struct NewPasswordForm {
    std::string password;
    std::string passwordConfirm;
    std::string code;
};
FormCheck checkNewPassword(const NewPasswordForm& form);

// ---- queries ---------------------------------------------------------------------
// Each is the whole query ("name=..."): typed texts percent-encoded as query
// components, the "*" separators that the game puts between them as they are.

std::string signInQuery(std::string_view email, std::string_view password);
std::string registrationQuery(std::string_view email, std::string_view name,
                              std::string_view password, std::string_view gender,
                              std::string_view age, int musicNum);
std::string resetRequestQuery(std::string_view email);
std::string newPasswordQuery(std::string_view password, std::string_view code);
std::string accountCheckQuery(std::string_view id);

// ---- replies ---------------------------------------------------------------------

enum class SignInReply {
    Failed,      ///< the request failed
    EmptyField,  ///< the server answered, but a field was left empty
    Refused,     ///< "no": wrong name or password
    Accepted,    ///< fields joined with "*"
    Ignored,     ///< anything else
};
SignInReply readSignInReply(bool failed, std::string_view reply, bool fieldLeftEmpty);
/// The status line a reply shows; empty for a reply that changes nothing.
std::string signInMessage(SignInReply reply);

/// Why an account request failed, where the player can do something about it:
/// no answer came at all (no network, no server), or the server holds this
/// player back for a while (too many attempts). Other failures are None.
enum class RequestTrouble { None, Unreachable, HeldBack };
RequestTrouble troubleOf(bool failed, long status);
/// The line that says what happened and what to do; `retryAfter` is the
/// answer's Retry-After (seconds), which says how long to wait. "" for None.
std::string troubleMessage(RequestTrouble trouble, std::string_view retryAfter);

enum class RegistrationReply { NameTaken, EmailTaken, Failed, Created };
RegistrationReply readRegistrationReply(bool failed, std::string_view reply);
std::string registrationMessage(RegistrationReply reply);

/// Both reset pages: "no" refuses, anything else that arrived goes on.
enum class ResetReply { Failed, Refused, Accepted };
ResetReply readResetReply(bool failed, std::string_view reply);

/// True when the account check says that a signed-in account is gone.
bool accountDeleted(std::string_view id, bool failed, std::string_view reply);
/// The deleted-account dialog's message.
std::string deletedAccountMessage(std::string_view name, std::string_view error);

}  // namespace game
