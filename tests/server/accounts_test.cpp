// Accounts end to end: registration, sign-in, the account check, password reset through the
// outbox, rate limits, and what must never reach a log.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "client.h"

namespace {

using servertest::Client;
using servertest::encode;
using servertest::lastMail;
using testsupport::LiveServer;
using testsupport::readFile;

class Accounts : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(Accounts);

TEST_P(Accounts, RegisterSignInVerifyResetAndSignInAgain) {
    LiveServer server(on());
    Client c(server);
    const std::string email = "sigrid+test@example.com", password = "Hammer&5",
                      newPassword = "N3w pass*x";
    const std::string registration = "/register.php?name=" + encode(email) + "*Sigrid*" +
                                     encode(password) + "*Female*41-59*2*Varnholt";
    ASSERT_EQ(c.https(registration).body, "ok");

    const auto signIn =
        c.https("/games/Varnholt/login.php?name=Sigrid*" + encode(password) + "*Varnholt").body;
    const std::string id = signIn.substr(0, signIn.find('*'));
    ASSERT_EQ(signIn, id + "*Sigrid*2");
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(c.https("/games/Varnholt/login.php?name=" + encode(email) + "*" + encode(password) +
                      "*Varnholt")
                  .body,
              signIn);
    EXPECT_EQ(c.https("/games/Varnholt/verify.php?name=" + id).body, "yes");

    // Password only hashed: no trace of it in the database file.
    servertest::Database db(server);
    EXPECT_EQ(db.query("SELECT substr(password_hash, 1, 10) FROM accounts"), "$argon2id$");

    // Reset: the code comes by mail; the answer and the database do not carry it.
    const auto answer = c.https("/games/Varnholt/forgotpass.php?name=" + encode(email));
    ASSERT_EQ(answer.status, 200);
    ASSERT_NE(answer.body, "no");
    const auto [mail, code] = lastMail(server.dataDir() / "outbox");
    ASSERT_EQ(code.size(), 13u) << mail;
    EXPECT_NE(mail.find("To: " + email + "\n"), std::string::npos);
    EXPECT_NE(mail.find("Subject: "), std::string::npos);
    EXPECT_EQ(answer.body.find(code), std::string::npos);
    EXPECT_EQ(db.query("SELECT count(*) FROM reset_codes WHERE code_hash = '" + code + "'"), "0");

    // "*" is a separator once decoded, so the new password cannot carry one: refused whole.
    EXPECT_EQ(c.https("/newpass.php?name=" + encode(newPassword) + "*" + code).status, 400);
    const std::string changed = "N3w pass&x";
    // A lower-case code typed with a dash still counts; the e-mail address is not sent.
    std::string typed = code;
    for (auto& ch : typed) ch = static_cast<char>(std::tolower(ch));
    typed.insert(4, "-");
    EXPECT_EQ(c.https("/newpass.php?name=" + encode(changed) + "*" + typed).body, "changed");
    EXPECT_EQ(c.https("/newpass.php?name=" + encode("Other123") + "*" + code).body, "no")
        << "a code works once";
    EXPECT_EQ(
        c.https("/games/Varnholt/login.php?name=Sigrid*" + encode(password) + "*Varnholt").body,
        "no");
    EXPECT_EQ(
        c.https("/games/Varnholt/login.php?name=Sigrid*" + encode(changed) + "*Varnholt").body,
        signIn);

    // An expired code answers "no" and changes nothing.
    ASSERT_NE(c.https("/games/Varnholt/forgotpass.php?name=" + encode(email)).body, "no");
    const auto expired = lastMail(server.dataDir() / "outbox").second;
    ASSERT_NE(expired, code);
    db.query("UPDATE reset_codes SET expires_at = expires_at - 1801 WHERE used = 0");
    EXPECT_EQ(c.https("/newpass.php?name=Later123*" + expired).body, "no");
    EXPECT_EQ(
        c.https("/games/Varnholt/login.php?name=Sigrid*" + encode(changed) + "*Varnholt").body,
        signIn);

    // Deleted by the operator: the account check says so.
    ASSERT_EQ(servertest::admin(server, "delete-account Sigrid").first, 0);
    EXPECT_EQ(c.https("/games/Varnholt/verify.php?name=" + id).body, "no");
    EXPECT_EQ(
        c.https("/games/Varnholt/login.php?name=Sigrid*" + encode(changed) + "*Varnholt").body,
        "no");

    // Nothing secret in any log, nor any query string.
    ASSERT_EQ(server.stop(), 0) << server.standardError();
    const auto logs = readFile(server.dataDir() / "access.log") + server.standardOutput() +
                      server.standardError();
    EXPECT_NE(logs.find("/games/Varnholt/login.php"), std::string::npos) << "the log is written";
    for (const auto& secret : {password, encode(password), changed, encode(changed), code, typed,
                               expired, email, encode(email)}) {
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(logs.find('?'), std::string::npos);
}

TEST_P(Accounts, RefuseAccountsThatBreakTheRules) {
    LiveServer server(on());
    Client c(server);
    const std::vector<std::string> bad{
        "a@b.com*Abc*secret1*Male*13-27*1*Varnholt",          // name too short
        "a@b.com*Abcdefghijk*secret1*Male*13-27*1*Varnholt",  // name too long
        "a@b.com*Ab%40cd*secret1*Male*13-27*1*Varnholt",      // "@" in the name
        "a@b.com*Alice*secrets*Male*13-27*1*Varnholt",        // no digit
        "a@b.com*Alice*sec1*Male*13-27*1*Varnholt",           // password too short
        "a@b.net*Alice*secret1*Male*13-27*1*Varnholt",        // not the address format
        "a@b.com*Alice*secret1*Male*13-27*9*Varnholt",        // no such music group
        "a@b.com*Alice*secret1*Robot*13-27*1*Varnholt",       // no such gender
        "a@b.com*Alice*secret1*Male*13-27*1*Elsewhere",       // another game
        "a@b.com*Alice*secret1*Male*13-27*1",                 // a field short
        "a@b.com*Alice*secret1*x*Male*13-27*1*Varnholt",      // a "*" in the password
    };
    for (const auto& query : bad) {
        EXPECT_EQ(c.https("/register.php?name=" + query).status, 400) << query;
    }
    servertest::Database db(server);
    EXPECT_EQ(db.query("SELECT count(*) FROM accounts"), "0");
    // The edges of the rules pass.
    EXPECT_EQ(c.https("/register.php?name=a@b.com*Abcd*abcde6*Unspecified*60%2B*0*Varnholt").body,
              "ok");
    EXPECT_EQ(
        c.https("/register.php?name=c@d.com*Abcdefghij*abcdefghijklmno6**13-27*4*Varnholt").body,
        "ok");
}

TEST_P(Accounts, RateLimitEachActionPerClient) {
    LiveServer server(on(testsupport::withArgs({"--auth-rate", "3"})));
    Client c(server);
    // Each attempt on a name of its own, so that only the limit per address counts.
    const std::vector<std::string> actions{
        "/games/Varnholt/login.php?name=Nobody{}*secret1*Varnholt",
        "/games/Varnholt/forgotpass.php?name=nobody{}%40example.com",
        "/newpass.php?name=secret12*ABCDEFGH1JK0{}",
    };
    for (const auto& action : actions) {
        const auto path = [&](int i) {
            return action.substr(0, action.find("{}")) + std::to_string(i) +
                   action.substr(action.find("{}") + 2);
        };
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.https(path(i)).body, "no") << path(i);
        EXPECT_EQ(c.https(path(3)).status, 429) << path(3);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.https("/register.php?name=u" + std::to_string(i) + "@b.com*User" +
                          std::to_string(i) + "*secret1*Male*13-27*1*Varnholt")
                      .body,
                  "ok");
    }
    EXPECT_EQ(c.https("/register.php?name=u9@b.com*User9*secret1*Male*13-27*1*Varnholt").status,
              429);
    servertest::Database db(server);
    EXPECT_EQ(db.query("SELECT count(*) FROM accounts"), "3");
    // The account check is not limited.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.https("/games/Varnholt/verify.php?name=x").body, "no");
}

