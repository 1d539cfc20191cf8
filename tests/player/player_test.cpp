// The player controller, hazards and projectiles, on the real level.
#include <limits>

#include "leaderboard/score_uploading.h"
#include "platform/audio/audio.h"
#include "platform/net/http.h"
#include "platform/ui/ui.h"
#include "state/server_index.h"
#include "support/city_fixture.h"
#include "support/http_server.h"

namespace city_test {
namespace {

using namespace game;
using testing_support::City;

// Adds the probes and lookups that the player tests share. GoogleTest constructs a new fixture for
// each test, so values written in one do not reach the next. Cases looped inside a single test
// share one level, though, and must reset whatever an earlier case left behind, such as frozen
// time or a heart marker.
struct Player : City {
    Player() {
        build();
        settle();
    }
    bool shown(const char* name) { return named(name).activeSelf(); }
    // Walks the whole world and keeps the first match, skipping templates so that a prefab with
    // the same name is not returned. It throws when nothing matches, so callers can use the
    // reference without a check.
    engine::GameObject& object(const char* name) {
        // Also finds inactive objects (the panels, hidden hearts).
        engine::GameObject* found = nullptr;
        world.forEachObject([&](const engine::GameObject& o) {
            if (!found && o.name() == name && !o.isTemplate())
                found = const_cast<engine::GameObject*>(&o);
        });
        if (!found) throw std::runtime_error(std::string("no object ") + name);
        return *found;
    }
    // Goes through object() because hidden hearts are inactive. Each activeSelf() adds 0 or 1, and
    // a missing heart throws instead of counting as hidden.
    int heartsShown() {
        int n = 0;
        for (int k = 1; k <= 6; ++k)
            n += object(("Heart " + std::to_string(k)).c_str()).activeSelf();
        return n;
    }
    // The count covers the log since the level began, not just the latest step. To detect a new
    // line, take the count first and compare it afterwards.
    std::size_t logLinesWith(const std::string& text) {
        const auto& lines = world.log().lines();
        return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    bool playing(const char* clip) {
        // A voice may hold no clip, so the pointer is tested before its name is read.
        for (auto& v : named("Player").require<engine::AudioSource>().voices())
            if (v.clip && v.clip->name() == clip) return true;
        return false;
    }
    /// A collider with `tag` dropped into the player's feet for one contact.
    void touchWith(const char* tag) {
        engine::GameObject& o = world.createObject(std::string(tag) + " probe");
        o.tag = tag;
        o.transform().setPosition(named("Player").transform().position());
        auto& c = o.addComponent<engine::BoxCollider>();
        // As a trigger the probe reports the overlap without pushing the player away.
        c.isTrigger = true;
        c.size = {0.3f, 0.3f, 0.3f};
        frames();
        world.destroy(o);
        // Destruction is deferred, so a further frame lets the probe leave the world before the
        // caller goes on.
        frames();
    }
};

TEST_F(Player, ScoreGrowsWithGameTimeAndLiftsTheBestScoreAtOnce) {
    PlayerMovement& p = player();
    // Settling the level has already earned some points. Starting from zero makes 300 frames at 30
    // a second worth exactly 10 s x 22 = 220.
    p.score = 0.0f;
    frames(300);
    EXPECT_EQ(p.scoreInt, 220) << "22 points a second for 10 s";
    EXPECT_EQ(named("Score").require<engine::Text>().text, "Score: 220");
    EXPECT_EQ(record().highScore, 220) << "the best score (100) follows the running score";
    world.setTimeScale(0.0f);
    frames(30);
    EXPECT_EQ(p.scoreInt, 220);
    EXPECT_EQ(named("HP").require<engine::Text>().text, "Health: 6");
}

TEST_F(Player, AScoreBeyondWhatAnIntHoldsStandsAtItsEnd) {
    // A float past the range of int has no int: the conversion would be undefined.
    const float inf = std::numeric_limits<float>::infinity();
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    struct Case {
        float score;
        int shown;
    };
    // With time frozen a frame still converts the score but adds nothing to it. Running time would
    // add 22/30, about 0.73, and turn 1234.9 into 1235.6, shown as 1235.
    world.setTimeScale(0.0f);
    // -0.5 becoming -1 shows rounding down, where a plain cast would give 0. 3e9 lies above the
    // largest int, 2147483647, so it is held there, and NaN, which has no order to clamp by,
    // becomes 0.
    for (const Case& c : {Case{1234.9f, 1234}, Case{-0.5f, -1}, Case{3e9f, most}, Case{inf, most},
                          Case{-3e9f, least}, Case{-inf, least},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(c.score);
        player().score = c.score;
        frames(1);
        EXPECT_EQ(player().scoreInt, c.shown);
    }
}

// The first two values are written to the player, and the rest are expected one frame later.
struct HealthCase {
    int hp, maxHP;
    int hpAfter, maxAfter, hearts;
    const char* marker;  ///< the capacity marker that shows, if any
};

TEST_F(Player, HealthIsCappedByCapacityAndShownAsHearts) {
    const HealthCase cases[] = {
        {8, 6, 6, 6, 6, "Heart Capacity 6"},  // over capacity: cut back
        {2, 7, 6, 6, 6, "Heart Capacity 6"},  // a seventh heart refills instead
        {2, 4, 2, 4, 2, "Heart Capacity 4"},
        {5, 5, 5, 5, 5, "Heart Capacity 5"},
        {0, 3, 0, 3, 0, nullptr},
    };
    for (const HealthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.hp) + "/" + std::to_string(c.maxHP));
        // The first two cases expect the same marker. Without this reset the second would pass on
        // the marker left showing by the first.
        for (const char* m : {"Heart Capacity 4", "Heart Capacity 5", "Heart Capacity 6"})
            object(m).setActive(false);
        player().HP = c.hp;
        player().maxHP = c.maxHP;
        frames();
        EXPECT_EQ(player().HP, c.hpAfter);
        EXPECT_EQ(player().maxHP, c.maxAfter);
        EXPECT_EQ(heartsShown(), c.hearts);
        if (c.marker) {
            EXPECT_TRUE(object(c.marker).activeSelf());
        }
    }
    // Health below zero (a laser's work) leaves the hearts as they were.
    player().HP = 2;
    frames();
    // Two hearts are on display from the frame before. Drawing -3 as if it were zero would hide
    // both, as the 0/3 case does, so a count of two shows that the display was left untouched.
    player().HP = -3;
    frames();
    EXPECT_EQ(heartsShown(), 2);
}

TEST_F(Player, HitsHurtUntilTheLastOneEndsTheGame) {
    auto& board =
        named("SceneHandler").require<ScoreUploading>();  // the persistent object carries it
    PlayerMovement& p = player();
    // Two points give one hit that only hurts, 2 to 1, and one that ends the game, 1 to 0.
    p.HP = 2;
    p.score = 250.0f;
    frames();
    p.GameOver();
    EXPECT_EQ(p.HP, 1);
    EXPECT_TRUE(playing("Hurt"));
    EXPECT_FALSE(playing("Death"));
    EXPECT_EQ(world.timeScale(), 1.0f);

    // Putting the record below the score of 250 means that GameOver itself has to raise it. Left
    // alone, the frame above would already have done so.
    record().highScore = 240;  // the live copy has not happened yet this frame
    p.GameOver();
    EXPECT_EQ(p.HP, 0);
    EXPECT_TRUE(playing("Death"));
    EXPECT_EQ(world.timeScale(), 0.0f);
    EXPECT_TRUE(object("Game Over Panel").activeSelf());
    EXPECT_FALSE(named("Pause Button").require<engine::Button>().interactable);
    // The new best was saved, and read back.
    EXPECT_EQ(record().highScore, 250);
    // Reading the file back checks what reached the disk, which the record in memory alone would
    // not show.
    auto saved = readSaveStream(*world.files().read(kSaveFileName, kMaxSaveFileBytes));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->highestScore, 250);
    // The leaderboard has the final score and names.
    EXPECT_EQ(board.score, 250);
    EXPECT_EQ(board.playerName, "Ann");
    EXPECT_EQ(board.characterName, "Aldo") << "the first character, as the record has none other";

