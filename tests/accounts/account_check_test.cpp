// The deleted-account check and the push messages, on a scene of their own.
#include "accounts/account_verify.h"
#include "accounts/notifications.h"
#include "accounts/screens.h"
#include "platform/net/push.h"

using namespace game;
using namespace accounts_test;

namespace {

// engine::push() is shared between tests, so it is reset before and after each one; a service left
// behind would answer in the next test.
struct AccountCheck : Screens {
    AccountCheck() {
        world.registerScene("Checked", [](engine::World& w) { addAccountChecks(w); });
        engine::push().reset();
    }
    ~AccountCheck() override { engine::push().reset(); }
    /// The check runs when its scene starts, for the account in the live record.
    void startSignedInAs(const std::string& id, const std::string& name) {
        // In order: best score, quality, account id, account name and music. The Ok test below
        // reads the same five values back.
        writeSave({450, 3, id, name, "2"});
        // The persistent object outlives a scene switch, so a test that calls this several times
        // must not create a second one.
        if (!world.find("SceneHandler")) createPersistentObject(world);
        world.switchSceneNow("Checked");
        // Load puts the account just written into the live record. It has to come before settle()
        // runs the first frame, or the check would ask about the account of the previous call.
        on<SceneHandler>("SceneHandler").Load();
        settle();
    }
    std::string message() { return on<AccountVerify>("AccountVerify").t->text; }
    std::size_t linesStartingWith(const std::string& text) {
        std::size_t n = 0;
        for (const auto& line : world.log().lines()) n += line.starts_with(text);
        return n;
    }
};

// The dialog needs three things at once: an account id, a request that succeeded and a body of
// exactly "no". The rows take these away in turn; "No" and "no " fail on the exact comparison.
TEST_F(AccountCheck, OnlyAnExactNoForASignedInAccountShowsTheDialog) {
    struct Case {
        const char* id;
        const char* reply;  // null: the server is down
        bool dialog;
    };
    const Case cases[] = {
        {"A1", "no", true},   {"", "no", false}, {"A1", "No", false},    {"A1", "no ", false},
        {"A1", "yes", false}, {"A1", "", false}, {"A1", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " / " + (c.reply ? c.reply : "(down)"));
        if (c.reply) {
            // The address is set again for a row with a reply, so the rows do not depend on their
            // order: one that follows a server that is down still reaches the file server.
            reachServer();
            reply("/games/Varnholt/verify.php", c.reply);
        } else {
            serverDown();
        }
        startSignedInAs(c.id, "Ann");
        EXPECT_EQ(on<AccountVerify>("AccountVerify").ID, c.id);
        EXPECT_EQ(world.find("IntegrityCheck") != nullptr, c.dialog);
        // The message is set whatever the reply; it names the cause when the check failed.
        EXPECT_TRUE(message().starts_with("It seems Ann's account has been deleted.")) << message();
        // The message closes with "   Error : " and the error text behind it. With no error
        // nothing follows, so the ending tells a reply from a failed request.
        if (c.reply)
            EXPECT_TRUE(message().ends_with("   Error : ")) << message();
        else
            EXPECT_FALSE(message().ends_with("   Error : ")) << message();
    }
}

TEST_F(AccountCheck, OkForgetsTheAccountKeepsTheRestAndCloses) {
    reply("/games/Varnholt/verify.php", "no");
    startSignedInAs("A1", "Ann");
    ASSERT_EQ(on<engine::Button>("IntegrityOk").press(), "");
    // The button asks the world to quit and the test's world lives on, so the save can still be
    // read afterwards.
    EXPECT_TRUE(world.quitRequested());
    auto saved = readSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accountID, "");
    EXPECT_EQ(saved->accountName, "");
    // The score of 450, quality 3 and music "2" are those startSignedInAs wrote; a save rebuilt
    // from defaults would lose them.
    EXPECT_EQ(saved->highestScore, 450);
    EXPECT_EQ(saved->quality, 3);
    EXPECT_EQ(saved->accountMusic, "2");
}

TEST_F(AccountCheck, WithoutAPushServiceOneErrorLineAndNothingElse) {
    startSignedInAs("A1", "Ann");
    EXPECT_FALSE(on<Notifications>("Notifications").pushOn);
    EXPECT_EQ(world.log().count(
                  "Could not resolve all push messaging dependencies: no push service configured"),
              1u);
    // Deliveries must leave no trace here. "0 " and "1 " are the openings of the lines that a
    // token and a message cause in the next test.
    engine::push().deliverToken({"tok-SECRET"});
    engine::push().deliverMessage({"sender-7", "m1", {}});
    EXPECT_EQ(linesStartingWith("0 "), 0u);
    EXPECT_EQ(linesStartingWith("1 "), 0u);
}

// A push service as a device would have one: it reports itself available and
// counts what the client asks of it.
struct DevicePush : engine::PushService {
    int deletes = 0;
    int requests = 0;
    engine::PushDependencyStatus checkDependencies() override {
        return engine::PushDependencyStatus::Available;
    }
    std::string deleteToken() override {
        ++deletes;
        return {};
    }
    std::string requestToken() override {
        ++requests;
        return {};
    }
};

TEST_F(AccountCheck, WithAPushServiceTokensAndMessagesAreLoggedButNeverTheToken) {
    auto service = std::make_shared<DevicePush>();
    // The service has to be in place before the scene's first frame, when availability is checked
    // and the token renewed.
    engine::push().setService(service);
    // The scene value decides whether the token is renewed on the first frame.
    world.registerScene("Pushed", [](engine::World& w) {
        w.createObject("Notifications").addComponent<Notifications>().pushOn = true;
    });
    world.switchSceneNow("Pushed");
    frames(2);
    // Two frames have run, so a count of one also shows that the renewal does not repeat with the
    // frames.
    EXPECT_EQ(service->deletes, 1);
    EXPECT_EQ(service->requests, 1);
    EXPECT_TRUE(on<Notifications>("Notifications").pushOn);
    EXPECT_FALSE(logMentions("Could not resolve"));

    engine::push().deliverToken({"tok-SECRET-1234"});
    engine::push().deliverMessage({"sender-7", "m1", {{"k", "v"}}});
    // The token's arrival is logged as a line that begins with "0 ", while the token text itself
    // must not appear in the log.
    EXPECT_EQ(linesStartingWith("0 "), 1u);
    EXPECT_EQ(world.log().count("1 sender-7"), 1u);
    EXPECT_FALSE(logMentions("tok-SECRET-1234"));

    // Gone with its scene: the events reach nobody.
    world.switchSceneNow("Checked");
    engine::push().deliverMessage({"sender-8", "m2", {}});
    EXPECT_FALSE(logMentions("sender-8"));
}

TEST_F(AccountCheck, AnAvailableServiceFoundLaterSetsPushOnButRenewsNothing) {
    auto service = std::make_shared<DevicePush>();
    engine::push().setService(service);
    startSignedInAs("A1", "Ann");
    EXPECT_TRUE(on<Notifications>("Notifications").pushOn);
    // pushOn was still off when the first frame decided about renewal. Switching it on afterwards
    // does not make up for that, so no token is requested and a delivered one is not logged.
    EXPECT_EQ(service->requests, 0);
    engine::push().deliverToken({"tok"});
    EXPECT_EQ(linesStartingWith("0 "), 0u);
}

}  // namespace
