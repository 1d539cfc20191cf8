// A new player's account life in the real game against a live varnholt-server:
// register, sign in and reach the menu; reset the password with the mailed code;
// learn that the account was deleted on the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/live_server.h"
#include "support/run_game.h"

using namespace testing_support;

namespace {

// Headless frames outrun the clock; the script waits for the server's answers.
constexpr const char* kAwaitServer = "settle\n";

// The player's typed texts; the password holds characters that mean something
// in a query.
constexpr const char* kEmail = "ann.v@mail.com";
constexpr const char* kName = "annie";
constexpr const char* kPassword = "p&ss= %1";

// Each test gets its own server and its own game directory. Successive play() calls in one test
// share both, so a second call acts like closing the game and starting it again with its save in
// place.
struct Accounts : ::testing::Test {
    testsupport::LiveServer server;
    TempDir dir;

    RunResult play(const std::string& script) {
        return runScript(dir, script, {}, server.gameEnvironment());
    }
    // Reads the save through the game's own "save show" command, so the tests depend on the
    // printed text and not on the file's format. Only standard output is returned; a failed run
    // shows up as missing text.
    std::string save() {
        return runProgram(VARNHOLT_BIN,
                          {"save", "show", (dir.path() / "data" / "Varnholt.data").string()})
            .out;
    }
    // Runs the server program a second time as an admin tool on the live server's data directory,
    // so it sees and changes the same accounts that the game uses.
    RunResult admin(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--data-dir", server.dataDir().string(), "admin"};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram(VARNHOLT_SERVER_BIN, all);
    }
    std::string gameLog() { return slurp(dir.path() / "data" / "varnholt.log"); }

    /// From a first start: to registration, register, and back to sign-in.
    static std::string registration() {
        return std::string(R"(
            expect-scene StartingApplication
            frames 1
            expect-scene CreateSaveData
            click SignUpButton
            frames 1
            expect-scene "Sign Up"
            type Email ")") +
               kEmail + R"("
            type ConfirmEmail ")" +
               kEmail + R"("
            type UserName ")" +
               kName + R"("
            type Password ")" +
               kPassword + R"("
            type ConfirmPassword ")" +
               kPassword + R"("
            select Gender 2
            select Age 1
            select MusicType 3
            frames 1
            click RegisterButton
        )" + kAwaitServer +
               R"(
            click SignedUpSignIn
            until CreateSaveData 1
        )";
    }
    // The login may be the user name or the mail address. The script stops right after the click,
    // so the caller has to add its own wait, either for a scene or for the server's answer.
    // Neither text may contain a double quote, as it would end the script's argument early.
    static std::string signIn(const std::string& login, const std::string& password) {
        return "type Email \"" + login + "\"\ntype Password \"" + password +
               "\"\nclick SignInButton\n";
    }
    /// The newest reset code in the server's outbox.
    std::string mailedCode() {
        std::vector<std::filesystem::path> mails;
        for (auto& e : std::filesystem::directory_iterator(server.dataDir() / "outbox"))
            if (e.path().extension() == ".eml") mails.push_back(e.path());
        if (mails.empty()) return "";
        // Newest here means last by path, so this relies on the server giving its mails names that
        // sort in the order they were written.
        std::sort(mails.begin(), mails.end());
        std::string mail = slurp(mails.back());
        // The code stands alone on its line, indented by four blanks.
        auto at = mail.find("\n    ");
        if (at == std::string::npos) return "";
        // The match is five characters long, a line break and four blanks. In a mail with "\n
        // AB12\n" starting at 0, this moves to 5, the next line break is at 9, and the four
        // characters between are the code.
        at += 5;
        return mail.substr(at, mail.find('\n', at) - at);
    }
};

