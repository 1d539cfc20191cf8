// The spawners' first copies and cadence, the moving spawn point, and the
// difficulty ramp with its one-off speed-up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "enemies/difficulty.h"
#include "enemies/falling.h"
#include "enemies/spawners.h"
#include "level_fixture.h"

using namespace enemies_test;
using game::DifficultyAmp;
using game::ItemGenerator;
using game::ItemGenerator1;

namespace {

// Gives both kinds of spawner the same nine nodes: eight fixed points and the one that moves
// between them. The fixed points have different x values, from -7 to 7 in steps of 2, so x alone
// tells which one a copy or the moving point is at.
struct SpawnTest : LevelTest {
    std::array<engine::GameObject*, 8> fixed{};
    engine::GameObject* moving = nullptr;

    SpawnTest() {
        for (int i = 0; i < 8; ++i)
            fixed[i] = &node("Spawn " + std::to_string(i + 1), {-7.0f + 2.0f * i, 12.0f, 0.0f});
        moving = &node("SpawnPoint", {0, 12, 0});
    }

    // A template because the two spawner types have the same field names but are used here as
    // unrelated classes. fixed[0] goes to spawnPoint1 and so on up to fixed[7] and spawnPoint8.
    template <class S>
    void wirePoints(S& s) {
        s.spawnPoint = moving;
        engine::Weak<engine::GameObject>* points[] = {
            &s.spawnPoint1, &s.spawnPoint2, &s.spawnPoint3, &s.spawnPoint4,
            &s.spawnPoint5, &s.spawnPoint6, &s.spawnPoint7, &s.spawnPoint8};
        for (int i = 0; i < 8; ++i) *points[i] = fixed[i];
    }

    // Each copy writes through these raw pointers, so the vectors must outlive the frames that are
    // run; null records nothing. Times are noted when a copy is created and places when it starts,
    // so the list of places can be shorter than the list of times.
    engine::GameObject& recorded(const std::string& name, std::vector<double>* times,
                                 std::vector<glm::vec3>* places = nullptr) {
        // No colliders: piles of copies at the eight points would only cost contact work here.
        engine::GameObject& t = bodyTemplate(name, "Enemy", false);
        auto& b = t.addComponent<Birth>();
        b.times = times;
        b.places = places;
        return t;
    }

    // a, b and c are the seconds between ordinary, tiny and big copies. Passing 1e6f for one keeps
    // that kind from appearing within a test. Everything is set before the first frame, so the
    // spawner starts fully wired.
    ItemGenerator& enemySpawner(float a, float b, float c, std::vector<double>* ordinary = nullptr,
                                std::vector<double>* tiny = nullptr,
                                std::vector<double>* big = nullptr) {
        auto& g = world.createObject("BubbleGen").addComponent<ItemGenerator>();
        g.difficulty = a;
        g.difficulty2 = b;
        g.difficulty3 = c;
        g.bubble = &recorded("Bubble", ordinary, &ordinaryPlaces);
        g.tBubble = &recorded("TBubble", tiny, &tinyPlaces);
        g.bBubble = &recorded("BBubble", big);
        wirePoints(g);
        return g;
    }

    // a and b bound the random wait between copies, in either order; equal values give a fixed
    // wait.
    ItemGenerator1& singleSpawner(float a, float b, std::vector<double>* times = nullptr) {
        auto& g = world.createObject("FireGen").addComponent<ItemGenerator1>();
        g.difficulty = a;
        g.difficulty2 = b;
        g.bubble = &recorded("Fireball", times);
        wirePoints(g);
        return g;
    }

