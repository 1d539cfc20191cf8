// The music player on the persistent object: which tracks a preference plays,
// the order it draws them in, and the special soundtrack.
#include "ui/music_handler.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "art/special_soundtrack.h"
#include "menu_fixture.h"

namespace ui_test {
namespace {

/// Tracks short enough that a long run of them takes little time: each plays
/// for three frames.
constexpr double kTrackSeconds = 0.1;

struct Music : Menu {
    Music() {
        world.registerScene("LoadingAssets", [](engine::World&) {});
        start();
        frames(1);  // the record has read the save file
        for (int k = 1; k <= 20; ++k)
            track(k) = engine::AudioClip::tone(fmt::format("mu{}", k), kTrackSeconds);
    }
    game::ServerCommand::ClipRef& track(int number) {
        static constexpr game::ServerCommand::ClipRef game::ServerCommand::*kTracks[] = {
            &game::ServerCommand::mu1,  &game::ServerCommand::mu2,  &game::ServerCommand::mu3,
            &game::ServerCommand::mu4,  &game::ServerCommand::mu5,  &game::ServerCommand::mu6,
            &game::ServerCommand::mu7,  &game::ServerCommand::mu8,  &game::ServerCommand::mu9,
            &game::ServerCommand::mu10, &game::ServerCommand::mu11, &game::ServerCommand::mu12,
            &game::ServerCommand::mu13, &game::ServerCommand::mu14, &game::ServerCommand::mu15,
            &game::ServerCommand::mu16, &game::ServerCommand::mu17, &game::ServerCommand::mu18,
            &game::ServerCommand::mu19, &game::ServerCommand::mu20};
        return store().*kTracks[number - 1];
    }
    engine::AudioSource& voice() { return persistent().require<engine::AudioSource>(); }

