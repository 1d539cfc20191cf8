// Sign-in on "CreateSaveData", reached the way a first start reaches it.
#include "accounts/sign_in.h"

#include "accounts/screens.h"
#include "content/server_command.h"

using namespace game;
using namespace accounts_test;

namespace {

// The tests drive the real start scene, the sign-in form and the file server together, so a reply
// travels through the screen into the save file and the live record.
struct SignInScreen : Screens {
    void enterFromTheStartScene() {
        world.switchSceneNow("StartingApplication");
        // Two frames are enough for the start scene to find no account in the save and move to
        // sign-in, well before its three-second wait is over.
        frames(2);
        ASSERT_EQ(world.activeSceneName(), "CreateSaveData");
    }
    SignIn& signIn() { return on<SignIn>("SignIn"); }
    void signInWith(const std::string& email, const std::string& password) {
        type("Email", email);
        type("Password", password);
        click("SignInButton");
        // Returns after the request has finished and two more frames have run, so the screen has
        // already acted on the reply.
        settle();
    }
};

TEST_F(SignInScreen, RepliesThatDoNotSignInLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        const char* reply;  // null: the server is down
        const char* email;
        const char* password;
        const char* message;
        // The rows that leave these two out get an ordinary answer: status 200 and no Retry-After.
        int status = 200;
        const char* retryAfter = "";
    };
    const Case cases[] = {
        {"wrong password", "no", "annie", "secret1", "Username or password is incorrect."},
        {"empty password: sent, and told after the reply", "no", "annie", "",
         "No fields can be left empty."},
        {"empty name", "A1*Ann*2", "", "secret1", "No fields can be left empty."},
        {"server down", nullptr, "annie", "secret1", kUnreachable},
        {"server down, empty field", nullptr, "", "", kUnreachable},
        {"too many attempts", "", "annie", "secret1",
         "Too many attempts. Please wait 42 seconds and try again.", 429, "42"},
        {"too many attempts, for minutes", "", "annie", "secret1",
         "Too many attempts. Please wait 3 minutes and try again.", 429, "125"},
        {"another failure of the server", "oops", "annie", "secret1",
         "An error has occurred. Please try again later.", 500},
        {"a reply without \"*\" changes nothing", "um", "annie", "secret1", "earlier line"},
        {"an empty reply changes nothing", "", "annie", "secret1", "earlier line"},
        {"\"No\" is not \"no\"", "No", "annie", "secret1", "earlier line"},
    };
    // The screen is entered once and the rows follow each other on it, so a row also shows that
    // nothing lingers from the one before.
    enterFromTheStartScene();
    EXPECT_FALSE(shown("PlayOffline")) << "while nothing says the server is out of reach";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reply) {
            reachServer();
            // Rewrites the status file along with the body; otherwise the 429 of one row would
            // also answer the next.
            replyWithStatus("/games/Varnholt/login.php", c.status, c.retryAfter, c.reply);
        } else {
            serverDown();
        }
        // A known text put in before each attempt. Rows that expect it back prove that the reply
        // left the line alone; without it they could pass on the previous row's message.
        on<engine::Text>("Error").text = "earlier line";
        signInWith(c.email, c.password);
        EXPECT_EQ(errorLine(), c.message);
        // The offer must also go away again: the row after the two with the server down gets an
        // answer, and the button has to be hidden there.
        EXPECT_EQ(shown("PlayOffline"), !c.reply) << "offered while the server is out of reach";
        EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
        EXPECT_FALSE(readSave()) << "nothing is saved";
        EXPECT_TRUE(signIn().dataBlock.empty());
        // The fields keep what the player typed, for the next attempt.
        EXPECT_EQ(on<engine::InputField>("Email").text, c.email);
        EXPECT_EQ(on<engine::InputField>("Password").text, c.password);
    }
    EXPECT_FALSE(on<ServerCommand>("SceneHandler").enabled()) << "no server lists while signing in";
}

TEST_F(SignInScreen, WithTheServerOutOfReachPlayOfflineLeadsToTheMenu) {
    enterFromTheStartScene();
    serverDown();
    signInWith("annie", "secret1");
    ASSERT_TRUE(shown("PlayOffline"));
    click("PlayOffline");
    // Gives the scene change up to ten frames and stops as soon as the menu is there.
    for (int i = 0; i < 10 && world.activeSceneName() != "Menu"; ++i) frames(1);
    EXPECT_EQ(world.activeSceneName(), "Menu");
    auto& store = on<ServerCommand>("SceneHandler");
    EXPECT_TRUE(store.offlineMode);
    EXPECT_TRUE(store.enabled()) << "the content store's own step runs again";
    // Sixty frames are two seconds of game time, in which the content store, now enabled again,
    // must not lead away from the menu.
    frames(60);
    EXPECT_EQ(world.activeSceneName(), "Menu");
}