    std::vector<glm::vec3> ordinaryPlaces, tinyPlaces;
};

/// Checks that copies came one interval (plus at most one frame) apart, the first
/// one interval after the level began.
void expectCadence(const std::vector<double>& times, double interval, double frame,
                   const char* what) {
    ASSERT_GE(times.size(), 3u) << what;
    double previous = frame;  // the spawner started on the first frame
    for (double t : times) {
        // A wait can end only on a frame, so a copy may be up to one frame late but not early.
        // Each gap is measured from the copy before, so small delays do not add up against the
        // limit.
        EXPECT_GE(t - previous, interval - 1e-6) << what << " at " << t;
        EXPECT_LE(t - previous, interval + frame + 1e-6) << what << " at " << t;
        previous = t;
    }
}

// Subtracting one step at a time repeats the rounding of the float fields, which lets callers
// compare with exact equality. For example, 3 with two steps of 0.75 gives 1.5.
float afterSteps(float start, std::initializer_list<float> steps) {
    for (float s : steps) start -= s;  // single precision, as the ramp does it
    return start;
}

TEST_F(SpawnTest, EnemySpawnerMakesEachKindOnItsOwnIntervalAndAttachesItsBehaviour) {
    std::vector<double> ordinary, tiny, big;
    ItemGenerator& g = enemySpawner(3, 5, 8, &ordinary, &tiny, &big);
    // Leaves room for 13 waits of 3 s, 8 of 5 s and 5 of 8 s. Each may run up to a frame long,
    // which for the eight tiny ones adds less than 0.3 s to 40 s, so the half second is enough and
    // no further copy is due.
    until(40.5);
    expectCadence(ordinary, 3, dt, "ordinary");
    expectCadence(tiny, 5, dt, "tiny");
    expectCadence(big, 8, dt, "big");
    EXPECT_EQ(ordinary.size(), 13u);
    EXPECT_EQ(tiny.size(), 8u);
    EXPECT_EQ(big.size(), 5u);

    ASSERT_TRUE(g.newBubble && g.newTBubble && g.newBBubble);
    EXPECT_NE(g.newBubble->getComponent<game::destroyObTimed>(), nullptr);
    EXPECT_NE(g.newTBubble->getComponent<game::TinyBubble>(), nullptr);
    EXPECT_EQ(g.newBBubble->getComponent<game::FallingEnemy>(), nullptr)
        << "the big one brings its own";
    // bodyTemplate makes its bodies kinematic, so false here shows that the spawner changed the
    // copy. The quaternion is given with w first and means no rotation.
    for (auto* copy : {g.newBubble.get(), g.newTBubble.get(), g.newBBubble.get()}) {
        EXPECT_FALSE(copy->require<engine::RigidBody>().isKinematic);
        EXPECT_EQ(copy->transform().rotation(), glm::quat(1, 0, 0, 0));
    }

    // At 15 s and 30 s an ordinary and a tiny enemy come in the same frame, at the same place.
    int sameFrame = 0;
    // Copies made in one frame read the same clock value, so exact equality of times is right
    // here. The size checks skip copies that were created but had not yet started and recorded a
    // place.
    for (std::size_t i = 0; i < ordinary.size(); ++i)
        for (std::size_t j = 0; j < tiny.size(); ++j)
            if (ordinary[i] == tiny[j] && i < ordinaryPlaces.size() && j < tinyPlaces.size()) {
                ++sameFrame;
                EXPECT_EQ(ordinaryPlaces[i], tinyPlaces[j]);
            }
    EXPECT_EQ(sameFrame, 2);
    EXPECT_TRUE(faults().empty()) << faults().front();
}

TEST_F(SpawnTest, AnIntervalChangeAppliesFromTheNextWait) {
    std::vector<double> ordinary;
    ItemGenerator& g = enemySpawner(3, 1e6f, 1e6f, &ordinary);
    until(1.0);
    g.difficulty = 10;  // the wait under way keeps its 3 s
    until(20.0);
    // The copies come at about 3 s and 13 s; a third would be due at about 23 s, after the run
    // ends.
    ASSERT_EQ(ordinary.size(), 2u);
    EXPECT_NEAR(ordinary[0], 3.0 + dt, dt + 1e-6);
    EXPECT_NEAR(ordinary[1] - ordinary[0], 10.0, dt + 1e-6);
}

TEST_F(SpawnTest, SpawnPointVisitsTheEightPositionsEvenlyAndCopiesAppearWhereItStood) {
    dt = 0.1;
    // The run covers 2000 s of game time, far less than any of these waits, so no copies are made
    // and only the moving point is tested.
    ItemGenerator& g = enemySpawner(1e6f, 1e6f, 1e6f);
    std::map<float, int> visits;
    // The spawner has to start before its current choice of point can be read and used as an index
    // into the fixed points.
    frames(1);
    int previous = g.spawnData;
    for (int i = 0; i < 20000; ++i) {
        frames(1);
        // The per-frame step runs before the routines, so it follows the value drawn the frame
        // before.
        EXPECT_EQ(moving->transform().position(),
                  fixed[std::size_t(previous)]->transform().position());
        if (i % 2 == 0) ++visits[moving->transform().position().x];
        previous = g.spawnData;
        // Stops at the first mismatch instead of reporting it for thousands of frames.
        if (HasFailure()) break;
    }
    ASSERT_EQ(visits.size(), 8u);
    // Every second frame is counted, so 10000 samples over eight points give 1250 each on average,
    // and the limits allow 1125 to 1375.
    for (auto [x, n] : visits) {
        EXPECT_GT(n, 1250 * 0.9) << "position x=" << x;
        EXPECT_LT(n, 1250 * 1.1) << "position x=" << x;
    }
}

struct Bounds {
    float first, second;
};
void PrintTo(const Bounds& b, std::ostream* os) { *os << b.first << " then " << b.second; }

class SingleSpawnerBounds : public SpawnTest, public ::testing::WithParamInterface<Bounds> {};

TEST_P(SingleSpawnerBounds, EachWaitIsAFreshDrawBetweenTheBounds) {
    std::vector<double> times;
    ItemGenerator1& g = singleSpawner(GetParam().first, GetParam().second, &times);
    // The waits average about 3 s, which gives around 130 copies, enough for the shortest and
    // longest to come close to the bounds.
    until(400);
    ASSERT_GT(times.size(), 100u);
    double previous = dt, shortest = 1e9, longest = 0;
    for (double t : times) {
        shortest = std::min(shortest, t - previous);
        longest = std::max(longest, t - previous);
        previous = t;
    }
    EXPECT_GE(shortest, 2.0 - 1e-6);
    EXPECT_LE(longest, 4.0 + dt + 1e-6);
    EXPECT_LT(shortest, 2.2) << "draws spread over the whole range";
    EXPECT_GT(longest, 3.8);
    ASSERT_TRUE(g.newBubble);
    EXPECT_NE(g.newBubble->getComponent<game::destroyFireball>(), nullptr);
    EXPECT_EQ(g.newBubble->getComponent<game::DestroyObject>(), nullptr);
}

// Runs the same checks with the bounds swapped, so the spawner must not depend on the smaller one
// being first.
INSTANTIATE_TEST_SUITE_P(EitherOrder, SingleSpawnerBounds,
                         ::testing::Values(Bounds{2, 4}, Bounds{4, 2}), [](const auto& info) {
                             return info.param.first < info.param.second ? "LowFirst" : "HighFirst";
                         });

TEST_F(SpawnTest, CoinSpawnerCopiesArePickupsRemovedThreeSecondsAfterTheyWereMade) {
    // Equal bounds make the wait a steady 1 s. Copies live three times as long, so several are
    // alive at once and each is tracked by its own handle.
    ItemGenerator1& g = singleSpawner(1, 1);
    g.Coin = true;
    std::set<std::uint64_t> made;  // handle keys: a removed copy's address is reused
    std::vector<double> lifetimes;
    std::vector<std::pair<engine::Weak<engine::GameObject>, double>> alive;
    while (world.time().time < 30) {
        frames(1);
        // insert reports true only for a key not seen before, so each copy is listed once, in the
        // frame it first shows up.
        if (g.newBubble && made.insert(g.newBubble.handle().key()).second) {
            alive.push_back({g.newBubble, world.time().time});
            EXPECT_EQ(g.newBubble->getComponent<game::destroyFireball>(), nullptr);
            EXPECT_NE(g.newBubble->getComponent<game::DestroyObject>(), nullptr);
        }
        std::erase_if(alive, [&](auto& entry) {
            if (entry.first) return false;
            lifetimes.push_back(world.time().time - entry.second);
            return true;
        });
    }
    ASSERT_GT(lifetimes.size(), 20u);
    for (double l : lifetimes) {
        EXPECT_GE(l, 3.0 - 1e-6);
        EXPECT_LE(l, 3.0 + 2 * dt + 1e-6);  // started the frame after it was made
    }
}

TEST_F(SpawnTest, RampShortensEveryIntervalSixTimesEvery115SecondsThenStops) {
    // A quarter second is exact in binary, so the clock gathers no rounding error and the checks
    // can sit one frame either side of a step.
    dt = 0.25;
    ItemGenerator& enemies = enemySpawner(3, 5, 8);
    ItemGenerator1& single = singleSpawner(2, 4);
    auto& ramp = world.createObject("Difficulty").addComponent<DifficultyAmp>();
    ramp.BubbleGen = &enemies.gameObject();
    ramp.FireGen = &single.gameObject();

    // Runs on to the given time, then works out the intervals afresh by repeated subtraction, so
    // rounding matches and exact equality holds. Time only moves forward, so calls must come in
    // order of time.
    auto expectSteps = [&](int steps, double at) {
        until(at);
        float e[] = {3, 5, 8, 2, 4};
        for (float& v : e)
            for (int i = 0; i < steps; ++i) v -= 0.2f;
        EXPECT_EQ(enemies.difficulty, e[0]) << "at " << at;
        EXPECT_EQ(enemies.difficulty2, e[1]) << "at " << at;
        EXPECT_EQ(enemies.difficulty3, e[2]) << "at " << at;
        EXPECT_EQ(single.difficulty, e[3]) << "at " << at;
        EXPECT_EQ(single.difficulty2, e[4]) << "at " << at;
        EXPECT_EQ(ramp.level, steps) << "at " << at;
    };
    // The ramp starts on the first frame, at 0.25 s, so its steps fall at 115.25 s, 230.25 s and
    // so on up to the sixth at 690.25 s. At 115.0 s nothing has changed yet.
    expectSteps(0, 115.0);
    expectSteps(1, 115.5);
    EXPECT_NEAR(enemies.difficulty, 2.8f, 1e-6f);
    expectSteps(1, 230.0);
    expectSteps(2, 230.5);
    expectSteps(5, 690.0);
    EXPECT_FALSE(ramp.harden);
    expectSteps(6, 690.25);
    EXPECT_FALSE(ramp.harden) << "set by the next per-frame step";
    frames(1);
    EXPECT_TRUE(ramp.harden);
    EXPECT_NEAR(enemies.difficulty, 1.8f, 1e-5f);
    EXPECT_NEAR(enemies.difficulty3, 6.8f, 1e-5f);
    // Five more periods of 115 s have passed since the sixth step, and neither the level nor any
    // interval has moved.
    expectSteps(6, 1300.0);
    EXPECT_TRUE(faults().empty()) << faults().front();
}

TEST_F(SpawnTest, UltimateModeStacksAndItsCarrierAppliesItOnceWhenItStarts) {
    ItemGenerator& enemies = enemySpawner(3, 5, 8);
    ItemGenerator1& single = singleSpawner(2, 4);
    auto& ramp = world.createObject("Difficulty").addComponent<DifficultyAmp>();
    ramp.BubbleGen = &enemies.gameObject();
    ramp.FireGen = &single.gameObject();
    auto& ultimate = world.createObject("Ultimate");
    // Hidden before the behaviour is added, so that it cannot start until the object is shown.
    ultimate.setActive(false);
    ultimate.addComponent<game::utimateDifficulty>().d = &ramp;

    frames(3);
    EXPECT_EQ(enemies.difficulty, 3.0f) << "not while its object is hidden";
    ultimate.setActive(true);
    // Ten frames instead of one, so an effect applied on every frame would show up as more than a
    // single step.
    frames(10);
    EXPECT_EQ(enemies.difficulty, afterSteps(3, {0.75f}));
    EXPECT_EQ(enemies.difficulty2, afterSteps(5, {0.75f}));
    EXPECT_EQ(enemies.difficulty3, afterSteps(8, {0.75f}));
    EXPECT_EQ(single.difficulty, afterSteps(2, {0.9f}));
    EXPECT_EQ(single.difficulty2, afterSteps(4, {0.9f}));

    // A direct call takes the same amounts off again: the first interval goes from 2.25 to 1.5.
    // The ramp's own level stays at 0, so these steps do not count towards its six.
    ramp.UltimateMode();
    EXPECT_EQ(enemies.difficulty, afterSteps(3, {0.75f, 0.75f}));
    EXPECT_EQ(single.difficulty2, afterSteps(4, {0.9f, 0.9f}));
    EXPECT_EQ(ramp.level, 0);
    EXPECT_FALSE(ramp.harden);
}

TEST_F(SpawnTest, IntervalDrivenBelowZeroSpawnsACopyEveryFrame) {
    dt = 0.25;
    std::vector<double> ordinary;
    ItemGenerator& enemies = enemySpawner(1.0f, 1e6f, 1e6f, &ordinary);
    ItemGenerator1& single = singleSpawner(1e6f, 1e6f);
    auto& ramp = world.createObject("Difficulty").addComponent<DifficultyAmp>();
    ramp.BubbleGen = &enemies.gameObject();
    ramp.FireGen = &single.gameObject();
    ramp.UltimateMode();
    EXPECT_EQ(enemies.difficulty, 0.25f);
    // Starting from 0.25, the ramp's steps at 115.25 s and 230.25 s leave about 0.05 and then
    // about -0.15, so by now the interval is below zero.
    until(231);
    EXPECT_EQ(ramp.level, 2);
    EXPECT_LT(enemies.difficulty, 0.0f);
    // Drops the copies made on the way here, so that only the 30 shorter frames that follow are
    // counted.
    ordinary.clear();
    dt = 1.0 / 30.0;
    frames(30);
    // The loop that was waiting its last positive interval may end one frame late.
    EXPECT_GE(ordinary.size(), 29u);
    EXPECT_LE(ordinary.size(), 30u);
    for (std::size_t i = 1; i < ordinary.size(); ++i)
        EXPECT_NEAR(ordinary[i] - ordinary[i - 1], dt, 1e-9);
}

}  // namespace
