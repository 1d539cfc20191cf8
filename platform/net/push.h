#pragma once
/// @file The push-messaging client: a dependency check, the default application
/// instance, the device token, and the token-received and message-received events.
///
/// A push service is a platform facility that a desktop does not have; the client
/// asks a `PushService` for it. Without one, the dependency check reports
/// "no push service configured" and nothing else happens. Events reach the
/// subscribers on the main thread, in the order they were delivered.
///
///     auto check = engine::push().checkAndFixDependencies();
///     co_await check;                            // finishes on the main thread
///     if (check->status() == engine::PushDependencyStatus::Available) ...

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/routine.h"

namespace engine {

enum class PushDependencyStatus {
    Available,
    UnavailableMissing,  ///< no push service on this machine
    UnavailableDisabled,
    UnavailableOther,
};

/// The status as the log shows it.
std::string describe(PushDependencyStatus status);

/// @brief An asynchronous step of the client (dependency check, token deletion,
/// token request). Finishes on the main thread.
class PushTask : public Operation {
public:
    PushDependencyStatus status() const { return status_; }
    /// Why it did not succeed; empty on success.
    const std::string& error() const { return error_; }
    bool succeeded() const { return done() && error_.empty(); }

private:
    friend class PushClient;
    void complete(PushDependencyStatus status, std::string error) {
        status_ = status;
        error_ = std::move(error);
        finish();
    }
    PushDependencyStatus status_ = PushDependencyStatus::UnavailableOther;
    std::string error_;
};

/// A new device token. It is a credential of the device: never log it.
struct PushToken {
    std::string token;
};

/// A push message as it arrives.
struct PushMessage {
    std::string from;  ///< the sender
    std::string messageId;
    std::map<std::string, std::string> data;
};

/// @brief The platform's push service, as the client needs it. A real one calls
/// the client's `deliver*` functions (on the main thread) when news arrives.
class PushService {
public:
    virtual ~PushService() = default;
    virtual PushDependencyStatus checkDependencies() = 0;
    /// Returns an error text, empty on success.
    virtual std::string deleteToken() = 0;
    virtual std::string requestToken() = 0;
};

/// @brief The application's handle on the push client (the "default instance").
struct PushApp {
    std::string name = "[DEFAULT]";
};

class PushClient {
public:
    using Subscription = std::uint64_t;
    using TokenHandler = std::function<void(const void* sender, const PushToken&)>;
    using MessageHandler = std::function<void(const void* sender, const PushMessage&)>;

    /// Uses `service`; null means this machine has none.
    void setService(std::shared_ptr<PushService> service) { service_ = std::move(service); }

    /// Checks that the push service is there and usable. Finishes at once with the
    /// status; a routine that waits for it resumes on the next frame.
    std::shared_ptr<PushTask> checkAndFixDependencies();
    /// The default application instance; null until a check reported Available.
    PushApp* defaultInstance();
    std::shared_ptr<PushTask> deleteToken();
    std::shared_ptr<PushTask> requestToken();

    Subscription onTokenReceived(TokenHandler handler);
    Subscription onMessageReceived(MessageHandler handler);
    void unsubscribe(Subscription subscription);

    /// What the push service calls when a token or a message arrives; tests call
    /// them to drive the events.
    void deliverToken(const PushToken& token);
    void deliverMessage(const PushMessage& message);

    /// Forgets the service, the instance and every subscription.
    void reset();

private:
    std::shared_ptr<PushTask> run(std::string (PushService::*step)());
    std::shared_ptr<PushService> service_;
    std::unique_ptr<PushApp> app_;
    std::map<Subscription, TokenHandler> tokenHandlers_;
    std::map<Subscription, MessageHandler> messageHandlers_;
    Subscription next_ = 1;
};

/// The current world's push client (main thread only).
PushClient& push();

}  // namespace engine
