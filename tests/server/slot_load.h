#pragma once
// Slot writes as the game makes them, alone and many at once against one or more servers
// that share a leaderboard.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client.h"
#include "server/query.h"

namespace servertest {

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
    for (const auto* server : servers) {
        const auto now =
            server::splitFields(Client(*server).http("/game/leaderboard/scores.php").body);
        ASSERT_EQ(now.size(), 5u);
        for (std::size_t slot = 0; slot < 5; ++slot) EXPECT_EQ(now[slot], lastPerSlot[slot]);
    }
}

}  // namespace servertest