    // In running time these 30 frames would add 22 points.
    frames(30);
    EXPECT_EQ(p.scoreInt, 250) << "time is frozen";
}

TEST_F(Player, GameOverSavesTheBestThatTheRunningCopyAlreadyRaised) {
    PlayerMovement& p = player();
    p.score = 472.5f;
    // Three frames add 3 x 22/30 = 2.2, so 472.5 becomes about 474.7 and shows as 474. The record
    // now equals the score before the game ends, so a save made only when the score beats the
    // record would be skipped.
    frames(3);
    ASSERT_EQ(record().highScore, p.scoreInt) << "the live best follows the running score";
    p.HP = 1;
    p.GameOver();
    frames(30);
    const std::string shown = object("Game Over Score").require<engine::Text>().text;
    auto saved = readSaveStream(*world.files().read(kSaveFileName, kMaxSaveFileBytes));
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::to_string(saved->highestScore), shown) << "the best saved is the score shown";
    EXPECT_EQ(record().highScore, saved->highestScore);
    // The panel's buttons let time run again in the frame that leaves the level:
    // the score of a game that is over stays as shown, for both players.
    object("Player 2").setActive(true);
    world.setTimeScale(1.0f);
    // Two running frames are worth about 1.5 points, enough to lift 474.7 past 476 if the finished
    // game still counted.
    frames(2);
    EXPECT_EQ(object("Game Over Score").require<engine::Text>().text, shown);
    EXPECT_EQ(record().highScore, saved->highestScore);
}

