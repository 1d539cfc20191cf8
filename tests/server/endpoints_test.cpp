// Every path the game asks for, against a live server: what it answers and over which scheme.
#include <gtest/gtest.h>

#include "client.h"
#include "server/passwords.h"

namespace {

using servertest::Client;
using servertest::encode;
using testsupport::LiveServer;

// Fixture for tests that run once for each database back end. on() gives the server options for
// the back end under test, so a new test here must start its server with LiveServer server(on())
// or it would not follow the parameter.
class Endpoints : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(Endpoints);

struct Case {
    bool https;
    std::string target;
    long status;
    std::string body;  ///< exact answer; "*" alone accepts any body
};

// The rows run in order against one server and some depend on earlier ones: display.php shows the
// score that addscore.php stored just before, and the two lastUpload.php rows are looked up in the
// database at the end. Add or move rows with that in mind.
TEST_P(Endpoints, AnswerAsTheGameExpects) {
    LiveServer server(on());
    Client client(server);
    ASSERT_EQ(
        client.https("/register.php?name=kai@example.com*Kaiser*secret1*Male*28-40*3*Varnholt")
            .body,
        "ok");
    // The answer to a sign-in is a list of fields split by '*', with the account id first. The
    // whole answer is kept as well: signing in again, by name or by e-mail address, must give
    // exactly the same text. A refusal, "no", would leave an id of two characters and stop the
    // test here.
    const auto signIn = client.https("/games/Varnholt/login.php?name=Kaiser*secret1*Varnholt").body;
    const auto id = signIn.substr(0, signIn.find('*'));
    ASSERT_EQ(id.size(), 32u) << signIn;

    // The digest covers name, score and key, here "Probe", "2" and the rest. It therefore fits
    // score=2 only: the row that sends score=3 with the same hash gets 403, and display.php still
    // answers "Probe*2".
    const std::string md5 = server::md5Hex("Probe2Varnholtkey");
    const std::vector<Case> cases{
        // Character data and pages.
        {true, "/games/Varnholt/models/slots.php", 200, "1*2*3*2*1*3*2*1*2"},
        {true, "/games/Varnholt/models/beard.php", 200, "1*2*3*1*2*3*1*2*3"},
        {true, "/games/Varnholt/models/hair.php", 200, "2*3*4*1*2*3*4*2*3"},
        {true, "/game/Varnholt/models/names.php", 200,
         "Aldo*Brynn*Cato*Dagny*Eskil*Freya*Gunnar*Hedda*Ivar"},
        {true, "/games/Varnholt/shootout_plexa_newbox.php", 200, "yes"},
        {true, "/games/Varnholt/info.php?", 200, "*"},
        // Accounts.
        {true, "/games/Varnholt/login.php?name=Kaiser*secret1*Varnholt", 200, signIn},
        {true, "/games/Varnholt/login.php?name=kai%40example.com*secret1*Varnholt", 200, signIn},
        {true, "/games/Varnholt/login.php?name=Kaiser*secret2*Varnholt", 200, "no"},
        {true, "/games/Varnholt/login.php?name=kaiser*secret1*Varnholt", 200, "no"},
        {true, "/games/Varnholt/login.php?name=Nobody*secret1*Varnholt", 200, "no"},
        {true, "/games/Varnholt/login.php?name=Kaiser**Varnholt", 200, "no"},
        {true, "/games/Varnholt/login.php?name=%27%20OR%20%271%27%3D%271*x*Varnholt", 200, "no"},
        {true, "/register.php?name=other@example.com*Kaiser*secret1*Male*28-40*3*Varnholt", 200,
         "um"},
        {true, "/register.php?name=kai@example.com*Kaiser2*secret1*Male*28-40*3*Varnholt", 200,
         "em"},
        {true, "/games/Varnholt/verify.php?name=" + id, 200, "yes"},
        {true, "/games/Varnholt/verify.php?name=0123456789abcdef0123456789abcdef", 200, "no"},
        {true, "/games/Varnholt/verify.php?name=", 200, "no"},
        {true, "/games/Varnholt/forgotpass.php?name=nobody%40example.com", 200, "no"},
        {true, "/newpass.php?name=newpass1*ABCDEFGH1JK00", 200, "no"},
        {true, "/newpass.php?name=newpass1*nonsense", 200, "no"},
        // Longer than anything an account or a code can be: no match, as the game expects.
        {true, "/games/Varnholt/login.php?name=Kaiser*secret1secret1s*Varnholt", 200, "no"},
        {true, "/games/Varnholt/login.php?name=" + std::string(255, 'k') + "*secret1*Varnholt", 200,
         "no"},
        {true, "/games/Varnholt/forgotpass.php?name=" + std::string(247, 'k') + "%40e.com", 200,
         "no"},
        {true, "/newpass.php?name=newpass1*" + std::string(65, 'A'), 200, "no"},
        // Leaderboard (seeded), upload log and the old test endpoints.
        {false, "/game/leaderboard/scores.php", 200, "1500*3000*4500*6000*7500"},
        {false, "/game/leaderboard/names.php", 200,
         "Rook*Aldo*Mira*Brynn*Tess*Cato*Jorund*Dagny*Varn*Eskil"},
        {false, "/game/leaderboard/history.php", 200, ""},
        {false, "/game/leaderboard/game_output.php", 200,
         "Rook*Aldo*1500*Mira*Brynn*3000*Tess*Cato*4500*Jorund*Dagny*6000*Varn*Eskil*7500"},
        {false, "/games/Varnholt/lastUpload.php?name=1234*" + id + "*Kai", 200, "ok"},
        {false, "/games/Varnholt/lastUpload.php?name=1234**Kai", 200, "ok"},
        {false, "/plexa_test/addscore.php?name=Probe&score=2&hash=" + md5, 200, "ok"},
        {false, "/plexa_test/addscore.php?name=Probe&score=3&hash=" + md5, 403, "*"},
        {false, "/plexa_test/display.php", 200, "Probe*2"},
        // Unknown paths, and paths asked of the wrong listener.
        {true, "/games/Varnholt/nothing.php", 404, "*"},
        {false, "/nothing", 404, "*"},
        {false, "/games/Varnholt/login.php?name=Kaiser*secret1*Varnholt", 404, "*"},
        // The leaderboard answers over TLS too, for the game in a page served over TLS.
        {true, "/game/leaderboard/scores.php", 200, "1500*3000*4500*6000*7500"},
        {false, "/content/enemies/t1.png", 404, "*"},
        {true, "/content/enemies/t9.png", 404, "*"},
        {true, "/content/../varnholt.db", 404, "*"},
    };
    // The checks in this loop are EXPECT, not ASSERT, so one wrong answer does not hide the rows
    // after it, and each failure prints its target.
    for (const auto& c : cases) {
        const auto reply = c.https ? client.https(c.target) : client.http(c.target);
        EXPECT_EQ(reply.status, c.status) << c.target << " " << reply.error;
        if (c.body != "*") {
            EXPECT_EQ(reply.body, c.body) << c.target;
        }
        // For a row with "*" and status 200 this is the only look at the body. substr copes with
        // answers shorter than six characters, such as "ok" or an empty one.
        if (c.status == 200) {
            EXPECT_NE(reply.body.substr(0, 6), "error:") << c.target;
        }
    }
    // The table's row for this path has "*", which an empty body would pass as well.
    EXPECT_FALSE(client.https("/games/Varnholt/info.php?").body.empty());
    // Upload reports are kept with their time.
    servertest::Database db(server);
    // The time differs from run to run, so CASE reduces it to 1 when it is set and to NULL
    // otherwise. The two rows come from the two lastUpload.php cases: the second sent nothing
    // between its asterisks, which leaves account_id empty but still stores the report.
    EXPECT_EQ(db.query("SELECT score, account_id, character, CASE WHEN time > 0 THEN 1 END "
                       "FROM upload_reports ORDER BY id"),
              "1234|" + id + "|Kai|1\n1234||Kai|1");
}

// A raw connection shows the bytes as sent, so a body that wrongly follows the headers cannot go
// unnoticed.
TEST_P(Endpoints, AnswerHeadWithTheLengthOfGet) {
    LiveServer server(on());
    servertest::RawConnection raw(server.httpPort());
    raw.send("HEAD /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const auto answer = raw.receive();
    EXPECT_EQ(servertest::statusOf(answer), 200);
    // 24 is the length of "1500*3000*4500*6000*7500": five scores of four digits and four
    // asterisks.
    EXPECT_NE(answer.find("Content-Length: 24\r\n"), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "");
}

// These paths store data on a plain GET, so answering HEAD by running the same handler would write
// to the database. The test asks for a refusal and then looks for traces in the tables and on the
// board.
TEST_P(Endpoints, HeadOnAPathThatStoresIsRefusedAndStoresNothing) {
    LiveServer server(on());
    const std::vector<std::pair<int, std::string>> writes{
        {server.httpPort(), "/game/leaderboard/slot1.php?name=Head*Kai*99999"},
        {server.httpPort(), "/game/leaderboard/game_input5.php?name=Head*Kai*99999"},
        {server.httpPort(), "/games/Varnholt/lastUpload.php?name=5*x*Kai"},
    };
    for (const auto& [port, target] : writes) {
        servertest::RawConnection raw(port);
        raw.send("HEAD " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const auto answer = raw.receive();
        EXPECT_EQ(servertest::statusOf(answer), 405) << target;
        // The line breaks on both sides pin the whole header line: "Allow: GET, HEAD" would not
        // match.
        EXPECT_NE(answer.find("\r\nAllow: GET\r\n"), std::string::npos) << answer;
    }
    servertest::Database db(server);
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(db.query("SELECT (SELECT count(*) FROM slot_writes) + "
                       "(SELECT count(*) FROM upload_reports)"),
              "0");
    // Had slot1.php or game_input5.php taken effect, 99999 would stand in place of one of the
    // seeded scores.
    EXPECT_EQ(Client(server).http("/game/leaderboard/scores.php").body, "1500*3000*4500*6000*7500");
}

}  // namespace
