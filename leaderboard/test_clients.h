#pragma once
/// Small clients left from the testing of the leaderboard servers. The game's
/// own flow never reaches them: they live on a scene of their own that nothing
/// routes to. `test` writes a fixed entry into the best place on key D and reads
/// the places back on key F; `Test1` posts its object's name with a score of 2
/// to the local test server when it starts, signed with `MD5Test`'s digest.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/sys/settings.h"

namespace game {

namespace settings {
/// The key that signs a test score; its default is the one varnholt-server checks
/// unless it is given another.
inline constexpr engine::Setting sharedKey{
    .name = "shared-key",
    .variable = "VARNHOLT_SHARED_KEY",
    .fallback = "Varnholtkey",
    .description =
        "Key that signs the leaderboard test client's scores (the server's --shared-key)"};
}  // namespace settings

class MD5Test {
public:
    /// The MD5 digest of the text's UTF-8 bytes, as 32 lower-case hex digits.
    static std::string Md5Sum(std::string_view strToEncrypt);
};

class test : public engine::Behaviour {
    VARNHOLT_COMPONENT(test, engine::Behaviour)
    std::string data;              ///< the last place-data answer
    std::vector<std::string> num;  ///< its pieces, appended answer after answer

    static void describe(engine::Describer<test>& d) {
        d.field("data", &test::data).field("num", &test::num);
    }

    /// D writes the test entry, F reads the places; both in one frame start both.
    void update() override;
    /// Writes the test entry into the best place. The arguments are not used.
    engine::Routine PostScores(std::string name, int score, std::string character);
    engine::Routine GetSlotData();
};

class Test1 : public engine::Behaviour {
    VARNHOLT_COMPONENT(Test1, engine::Behaviour)
    /// Takes the key and the addresses from the settings.
    Test1();
    std::string secretKey;
    std::string addScoreURL;   ///< ends where the query begins
    std::string highscoreURL;  ///< nothing reads it

    static void describe(engine::Describer<Test1>& d) {
        d.field("addScoreURL", &Test1::addScoreURL).field("highscoreURL", &Test1::highscoreURL);
    }

    /// Posts the object's name with the score 2.
    void start() override;
    engine::Routine PostScores(std::string name, int score);
};

}  // namespace game