TEST_P(Accounts, FailedSignInsAreSlowedPerAccountAndPrefixButLetTheOwnerIn) {
    LiveServer server(on(testsupport::withArgs({"--account-failures", "3"})));
    Client c(server);
    ASSERT_EQ(c.https("/register.php?name=t@e.com*Target*secret1*Male*13-27*1*Varnholt").body,
              "ok");
    auto signIn = [&](const std::string& login, const std::string& password,
                      const std::string& from) {
        return c.https("/games/Varnholt/login.php?name=" + login + "*" + password + "*Varnholt",
                       servertest::sentFrom(from));
    };
    // The owner has signed in from its address before.
    ASSERT_NE(signIn("Target", "secret1", "127.0.9.1").body.find("*Target*1"), std::string::npos);
    // Three guesses from one prefix, by name and by address, are free; with one more from
    // elsewhere the account is at its limit.
    EXPECT_EQ(signIn("Target", "guess11", "127.0.2.1").body, "no");
    EXPECT_EQ(signIn("t%40e.com", "guess22", "127.0.2.1").body, "no");
    EXPECT_EQ(signIn("Target", "guess33", "127.0.2.5").body, "no");
    EXPECT_EQ(signIn("Target", "guess44", "127.0.4.1").body, "no");
    // A prefix that failed waits before it is looked at again, its neighbours too, and the
    // right password is refused then like any other: the refusal tells nothing.
    for (const char* from : {"127.0.2.1", "127.0.2.77"}) {
        const auto held = signIn("Target", "secret1", from);
        EXPECT_EQ(held.status, 429) << from;
        EXPECT_NE(held.headers.find("Retry-After: "), std::string::npos) << held.headers;
    }
    // The owner's own address goes past the account's slow-down.
    EXPECT_NE(signIn("Target", "secret1", "127.0.9.1").body.find("*Target*1"), std::string::npos);
    // Not a lock: once the wait it was told is over, the held-back address is looked at.
    const auto held = signIn("Target", "secret1", "127.0.2.1");
    ASSERT_EQ(held.status, 429);
    const auto at = held.headers.find("Retry-After: ");
    ASSERT_NE(at, std::string::npos);
    const int wait = std::stoi(held.headers.substr(at + 13));
    EXPECT_LE(wait, 2);
    std::this_thread::sleep_for(std::chrono::seconds(wait) + std::chrono::milliseconds(200));
    EXPECT_NE(signIn("Target", "secret1", "127.0.2.1").body.find("*Target*1"), std::string::npos);
    // A name with no account is paced the same, so the pace does not tell which names exist.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(signIn("Nobody", "guess11", "127.0.6.1").body, "no");
    EXPECT_EQ(signIn("Nobody", "guess11", "127.0.6.1").status, 429);
}

