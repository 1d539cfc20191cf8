#pragma once
// Slot writes as the game makes them, alone and many at once against one or more servers
// that share a leaderboard.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client.h"
#include "server/query.h"

namespace servertest {

/// The answer of `path` once it equals `expected`, or the last one after `limit`: the board
/// that a server holds in memory may lag the writes of another process for a while.
inline std::string settledAnswer(const Client& c, const std::string& path,
                                 const std::string& expected,
                                 std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto body = c.http(path).body;
        if (body == expected || std::chrono::steady_clock::now() > until) return body;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

inline std::string writeSlot(const Client& c, int slot, const std::string& player,
                             const std::string& character, const std::string& score) {
    return c
        .http("/game/leaderboard/slot" + std::to_string(slot) + ".php?name=" + encode(player) +
              "*" + encode(character) + "*" + score)
        .body;
}

/// 200 slot writes from 20 clients at once, client t writing to servers[t % n]. Afterwards
/// every write is acknowledged and in the history, each slot holds the last write of its
/// history, and the writes of one client to one slot stand in the order it made them.
inline void writeSlotsConcurrently(const std::vector<const testsupport::LiveServer*>& servers) {
    constexpr int clients = 20, writesEach = 10;
    std::atomic<int> acknowledged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            Client c(*servers[static_cast<std::size_t>(t) % servers.size()]);
            for (int i = 0; i < writesEach; ++i) {
                const int slot = (t + i) % 5;
                if (writeSlot(c, slot, fmt::format("client{}", t), fmt::format("w{}", i),
                              std::to_string(t * 100 + i)) == "ok") {
                    ++acknowledged;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(acknowledged, clients * writesEach);

    Client c(*servers.front());
    const auto history = server::splitFields(c.http("/game/leaderboard/history.php").body);
    ASSERT_EQ(history.size(), 5u * clients * writesEach);
    std::set<std::string> scores;
    std::array<std::string, 5> lastPerSlot;
    std::map<std::pair<std::string, std::string>, int> lastOfClientInSlot;
    for (std::size_t i = 0; i < history.size(); i += 5) {
        const auto& slot = history[i + 1];
        const auto& player = history[i + 2];
        const int write = std::stoi(history[i + 3].substr(1));
        scores.insert(history[i + 4]);
        lastPerSlot[std::stoul(slot)] = history[i + 4];
        auto [it, first] = lastOfClientInSlot.try_emplace({player, slot}, write);
        if (!first) {
            EXPECT_GT(write, it->second) << player << " in slot " << slot;
            it->second = write;
        }
    }
    EXPECT_EQ(scores.size(), static_cast<std::size_t>(clients * writesEach));
    // Each server shows the last writes, the other servers' too once its board is read again.
    std::vector<std::string> last(lastPerSlot.begin(), lastPerSlot.end());
    for (const auto* server : servers) {
        EXPECT_EQ(settledAnswer(Client(*server), "/game/leaderboard/scores.php",
                                server::joinFields(last)),
                  server::joinFields(last));
    }
}

}  // namespace servertest
