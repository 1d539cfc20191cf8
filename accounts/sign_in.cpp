#include "accounts/sign_in.h"

#include "accounts/account_forms.h"
#include "accounts/account_server.h"
#include "platform/render/text.h"
#include "state/content_store_base.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "state/server_text.h"

namespace game {

namespace {
/// U+FFFD, which stands in for the bytes that are no UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
}  // namespace

void SignIn::describe(engine::Describer<SignIn>& d) {
    d.field("sceneHandler", &SignIn::sceneHandler)
        .field("dataBlock", &SignIn::dataBlock)
        .field("data", &SignIn::data)
        .field("email", &SignIn::email)
        .field("password", &SignIn::password)
        .field("error", &SignIn::error)
        .field("playOffline", &SignIn::playOffline)
        .method("Begin", &SignIn::Begin);
}

void SignIn::start() {
    // The server lists must not be fetched behind the sign-in screen's back.
    persistentComponent<ContentStoreBase>().setEnabled(false);
}

void SignIn::update() {
    if (sceneHandler || leaving_) return;
    // The short-lived record destroys itself once it has saved the account.
    leaving_ = true;
    ContentStoreBase& content = persistentComponent<ContentStoreBase>();
    content.setEnabled(true);
    startRoutine(content.Shootout());
    world().loadScene("StartingApplication");
}

void SignIn::Begin() { startRoutine(signingIn()); }

engine::Routine SignIn::signingIn() {
    // Read when the button is pressed: the player may type on while it runs.
    const std::string typedEmail = email->text;
    const std::string typedPassword = password->text;
    auto request = accountRequest(kSignInPath, signInQuery(typedEmail, typedPassword));
    co_await request;

    // Where the player can do something about a failure, the line says what.
    const RequestTrouble trouble = showTrouble(*request, *error);
    if (engine::GameObject* offline = playOffline.get())
        offline->setActive(trouble == RequestTrouble::Unreachable);
    if (trouble != RequestTrouble::None) co_return;
    const SignInReply reply = readSignInReply(request->failed(), request->text(),
                                              typedEmail.empty() || typedPassword.empty());
    if (reply == SignInReply::Ignored) co_return;
    error->text = signInMessage(reply);
    if (reply != SignInReply::Accepted) co_return;

    // The fields are shown and saved, and a save holds UTF-8 only: bytes that
    // are none would refuse the save and send the player back here for good.
    data = engine::repairUtf8(request->text());
    std::vector<std::string> fields = splitServerText(data);
    if (data != request->text()) {
        world().log().info(
            "The account server sent bytes that are not UTF-8; they stand as U+FFFD, and the "
            "name reads " +
            engine::quote(fields[1]));
        persistentComponent<SceneHandler>().notify(
            "Your account came with characters that cannot be shown; they appear as " +
            std::string(kReplacement) + ".");
    }
    for (std::string& field : fields) dataBlock.push_back(std::move(field));
    // A second success in the same scene finds the record already gone.
    engine::GameObject* recordObject = sceneHandler.get();
    if (!recordObject) co_return;
    SceneHandler& record = recordObject->require<SceneHandler>();
    record.ID = dataBlock[0];
    record.name = dataBlock[1];
    // A reply with only two fields carries no music preference: nothing is saved.
    if (dataBlock.size() < 3) co_return;
    record.musicType = dataBlock[2];
    record.Save();
}

}  // namespace game