TEST_F(Accounts, ANewPlayerRegistersSignsInAndReachesTheMenu) {
    auto r = play(registration() + signIn(kName, kPassword) + R"(
        until StartingApplication 100000
        frames 1
        expect SceneHandler.SceneHandler.name "annie"
        expect SceneHandler.SceneHandler.musicType "3"
        until LoadingAssets 10
        until Menu 100000
        frames 2
        expect-log "Could not resolve all push messaging dependencies: no push service configured"
    )");
    // The script joins without a gap: registration ends on CreateSaveData, the scene where signIn
    // types. The music type "3" expected afterwards is the choice made while registering, now come
    // back through the sign-in.
    ASSERT_EQ(r.status, 0) << r.err;
    std::string saved = save();
    // The text spans two lines, so the name and the music type must stand next to each other in
    // this order.
    EXPECT_NE(saved.find("accountName: \"annie\"\naccountMusic: \"3\"\n"), std::string::npos)
        << saved;
    // The server picks the identifier and the test cannot know it, so it only checks that the
    // field is not empty.
    EXPECT_EQ(saved.find("accountID: \"\""), std::string::npos)
        << "the server's identifier is saved: " << saved;

    auto accounts = admin({"list-accounts"});
    EXPECT_NE(accounts.out.find("annie"), std::string::npos) << accounts.out << accounts.err;
    EXPECT_NE(accounts.out.find(kEmail), std::string::npos) << accounts.out;

    // Neither the password nor its encoded form reaches the log.
    std::string log = gameLog();
    // An empty log would let the two searches below pass without proving anything.
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("p&ss"), std::string::npos);
    // In a query the & becomes %26, so the encoded password would contain "p%26ss".
    EXPECT_EQ(log.find("p%26ss"), std::string::npos);

    // Registering the same name or address again is refused by the server.
    TempDir second;
    // A fresh directory makes this a new player on the same server, so the refusals can only come
    // from the server's records. The first try pairs a free address with the taken name, the
    // second a free name with the taken address, which leaves each message a single possible
    // cause. The password fields are typed once and still hold for the second try.
    auto again = runScript(second, R"(
        frames 1
        click SignUpButton
        frames 1
        type Email "other@mail.com"
        type ConfirmEmail "other@mail.com"
        type UserName "annie"
        type Password "secret1"
        type ConfirmPassword "secret1"
        frames 1
        click RegisterButton
    )" + std::string(kAwaitServer) + R"(
        expect Error.Text.text "This username is already taken"
        type UserName "bobby"
        type Email "ann.v@mail.com"
        type ConfirmEmail "ann.v@mail.com"
        frames 1
        click RegisterButton
    )" + kAwaitServer + R"(
        expect Error.Text.text "This email is already in use."
    )",
                           {}, server.gameEnvironment());
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(Accounts, APasswordIsResetWithTheCodeFromTheMail) {
    // Registers without signing in, so the next run opens on CreateSaveData, where the forgotten
    // password button is.
    auto registered = play(registration());
    ASSERT_EQ(registered.status, 0) << registered.err;

    // The player asks for a code and closes the game to read the mail.
    auto asked = play(R"(
        frames 1
        expect-scene CreateSaveData
        click ForgotPassButton
        frames 1
        expect-scene ForgotPass
        type Email "nobody@mail.com"
        click SendCodeButton
    )" + std::string(kAwaitServer) +
                      R"(
        expect Error.Text.text "The email entered is invalid."
        type Email "ann.v@mail.com"
        click SendCodeButton
    )" + kAwaitServer +
                      R"(
        expect Code.InputField.text ""
    )");
    // The unknown address is refused first. The empty code field expected after the second request
    // shows that the page has moved on to asking for the code.
    ASSERT_EQ(asked.status, 0) << asked.err;
    std::string code = mailedCode();
    // The test must stop on an empty code: searching the log for an empty string finds it at
    // position 0, so the next check would fail for the wrong reason.
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(gameLog().find(code), std::string::npos) << "the code stays out of the log";

    // Back in the game: the page asks again, and the first mail's code still holds.
    auto reset = play(R"(
        frames 1
        click ForgotPassButton
        frames 1
        type Email "ann.v@mail.com"
        click SendCodeButton
    )" + std::string(kAwaitServer) +
                      R"(
        type Code "WRONG-CODE"
        type NewPassword "n3w pass"
        type ConfirmNewPassword "n3w pass"
        click SetPasswordButton
    )" + kAwaitServer +
                      R"(
        expect Error.Text.text "Code entered is not valid."
        type Code ")" +
                      code + R"("
        click SetPasswordButton
    )" + kAwaitServer +
                      R"(
        expect Page3Text.Text.text "Your password has been changed. Sign in with the new one."
        click SignInButton
        until CreateSaveData 1
    )" + signIn(kEmail, kPassword) +
                      kAwaitServer + R"(
        expect Error.Text.text "Username or password is incorrect."
    )" + signIn(kEmail, "n3w pass") +
                      R"(
        until StartingApplication 100000
    )");
    // After the wrong code only the code is typed again; the new passwords stay in their fields.
    // The old password is then refused and the new one accepted, which proves that the reset
    // replaced it and did not merely add a second one.
    ASSERT_EQ(reset.status, 0) << reset.err;
    // The player signed in with the mail address, yet the save holds the user name, so the name
    // came from the server.
    EXPECT_NE(save().find("accountName: \"annie\""), std::string::npos);
}