TEST_F(Player, TheDeathOfPlayerOneReportsTheLastUpload) {
    struct Case {
        const char* id;
        const char* character;
        const char* query;
    };
    // The upload log is a file server that keeps the requests it was sent.
    http_fixture::TempDir served;
    // Declared after its folder, the server is destroyed before it, because locals go in reverse
    // order.
    http_fixture::FileServer uploadLog{served.path()};
    world.installHttp();
    // An empty string means the setting was accepted. The address must be in place before the
    // first death, or the report would not go to this server.
    ASSERT_EQ(world.settings().set(game::settings::uploadLogHost, uploadLog.base()), "");
    auto requestsSent = [&] {
        auto request = engine::httpGet(uploadLog.base() + "/requests");
        // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot stand in a
        // lambda that returns the text.
        EXPECT_TRUE(http_fixture::runUntil(world, [&] { return request->done(); }));
        return request->text();
    };
    auto& board =
        named("SceneHandler").require<ScoreUploading>();  // the persistent object carries it
    // An empty ID leaves its field empty, so two separators meet. In the last case the asterisk in
    // the name is sent as %2A, which keeps it apart from the asterisks that divide the fields.
    for (Case c : {Case{"A1", "Kai", "name=1234*A1*Kai"}, Case{"", "Kai", "name=1234**Kai"},
                   Case{"a b&c", "Jo*", "name=1234*a%20b%26c*Jo%2A"}}) {
        SCOPED_TRACE(c.query);
        record().ID = c.id;
        named("Character Name 1").require<engine::Text>().text = c.character;
        // The previous case ended with time frozen.
        world.setTimeScale(1.0f);
        player().score = 1234.0f;
        // The frame brings the new score into the shown count. It adds at most 0.73, so 1234 is
        // still what gets reported.
        frames();
        player().HP = 1;
        player().GameOver();
        EXPECT_EQ(board.characterName, c.character);
        // The closing line break pins the end of the query, so a longer one that merely starts the
        // same way does not match.
        const std::string line = "/games/Varnholt/lastUpload.php?" + std::string(c.query) + "\n";
        // Earlier cases have left the same text in the log, so only a count above this one proves
        // that the present upload finished.
        const std::size_t before = logLinesWith("Last upload sent");
        EXPECT_TRUE(http_fixture::runUntil(
            world, [&] { return logLinesWith("Last upload sent") > before; }));
        const std::string sent = requestsSent();
        EXPECT_NE(sent.find(line), std::string::npos) << "sent while time is frozen: " << sent;
        EXPECT_EQ(world.timeScale(), 0.0f);
    }
    // The log names the address, never the account in its query.
    EXPECT_EQ(logLinesWith("lastUpload.php?"), 0u);
    EXPECT_EQ(
        logLinesWith("Last upload sent: " + uploadLog.base() + "/games/Varnholt/lastUpload.php"),
        3u);
    // Player two's death hands its score and its own character over and reports nothing.
    std::size_t reports = logLinesWith("Last upload sent");
    object("Player 2").setActive(true);
    frames();
    auto& two = named("Player 2").require<Player2Movement>();
    // Time is still frozen from player one's last death, so the next frame adds no points and 77
    // is handed over as 77.
    two.score = 77.0f;
    frames();
    two.HP = 1;
    record().char2Num = 3;
    two.GameOver();
    EXPECT_EQ(board.score, 77);
    EXPECT_EQ(board.characterName, "Cato");
    record().char2Num = 0;  // no character chosen for player two
    // Health is already zero here, and the call still hands the names over again, replacing Cato
    // with an empty one.
    two.GameOver();
    EXPECT_EQ(board.characterName, "");
    // Gives a report that should not exist time to show up in the log before the counts are
    // compared.
    frames(30);
    EXPECT_EQ(logLinesWith("Last upload sent"), reports);
}

