#include "accounts/notifications.h"

namespace game {

void Notifications::start() {
    startRoutine(checkingDependencies());
    // The check finishes on a later frame, so only a scene that sets `pushOn`
    // renews the token here.
    if (!pushOn) return;
    engine::PushClient& client = engine::push();
    client.deleteToken();
    client.requestToken();
    engine::Weak<Notifications> self(this);
    tokenSubscription_ = client.onTokenReceived([self](const void* s, const engine::PushToken& t) {
        if (Notifications* n = self.get()) n->OnTokenReceived(s, t);
    });
    messageSubscription_ =
        client.onMessageReceived([self](const void* s, const engine::PushMessage& m) {
            if (Notifications* n = self.get()) n->OnMessageReceived(s, m);
        });
}

void Notifications::onDestroy() {
    engine::push().unsubscribe(tokenSubscription_);
    engine::push().unsubscribe(messageSubscription_);
}

engine::Routine Notifications::checkingDependencies() {
    auto check = engine::push().checkAndFixDependencies();
    co_await check;
    if (check->status() == engine::PushDependencyStatus::Available) {
        engine::push().defaultInstance();
        pushOn = true;
    } else {
        world().log().info("Could not resolve all push messaging dependencies: " +
                           engine::describe(check->status()));
    }
}

void Notifications::OnTokenReceived(const void*, const engine::PushToken&) {
    // The token is a credential of the device; only its arrival is logged.
    world().log().info("0 Received a new push token");
}

void Notifications::OnMessageReceived(const void*, const engine::PushMessage& m) {
    world().log().info("1 " + m.from);
}

}  // namespace game
