#pragma once
// A world of its own with the persistent object's content store and leaderboard
// component, the game's HTTP client, and one real varnholt-server on loopback
// per test program, whose board the tests set and read over HTTP.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "content/server_command.h"
#include "leaderboard/score_uploading.h"
#include "platform/net/http.h"
#include "state/server_index.h"
#include "support/live_server.h"

namespace board_test {

struct Place {
    std::string player;
    std::string character;
    int score;
    bool operator==(const Place&) const = default;
};
using Board = std::vector<Place>;  // place 0 (fifth-best) first

inline std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "{" << p.player << ", " << p.character << ", " << p.score << "}";
}

class LiveBoard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { live = new testsupport::LiveServer(); }
    static void TearDownTestSuite() {
        delete live;
        live = nullptr;
    }

    LiveBoard() {
        world.log().setEcho(false);
        pointAt(live->httpUrl());
        EXPECT_EQ(world.settings().set(game::settings::caFile, live->certificate().string()), "");
        http = &world.installHttp(game::httpOptions(world.settings()));
        engine::GameObject& persistent = world.createObject("SceneHandler");
        world.dontDestroyOnLoad(persistent);
        store = &persistent.addComponent<game::ServerCommand>();
        board = &persistent.addComponent<game::ScoreUploading>();
        store->globalScore = game::splitServerText(
            get(game::serverUrl(game::ServerRole::content, "/games/Varnholt/shootout_score")));
    }

    /// Sends the plain-HTTP roles (the leaderboard's among them) to `base`.
    void pointAt(const std::string& base) {
        EXPECT_EQ(world.settings().set(game::settings::httpsBase, live->httpsUrl()), "");
        EXPECT_EQ(world.settings().set(game::settings::httpBase, base), "");
    }

    /// Frames of 1/30 s until no request has been in flight for ten frames in a row.
    void settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int quiet = 0; quiet < 10;) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "requests still in flight";
            world.runFrame(1.0 / 30.0);
            ::usleep(200);
            quiet = http->inFlight() ? 0 : quiet + 1;
        }
    }

    /// The body of a GET through the game's client (a failed one fails the test).
    std::string get(const std::string& url) {
        auto request = http->get(url);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!request->done() && std::chrono::steady_clock::now() < until) {
            world.runFrame(1.0 / 30.0);
            ::usleep(200);
        }
        EXPECT_TRUE(request->done() && !request->failed()) << url << ": " << request->error();
        return request->text();
    }

    /// Writes the server's five places directly, as any client could.
    void serve(const Board& places) {
        for (std::size_t k = 0; k < places.size(); ++k)
            ASSERT_EQ(
                get(store->globalScore[k] + "name=" + engine::percentEncode(places[k].player) +
                    "*" + engine::percentEncode(places[k].character) + "*" +
                    std::to_string(places[k].score)),
                "ok");
    }

    /// The server's board, read through its score and name lists.
    Board served() {
        std::vector<int> scores =
            game::serverNumbers(game::splitServerText(get(store->globalScore[5])));
        std::vector<std::string> names = game::splitServerText(get(store->globalScore[6]));
        EXPECT_EQ(scores.size(), 5u);
        EXPECT_EQ(names.size(), 10u);
        return zip(scores, names);
    }

    /// The device's copy of the board.
    Board held() const { return zip(board->num, board->oName); }

    static Board zip(const std::vector<int>& scores, const std::vector<std::string>& names) {
        Board out;
        for (std::size_t k = 0; k < scores.size() && 2 * k + 1 < names.size(); ++k)
            out.push_back({names[2 * k], names[2 * k + 1], scores[k]});
        return out;
    }

    /// Downloads the board through the gate, as the game over does.
    void download() {
        store->Download();
        settle();
        ASSERT_EQ(board->num.size(), 5u);
        ASSERT_EQ(board->oName.size(), 10u);
    }

    /// Hands an entry to the leaderboard as the game over of `game` does.
    void upload(const Place& entry, std::uint64_t game = 1) {
        board->playerName = entry.player;
        board->characterName = entry.character;
        board->score = entry.score;
        board->handedOverBy = game;
        store->Upload();
    }

    /// The leaderboard's own log lines from line `from` on.
    std::vector<std::string> boardLines(std::size_t from = 0) {
        std::vector<std::string> out;
        const auto& lines = world.log().lines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.starts_with("Greater than") || line == "Finish." || line == "????????????" ||
                line.starts_with("No leaderboard") || line.starts_with("The leaderboard") ||
                line.starts_with("PostScores"))
                out.push_back(line);
        }
        return out;
    }

    static inline testsupport::LiveServer* live = nullptr;
    engine::World world;
    engine::Http* http = nullptr;
    game::ServerCommand* store = nullptr;
    game::ScoreUploading* board = nullptr;
};

/// Places 100 to 500 held by P0/C0 to P4/C4.
inline Board hundreds() {
    Board b;
    for (int k = 0; k < 5; ++k)
        b.push_back({fmt::format("P{}", k), fmt::format("C{}", k), 100 * (k + 1)});
    return b;
}

}  // namespace board_test