TEST_F(Player, ALaserCostsThreeToNineAndEndsNothingByItself) {
    player().HP = 20;
    player().maxHP = 30;  // keep the cap out of the way for one frame
    frames();
    // Read after the frame, since the capacity rule may have changed the health that was just set.
    // The loss is measured from what is really there.
    int before = player().HP;
    touchWith("Laser");
    int lost = before - player().HP;
    EXPECT_GE(lost, 3);
    EXPECT_LE(lost, 9);
    // Five frames of running time must not end the game at -3. The hit that follows must, so the
    // end cannot depend on health landing exactly on zero.
    player().HP = -3;
    player().maxHP = 3;
    frames(5);
    EXPECT_EQ(world.timeScale(), 1.0f) << "the game ends at the next hit, not now";
    player().GameOver();
    EXPECT_EQ(world.timeScale(), 0.0f);
}

// The stick position, the speed before the frame and the speed expected after it.
struct AxisCase {
    float axis;
    float startVx;
    float vxAfter;
};

TEST_F(Player, TheRunAxisHasARunAndAStopThreshold) {
    // With joys set the player takes its run speed from the Horizontal axis.
    record().joys = true;
    // The gap between the two thresholds keeps a wavering stick from flickering. At 0.15 the speed
    // of 5 is neither renewed nor cleared, 0.2 is enough to start a run, and 0.09 either way stops
    // it.
    const AxisCase cases[] = {
        {0.15f, 5.0f, 5.0f},    // between the thresholds: keeps running
        {0.05f, 5.0f, 0.0f},    // stops
        {-0.25f, 0.0f, -5.0f},  // runs left
        {0.2f, 0.0f, 5.0f},    {-0.09f, -5.0f, 0.0f},
        {-0.1f, -5.0f, -5.0f},  // as a float, -0.1 lies just beyond the double -0.1
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.axis);
        body().velocity.x = c.startVx;
        input().setAxis("Horizontal", c.axis);
        frames();
        EXPECT_FLOAT_EQ(body().velocity.x, c.vxAfter);
    }
}

// The rest position is compared with the thumb's place, both as screen x, and vx is the speed that
// results.
struct PadCase {
    float rest, thumb;
    float vx;
};