TEST_P(Accounts, HashingBeyondItsQueueIsRefusedAtOnceAndGoesToTheLightestClients) {
    // One hashing thread and two places; each hash takes a second or more.
    LiveServer server(
        on(testsupport::withArgs({"--hash-threads", "1", "--hash-queue", "2", "--argon-ops", "10",
                                  "--argon-memory", "201326592"})));
    Client c(server);
    const auto signIn = [&](int client) {
        return c.https(
            "/games/Varnholt/login.php?name=Nobody" + std::to_string(client) + "*secret1*Varnholt",
            servertest::sentFrom("127.0.0." + std::to_string(client)));
    };
    const auto expectShed = [](const servertest::Reply& shed) {
        EXPECT_EQ(shed.status, 503) << shed.body;
        EXPECT_NE(shed.headers.find("Retry-After: 1\r\n"), std::string::npos) << shed.headers;
    };
    std::vector<servertest::Reply> replies(3);
    std::array<std::atomic<bool>, 3> answered{};
    std::vector<std::thread> clients;
    // Each client once the lane says it has taken the one before.
    const auto inBackground = [&](int client, const std::string& series, double value) {
        clients.emplace_back([&, client] {
            replies[client - 2] = signIn(client);
            answered[client - 2] = true;
        });
        EXPECT_TRUE(servertest::reaches(server, series, value));
    };
    inBackground(2, "varnholt_hash_queue_running", 1);  // hashing
    inBackground(3, "varnholt_hash_queue_waiting", 1);  // waiting: the lane is full
    // The waiting client asks again: no heavier than itself, it gets no second place. It is
    // refused at once, not queued to be displaced later, while the first hash still runs.
    expectShed(signIn(3));
    EXPECT_TRUE(servertest::reaches(server, R"(varnholt_hash_queue_shed_total{how="refused"})", 1));
    EXPECT_FALSE(answered[0]) << "the refusal waited for the hashing";
    // A newcomer, lighter, takes that client's place, which is refused in turn.
    inBackground(4, R"(varnholt_hash_queue_shed_total{how="displaced"})", 1);
    // Content is served all the while.
    EXPECT_EQ(c.https("/games/Varnholt/shootout_plexa_newbox.php").body, "yes");
    for (auto& t : clients) t.join();
    EXPECT_EQ(replies[0].body, "no");
    expectShed(replies[1]);
    EXPECT_EQ(replies[2].body, "no");
}

}  // namespace