TEST_F(SignInScreen, AnAcceptedReplySavesTheAccountAndRestartsTheRoad) {
    // A save without an account: its best score and quality must survive sign-in.
    writeSave({900, 1, "", "", "0"});
    // The save has to be written before the start scene loads it. Its account id is empty, so the
    // road still leads to sign-in.
    enterFromTheStartScene();
    reply("/games/Varnholt/login.php", "A1*Ann*3");
    signInWith("ann@mail.com", "secret1");
    EXPECT_EQ(world.activeSceneName(), "StartingApplication");
    auto saved = readSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accountID, "A1");
    EXPECT_EQ(saved->accountName, "Ann");
    EXPECT_EQ(saved->accountMusic, "3");
    EXPECT_EQ(saved->highestScore, 900);
    EXPECT_EQ(saved->quality, 1);

    // The live record took the account from the file and the road goes on.
    SceneHandler& live = on<SceneHandler>("SceneHandler");
    EXPECT_EQ(live.ID, "A1");
    EXPECT_TRUE(on<ServerCommand>("SceneHandler").enabled());
    std::vector<std::string> scenes;
    // Hooked up after the return to the start scene, so the first name noted is the scene that
    // follows it.
    world.onSceneLoaded = [&](const std::string& s) { scenes.push_back(s); };
    // 100 frames of 1/30 s are about 3.3 seconds, just past the 3 seconds that StartApplication
    // waits before loading the next scene.
    frames(100);
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes[0], "LoadingAssets");
}

TEST_F(SignInScreen, BytesThatAreNoUtf8AreReplacedShownAndSavedAndTheRoadGoesOn) {
    // The UTF-8 form of U+FFFD, the replacement character.
    const std::string bad = "\xEF\xBF\xBD";
    enterFromTheStartScene();
    // The byte FF does not occur in UTF-8, and C3 opens a two-byte character but is followed by a
    // star. Each is replaced by one U+FFFD, and the star after C3 must survive as a separator.
    reply("/games/Varnholt/login.php", "A1\xff*Ann\xc3*3");
    signInWith("annie", "secret1");
    EXPECT_EQ(world.activeSceneName(), "StartingApplication");
    auto saved = readSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accountID, "A1" + bad);
    EXPECT_EQ(saved->accountName, "Ann" + bad);
    EXPECT_TRUE(
        world.log().contains("The account server sent bytes that are not UTF-8; they "
                             "stand as U+FFFD, and the name reads \"Ann" +
                             bad + "\""));
    // The notice stays across the road's scenes, and the road does not lead
    // back to sign-in.
    frames(100);
    EXPECT_NE(world.activeSceneName(), "CreateSaveData");
    EXPECT_EQ(on<SceneHandler>("SceneHandler").name, "Ann" + bad);
    engine::GameObject* notice = world.find("Save notice");
    ASSERT_TRUE(notice);
    EXPECT_EQ(
        notice->require<engine::Text>().text,
        "Your account came with characters that cannot be shown; they appear as " + bad + ".");
}

// "A1*Ann" has a star and so counts as accepted, but the music field is missing: the id and name
// reach the short-lived record while nothing is saved and the scene stays.
TEST_F(SignInScreen, TwoFieldsSetTheRecordWithoutSavingAndLaterRepliesAppend) {
    enterFromTheStartScene();
    reply("/games/Varnholt/login.php", "A1*Ann");
    signInWith("annie", "secret1");
    EXPECT_EQ(errorLine(), "Signing in...");
    EXPECT_EQ(signIn().data, "A1*Ann");
    SceneHandler& shortLived = on<SceneHandler>("SignInHandler");
    EXPECT_TRUE(shortLived.mini);
    EXPECT_EQ(shortLived.ID, "A1");
    EXPECT_EQ(shortLived.name, "Ann");
    frames(10);
    EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
    EXPECT_FALSE(readSave());

    // The block is never cleared: items 0 to 2 now mix both replies.
    reply("/games/Varnholt/login.php", "B2*Bob*4");
    click("SignInButton");
    // Waits for the reply without settle(), whose two further frames would leave the scene and
    // take the block with it.
    ASSERT_TRUE(http_fixture::runUntil(world, [&] { return http->inFlight() == 0; }));
    // The scene is left on the frame after the save.
    EXPECT_EQ(signIn().dataBlock, (std::vector<std::string>{"A1", "Ann", "B2", "Bob", "4"}));
    settle();
    auto saved = readSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accountID, "A1");
    EXPECT_EQ(saved->accountName, "Ann");
    // Item 2 of the joined block is the second reply's first field, so "B2" is saved as the music,
    // while "Bob" and "4" at items 3 and 4 do not reach the save.
    EXPECT_EQ(saved->accountMusic, "B2");
    EXPECT_EQ(world.activeSceneName(), "StartingApplication");
}

TEST_F(SignInScreen, TheLinksLeadToRegistrationAndResetAndBack) {
    enterFromTheStartScene();
    EXPECT_TRUE(on<engine::InputField>("Password").password) << "the password is masked";
    click("SignUpButton");
    // The click asks for the scene and the change happens in the following frame, so the name is
    // read after one frame.
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "Sign Up");
    click("BackButton");
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
    click("ForgotPassButton");
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "ForgotPass");
    click("SignInButton");
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
    // One live record answers "SceneHandler" throughout.
    int records = 0;
    // Counts by adding the comparison as 0 or 1. Four scene changes lie behind, and a second
    // record under this name would make a lookup by name ambiguous.
    world.forEachObject(
        [&](const engine::GameObject& o) { records += o.name() == "SceneHandler"; });
    EXPECT_EQ(records, 1);
}

}  // namespace