TEST_F(Player, TheThumbPadRunsBeyondTheDeadZoneAndStopsInTheWindow) {
    const PadCase cases[] = {
        {100, 100, 0.0f},                     // only the stop window holds
        {200, 150, -5.0f},                    // left of rest
        {200, 100, 0.0f},                     // left of rest, then the window wins
        {100, 120, 5.0f},  {102, 102, 0.0f},  // the scene's own rest position
    };
    auto& thumb = named("Move Thumb").require<engine::Image>();
    for (const PadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rest) + " " + std::to_string(c.thumb));
        // No case expects 3, so the pad must have written whatever speed is found afterwards.
        body().velocity.x = 3.0f;
        player().padXCoordinates = c.rest;
        // A finger on the pad holds the thumb there.
        input().touch(7, {c.thumb, 80.0f}, engine::TouchPhase::Began);
        // Two frames let the thumb reach the finger and the player then read the thumb's new
        // place.
        frames(2);
        ASSERT_FLOAT_EQ(thumb.screenPosition().x, c.thumb);
        EXPECT_FLOAT_EQ(body().velocity.x, c.vx);
        // The finger must be lifted before the next case, which puts the same touch id down
        // somewhere else.
        input().touch(7, {c.thumb, 80.0f}, engine::TouchPhase::Ended);
        frames();
    }
}

TEST_F(Player, ThePadThumbFollowsTheFingerAndSpringsBack) {
    auto& thumb = named("Move Thumb").require<engine::Image>();
    EXPECT_FLOAT_EQ(thumb.screenPosition().x, 102.0f);
    input().touch(4, {110.0f, 80.0f}, engine::TouchPhase::Began);
    frames();
    input().touch(4, {180.0f, 70.0f}, engine::TouchPhase::Moved);
    frames(2);
    // The finger is 78 right of rest, but the thumb stops 50 out, at 102 + 50 = 152.
    EXPECT_FLOAT_EQ(thumb.screenPosition().x, 152.0f) << "as far as the pad reaches";
    EXPECT_GT(body().velocity.x, 0.0f);
    input().touch(4, {60.0f, 70.0f}, engine::TouchPhase::Moved);
    frames(2);
    // This is 42 left of rest and within reach, so the thumb sits exactly under the finger.
    EXPECT_FLOAT_EQ(thumb.screenPosition().x, 60.0f);
    EXPECT_LT(body().velocity.x, 0.0f);
    input().touch(4, {60.0f, 70.0f}, engine::TouchPhase::Ended);
    frames(2);
    EXPECT_FLOAT_EQ(thumb.screenPosition().x, 102.0f);
    EXPECT_FLOAT_EQ(body().velocity.x, 0.0f);
    // A finger that lands off the pad does not take it.
    input().touch(5, {400.0f, 80.0f}, engine::TouchPhase::Began);
    frames(2);
    EXPECT_FLOAT_EQ(thumb.screenPosition().x, 102.0f);
}

TEST_F(Player, TheCharacterFacesTheSideItsSpineAims) {
    engine::GameObject& spine = named("Spine");
    for (auto [yaw, left] :
         {std::pair{179.0f, false}, std::pair{181.0f, true}, std::pair{90.0f, false}}) {
        SCOPED_TRACE(yaw);
        // The player reads the spine during the frame, before the spine turns toward its target,
        // so the yaw set here decides the facing. The switch lies between 179 and 181 degrees.
        spine.transform().setRotation(engine::quatFromEuler({0.0f, yaw, 0.0f}));
        frames();
        EXPECT_EQ(player().facingLeft, left);
        EXPECT_NEAR(named("Player").transform().localEulerAngles().y, left ? 270.0f : 90.0f, 1e-3f);
    }
    // After the frame the spine turns toward the torso target, left of the player.
    named("Torso Target").transform().setPosition({-6.0f, 1.0f, 0.0f});
    // The first frame turns the spine toward the new target at its end, and the second lets the
    // player read the result.
    frames(2);
    EXPECT_TRUE(player().facingLeft);
}

struct RunCase {
    float vx;
    bool facingLeft;
    bool forward, backward;
};