    /// The names of the tracks started over `frames` frames, in order.
    std::vector<std::string> listen(int frameCount) {
        std::vector<std::string> started;
        std::uint64_t last = 0;
        for (int i = 0; i < frameCount; ++i) {
            frames(1);
            const auto& voices = voice().voices();
            EXPECT_LE(voices.size(), 1u) << "tracks never overlap";
            if (voices.empty() || voices.back().id == last) continue;
            last = voices.back().id;
            started.push_back(voices.back().clip->name());
        }
        return started;
    }
    void prefer(const std::string& musicType) {
        // Without a preference list in the scene, the record keeps what it is given.
        controller->musicPreference.reset();
        record().musicType = musicType;
    }
};

std::set<std::string> tracks(int first, int count) {
    std::set<std::string> names;
    for (int k = first; k < first + count; ++k) names.insert(fmt::format("mu{}", k));
    return names;
}

TEST_F(Music, EachPreferencePlaysItsGroup) {
    struct Case {
        const char* musicType;
        bool offline;
        std::set<std::string> plays;
    };
    const Case cases[] = {
        {"0", false, tracks(1, 20)}, {"1", false, tracks(1, 5)},
        {"2", false, tracks(6, 5)},  {"3", false, tracks(11, 5)},
        {"4", false, tracks(16, 5)}, {" ", false, tracks(1, 5)},
        {"", false, tracks(1, 5)},   {"7", false, {}},
        {"3", true, tracks(1, 5)},   {"7", true, tracks(1, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.musicType + "\"" + (c.offline ? " offline" : ""));
        prefer(c.musicType);
        store().offlineMode = c.offline;
        voice().stop();
        auto started = listen(2000);
        EXPECT_EQ(std::set<std::string>(started.begin(), started.end()), c.plays);
    }
}

TEST_F(Music, NoTrackFollowsItselfAndTheNextIsAnyOtherOfTheGroupAlike) {
    prefer("2");
    auto started = listen(60000);
    ASSERT_GT(started.size(), 10000u);
    std::map<std::string, std::map<std::string, int>> follows;
    for (std::size_t i = 1; i < started.size(); ++i) {
        ASSERT_NE(started[i], started[i - 1]) << "at track " << i;
        ++follows[started[i - 1]][started[i]];
    }
    // Chi-square against "each of the other four alike", three degrees of freedom
    // for each track: 16.27 is the 0.1 % bound.
    ASSERT_EQ(follows.size(), 5u);
    for (const auto& [before, next] : follows) {
        SCOPED_TRACE(before);
        ASSERT_EQ(next.size(), 4u);
        double total = 0;
        for (const auto& [name, count] : next) total += count;
        double chi2 = 0;
        for (const auto& [name, count] : next) {
            double expected = total / 4;
            chi2 += (count - expected) * (count - expected) / expected;
        }
        EXPECT_LT(chi2, 16.27);
    }
}

TEST_F(Music, WhileTheContentDownloadsNothingStartsButTheVolumeFollows) {
    world.switchSceneNow("LoadingAssets");
    record().Music = 0.3f;
    EXPECT_TRUE(listen(300).empty());
    EXPECT_FLOAT_EQ(voice().volume, 0.3f);
    world.switchSceneNow("Probe");
    EXPECT_FALSE(listen(10).empty());
}

TEST_F(Music, AnEmptySlotIsSilenceAndTheNextFrameDrawsAgain) {
    prefer("1");
    track(2) = nullptr;
    track(4) = nullptr;
    auto started = listen(3000);
    EXPECT_EQ(std::set<std::string>(started.begin(), started.end()),
              (std::set<std::string>{"mu1", "mu3", "mu5"}));
    for (int k = 1; k <= 20; ++k) track(k) = nullptr;
    voice().stop();
    EXPECT_TRUE(listen(100).empty()) << "with nothing downloaded the game stays silent";
}

TEST_F(Music, TheDrawsLeaveTheGamesNumbersAlone) {
    // Tracks that play, and no tracks (a draw every frame): the game draws the
    // same numbers either way, so a replay without the downloads plays alike.
    prefer("0");
    const engine::Random::State before = world.random().state();
    EXPECT_GT(listen(300).size(), 10u);
    for (int k = 1; k <= 20; ++k) track(k) = nullptr;
    voice().stop();
    EXPECT_TRUE(listen(30).empty());
    EXPECT_EQ(world.random().state(), before);
}

TEST_F(Music, TheSpecialSoundtrackReplacesEveryTrackAndReachesAllFivePieces) {
    prefer("0");
    player().ultimate = true;
    frames(1);
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(player().slot(k), game::specialSoundtrack()[std::size_t((k - 1) % 5)]) << k;

    // Short stand-ins for the pieces, so that many of them play in the test.
    int n = 0;
    for (auto* piece : {&player().sm1, &player().sm2, &player().sm3, &player().sm4, &player().sm5})
        *piece = engine::AudioClip::tone(fmt::format("piece {}", ++n), kTrackSeconds);
    voice().stop();
    auto started = listen(3000);
    EXPECT_EQ(std::set<std::string>(started.begin(), started.end()),
              (std::set<std::string>{"piece 1", "piece 2", "piece 3", "piece 4", "piece 5"}));
}

TEST(SpecialSoundtrack, FivePiecesOfTheirOwn) {
    const auto& pieces = game::specialSoundtrack();
    std::set<std::vector<std::int16_t>> distinct;
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece->name());
        EXPECT_DOUBLE_EQ(piece->length(), game::kSpecialPieceSeconds);
        piece->prepare();
        ASSERT_TRUE(piece->ready());
        const auto& samples = piece->samples();
        EXPECT_EQ(samples.size(), std::size_t(piece->length() * piece->sampleRate()));
        // Loud enough to hear, not clipped, and quiet at both ends (no clicks).
        std::int16_t peak = 0;
        for (auto s : samples) peak = std::max<std::int16_t>(peak, std::int16_t(std::abs(s)));
        EXPECT_GT(peak, 20000);
        EXPECT_LT(std::abs(samples.front()), 100);
        EXPECT_LT(std::abs(samples.back()), 100);
        distinct.insert(samples);
    }
    EXPECT_EQ(distinct.size(), 5u);
}

}  // namespace
}  // namespace ui_test