TEST_F(Accounts, AnAccountDeletedOnTheServerIsForgottenAfterTheDialog) {
    auto signedIn = play(registration() + signIn(kName, kPassword) + R"(
        until StartingApplication 100000
    )");
    ASSERT_EQ(signedIn.status, 0) << signedIn.err;
    // The game is closed while the account is deleted, so it can only learn of it on its next
    // start.
    auto deleted = admin({"delete-account", kName});
    ASSERT_EQ(deleted.status, 0) << deleted.out << deleted.err;

    auto told = play(R"(
        until Menu 100000
    )" + std::string(kAwaitServer) +
                     R"(
        expect IntegrityMessage.Text.text "It seems annie's account has been deleted. This check occurs even if you are in offline mode. You may continue to play offline but if you wish to continue playing online, you will need to create a new account. Pressing Ok will remove this account from Varnholt and the application will close.   Error : "
        click IntegrityOk
    )");
    // Ok closes the game, which ends the script.
    ASSERT_EQ(told.status, 0) << told.err;
    // The whole output is compared, to show what is forgotten and what stays: the identifier and
    // the name are emptied, while the score, the quality and the music type remain.
    EXPECT_EQ(
        save(),
        "highestScore: 0\nquality: 2\naccountID: \"\"\naccountName: \"\"\naccountMusic: \"3\"\n");

    // With no account in the save, a new start leads to CreateSaveData again and not to the menu.
    auto next = play(R"(
        frames 1
        expect-scene CreateSaveData
    )");
    EXPECT_EQ(next.status, 0) << next.err;
}

}  // namespace

namespace {

// The server's own limit on sign-ins: the screen says how long to wait. With no
// server at all, it says so and offers to play offline.
TEST(AccountsHeldBack, TheSignInScreenSaysToWaitOrOffersToPlayOffline) {
    // With a rate of 1, the first attempt is still judged and answered as a wrong password. The
    // second click sends the same fields again and is held back.
    testsupport::LiveServer server{testsupport::withArgs({"--auth-rate", "1"})};
    TempDir dir;
    auto held = runScript(dir, R"(
        frames 1
        expect-scene CreateSaveData
        type Email nobody
        type Password wrong1
        click SignInButton
        settle
        expect Error.Text.text "Username or password is incorrect."
        click SignInButton
        settle
        print Error.Text.text
        expect-hidden PlayOffline
    )",
                          {}, server.gameEnvironment());
    ASSERT_EQ(held.status, 0) << held.err << held.out;
    // rfind with position 0 asks whether the output starts with this text. print puts quotes
    // around the value, hence the escaped one. The waiting time in the middle varies, so only the
    // text on either side of it is checked.
    EXPECT_EQ(held.out.rfind("\"Too many attempts. Please wait ", 0), 0u) << held.out;
    EXPECT_NE(held.out.find(" and try again.\""), std::string::npos) << held.out;

    TempDir offline;
    // The base points at port 1 of the local machine, where no server is expected to answer. After
    // the click on PlayOffline the script lets five more seconds pass, to show that the game stays
    // in the menu.
    auto unreachable = runScript(offline, R"(
        frames 1
        type Email annie
        type Password secret1
        click SignInButton
        settle
        expect Error.Text.text "The account server cannot be reached. Check your connection and try again."
        click PlayOffline
        until Menu 10
        seconds 5
        expect-scene Menu
    )",
                                 {}, {"VARNHOLT_HTTPS_BASE=https://127.0.0.1:1"});
    EXPECT_EQ(unreachable.status, 0) << unreachable.err << unreachable.out;
}

}  // namespace
