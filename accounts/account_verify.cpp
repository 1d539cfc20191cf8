#include "accounts/account_verify.h"

#include "accounts/account_forms.h"
#include "accounts/account_server.h"
#include "state/persistent_object.h"

namespace game {

void AccountVerify::describe(engine::Describer<AccountVerify>& d) {
    d.field("integrityCheck", &AccountVerify::integrityCheck)
        .field("t", &AccountVerify::t)
        .field("ID", &AccountVerify::ID)
        .field("handle", &AccountVerify::handle)
        .method("Delete", &AccountVerify::Delete);
}

void AccountVerify::start() {
    handle = &persistentComponent<SceneHandler>();
    ID = handle->ID;
    startRoutine(checking());
}

void AccountVerify::Delete() { handle->deleteData(); }

engine::Routine AccountVerify::checking() {
    // Asked also when signed out and in offline mode: a deleted account must not
    // go on being shown as signed in.
    auto request = accountRequest(kAccountCheckPath, accountCheckQuery(ID));
    co_await request;
    t->text = deletedAccountMessage(handle->name, request->error());
    if (accountDeleted(ID, request->failed(), request->text())) integrityCheck->setActive(true);
}

}  // namespace game