// Forward and backward are relative to the facing: a speed of 3 to the right is backward for a
// player who faces left.
TEST_F(Player, RunFlagsFollowTheVelocityRelativeToTheFacing) {
    const RunCase cases[] = {
        {3.0f, false, true, false}, {3.0f, true, false, true},   {-3.0f, false, false, true},
        {-3.0f, true, true, false}, {0.2f, false, false, false},
    };
    record().joys = false;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.vx) + (c.facingLeft ? " facing left" : " facing right"));
        named("Spine").transform().setRotation(
            engine::quatFromEuler({0.0f, c.facingLeft ? 270.0f : 90.0f, 0.0f}));
        // The target is put on the side being faced, so the spine's own turn agrees with the
        // rotation set above and does not carry the opposite facing into the next frame.
        named("Torso Target")
            .transform()
            .setPosition(named("Player").transform().position() +
                         glm::vec3(c.facingLeft ? -5.0f : 5.0f, 0.0f, 0.0f));
        body().velocity.x = c.vx;
        frames();
        EXPECT_EQ(animator().getBool("Running Forward"), c.forward);
        EXPECT_EQ(animator().getBool("Running Backward"), c.backward);
    }
    // Exactly 0.5 leaves the flags as they were.
    animator().setBool("Running Forward", true);
    // A float holds 0.5 exactly, so the comparison meets the threshold itself and not a
    // neighbouring value.
    body().velocity.x = 0.5f;
    frames();
    EXPECT_TRUE(animator().getBool("Running Forward"));
}

TEST_F(Player, JumpsOnlyFromTheFloor) {
    ASSERT_TRUE(player().floored);
    input().setButton("Jump", true);
    frames();
    EXPECT_FLOAT_EQ(body().velocity.y, 9.0f) << "jumpHeight, until the next step";
    input().setButton("Jump", false);
    frames(4);
    EXPECT_FALSE(player().floored);
    // Gravity lowers this speed from frame to frame, while a second jump would set it back to 9. A
    // lower value after the press therefore rules the jump out.
    float y = body().velocity.y;
    input().setButton("Jump", true);
    frames();
    input().setButton("Jump", false);
    EXPECT_LT(body().velocity.y, y) << "no second jump in the air";
    frames(60);
    EXPECT_TRUE(player().floored) << "landed again";
    EXPECT_NEAR(named("Player").transform().position().y, -2.6f, 0.05f);
}

TEST_F(Player, HazardsWearDownUnderFireAndHurtOnTheFloor) {
    // Builds a hazard that sinks by its own speed. With gravity off, the fall stays even and the
    // bullets below can keep up with it.
    auto hazard = [&](glm::vec3 at) -> engine::GameObject& {
        engine::GameObject& h = world.createObject("Hazard");
        h.transform().setPosition(at);
        h.addComponent<engine::BoxCollider>().isTrigger = true;
        h.addComponent<engine::RigidBody>().useGravity = false;
        h.addComponent<Hp>().speed = -2.0f;
        return h;
    };
    player().HP = 3;
    // A weak reference turns empty when its object is destroyed, so the check after the hits does
    // not touch a dead hazard.
    engine::Weak<engine::GameObject> shotDown = &hazard({0.0f, 3.0f, 0.0f});
    shotDown->require<Hp>().hp = 10;
    for (int i = 0; i < 10; ++i) {
        engine::GameObject& b = world.createObject("Bullet");
        b.tag = "Bullet";
        // The bullets follow the hazard down. At 2 units a second it sinks 0.067 a frame, or 0.60
        // by the tenth bullet, which starts 0.63 down and so still overlaps it.
        b.transform().setPosition({0.0f, 3.0f - 0.07f * float(i), 0.0f});
        b.addComponent<engine::BoxCollider>().isTrigger = true;
        frames();
        // Removing each bullet after its frame keeps it to a single hit, so ten bullets take
        // exactly the ten points.
        world.destroy(b);
    }
    frames(2);
    EXPECT_FALSE(shotDown) << "ten hits";
    EXPECT_EQ(player().HP, 3);

    hazard({6.0f, -2.0f, 0.0f});
    frames(30);
    EXPECT_EQ(player().HP, 2) << "the floor costs player one a point";
    EXPECT_EQ(world.find("Hazard"), nullptr);

    // With two players the floor costs both.
    record().multiplayer = true;
    object("Player 2").setActive(true);
    frames();
    auto& two = named("Player 2").require<Player2Movement>();
    two.HP = 3;
    hazard({6.0f, -2.0f, 0.0f});
    frames(30);
    EXPECT_EQ(player().HP, 1);
    EXPECT_EQ(two.HP, 2);
}

