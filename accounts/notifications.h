#pragma once
/// Starts the push-messaging client, renews the device's token and logs each
/// token and message that arrives; the game does nothing else with them.

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/net/push.h"

namespace game {

class Notifications : public engine::Behaviour {
    VARNHOLT_COMPONENT(Notifications, engine::Behaviour)
    /// The push client is usable.
    bool pushOn = false;

    static void describe(engine::Describer<Notifications>& d) {
        d.field("pushOn", &Notifications::pushOn);
    }

    void start() override;
    void onDestroy() override;

    void OnTokenReceived(const void* s, const engine::PushToken& t);
    void OnMessageReceived(const void* s, const engine::PushMessage& m);

    engine::Routine checkingDependencies();

private:
    engine::PushClient::Subscription tokenSubscription_ = 0;
    engine::PushClient::Subscription messageSubscription_ = 0;
};

}  // namespace game
