/*
 * Turns calls on a push service into tasks that are already completed when returned, and passes
 * incoming tokens and messages on to subscribers. Requests go from the client to the service, and
 * events come back through the deliver functions. Both handler maps draw their ids from one
 * counter.
 */
#include "platform/net/push.h"

#include <vector>

#include "platform/core/world.h"

namespace engine {

std::string describe(PushDependencyStatus status) {
    switch (status) {
        case PushDependencyStatus::Available:
            return "available";
        case PushDependencyStatus::UnavailableMissing:
            return "no push service configured";
        case PushDependencyStatus::UnavailableDisabled:
            return "the push service is disabled";
        // Shares the fallback text after the switch, which also covers a value outside the enum.
        case PushDependencyStatus::UnavailableOther:
            break;
    }
    return "the push service is unavailable";
}

std::shared_ptr<PushTask> PushClient::checkAndFixDependencies() {
    auto task = std::make_shared<PushTask>();
    PushDependencyStatus status =
        service_ ? service_->checkDependencies() : PushDependencyStatus::UnavailableMissing;
    // The error stays empty only for Available, because succeeded() judges by the error text and
    // not the status.
    task->complete(status,
                   status == PushDependencyStatus::Available ? std::string() : describe(status));
    return task;
}

PushApp* PushClient::defaultInstance() {
    if (!service_) return nullptr;
    if (!app_) app_ = std::make_unique<PushApp>();
    return app_.get();
}

std::shared_ptr<PushTask> PushClient::run(std::string (PushService::*step)()) {
    auto task = std::make_shared<PushTask>();
    // Without a service the step is never called; the task still completes, so a waiting caller
    // isn't left hanging.
    if (!service_) {
        task->complete(PushDependencyStatus::UnavailableMissing,
                       describe(PushDependencyStatus::UnavailableMissing));
        return task;
    }
    std::string error = (service_.get()->*step)();
    task->complete(
        error.empty() ? PushDependencyStatus::Available : PushDependencyStatus::UnavailableOther,
        std::move(error));
    return task;
}

std::shared_ptr<PushTask> PushClient::deleteToken() { return run(&PushService::deleteToken); }
std::shared_ptr<PushTask> PushClient::requestToken() { return run(&PushService::requestToken); }

PushClient::Subscription PushClient::onTokenReceived(TokenHandler handler) {
    tokenHandlers_.emplace(next_, std::move(handler));
    // With the counter shared, a token handler may get 1 and a message handler 2, so
    // unsubscribe(2) can't remove the token handler.
    return next_++;
}

PushClient::Subscription PushClient::onMessageReceived(MessageHandler handler) {
    messageHandlers_.emplace(next_, std::move(handler));
    return next_++;
}

void PushClient::unsubscribe(Subscription subscription) {
    tokenHandlers_.erase(subscription);
    messageHandlers_.erase(subscription);
}

void PushClient::deliverToken(const PushToken& token) {
    // A snapshot: a handler may subscribe or unsubscribe.
    std::vector<TokenHandler> handlers;
    // Ids ascend, so handlers run in subscription order. One removed during delivery still gets
    // this token; one added waits for the next.
    for (auto& [id, h] : tokenHandlers_) handlers.push_back(h);
    for (auto& h : handlers) h(this, token);
}

void PushClient::deliverMessage(const PushMessage& message) {
    std::vector<MessageHandler> handlers;
    for (auto& [id, h] : messageHandlers_) handlers.push_back(h);
    for (auto& h : handlers) h(this, message);
}

// Leaves next_ alone, so an id from before the reset can't match a later subscription. Pointers
// from defaultInstance() become invalid here.
void PushClient::reset() {
    service_.reset();
    app_.reset();
    tokenHandlers_.clear();
    messageHandlers_.clear();
}

PushClient& push() { return World::current().service<PushClient>(); }

}  // namespace engine