TEST_F(Player, ProjectilesEndOnPlayersAndShotsEndOnEnemies) {
    // The name doubles as the tag by which hits are told apart. The weak result lets a test ask
    // whether the projectile still exists.
    auto projectile = [&](const char* name, glm::vec3 at) -> engine::Weak<engine::GameObject> {
        engine::GameObject& p = world.createObject(name);
        p.tag = name;
        p.transform().setPosition(at);
        p.addComponent<engine::BoxCollider>().isTrigger = true;
        p.addComponent<engine::RigidBody>().useGravity = false;
        p.addComponent<destroyOb>();
        return &p;
    };
    engine::GameObject& enemy = world.createObject("Enemy");
    enemy.tag = "Enemy";
    enemy.transform().setPosition({5.0f, 2.0f, 0.0f});
    enemy.addComponent<engine::BoxCollider>().isTrigger = true;

    auto onPlayer = projectile("Laser", named("Player").transform().position());
    auto laser = projectile("Laser", {5.0f, 2.0f, 0.0f});
    auto bullet = projectile("Bullet", {5.0f, 2.0f, 0.0f});
    auto stray = projectile("Bullet", {0.0f, 3.0f, 0.0f});
    // One frame for the contacts and one for the destruction that follows them.
    frames(2);
    EXPECT_FALSE(onPlayer) << "a laser ends on the player it hits";
    EXPECT_TRUE(laser) << "a laser flies through enemies";
    EXPECT_FALSE(bullet) << "a shot ends at the first enemy";
    EXPECT_TRUE(stray);
    // With the two frames above this makes 39, which is 1.3 x 30. The timer starts in the first
    // frame, so the stray shot goes in the fortieth.
    frames(37);
    EXPECT_TRUE(stray) << "1.3 s is 39 frames after its first";
    frames(1);
    EXPECT_FALSE(stray);
    EXPECT_FALSE(laser);
}

TEST_F(Player, LayerWeightFadesInAndOutOverRandomSpells) {
    auto& blend = named("Player").require<IncreaseLayerWeight>();
    std::vector<int> switches;
    int last = blend.Switch;
    // Each starts at the opposite end of the range, so the first sample replaces it.
    float lowest = 1.0f, highest = 0.0f;
    // This is 30 s of game time. Spells last 11 s at most, so two of them take 22 s and at least
    // two switches fall inside the loop.
    for (int f = 0; f < 30 * 30; ++f) {
        frames();
        lowest = std::min(lowest, animator().layerWeight(1));
        highest = std::max(highest, animator().layerWeight(1));
        if (blend.Switch != last) switches.push_back(f);
        last = blend.Switch;
    }
    EXPECT_EQ(lowest, 0.0f) << "an off spell of 3 s or more fades the layer out";
    EXPECT_EQ(highest, 1.0f);
    ASSERT_GE(switches.size(), 2u);
    // Only the time between two recorded switches is measured, because the spell running when the
    // loop began had started at an unknown frame.
    for (std::size_t i = 1; i < switches.size(); ++i) {
        int spell = switches[i] - switches[i - 1];
        EXPECT_GE(spell, 3 * 30);
        // The extra frame allows for the switch being noticed one frame after the spell runs out,
        // which gives a range of 90 to 331 frames.
        EXPECT_LE(spell, 11 * 30 + 1);
    }
}

}  // namespace
}  // namespace city_test
