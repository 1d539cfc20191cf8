// What happens when something touches a falling enemy, a fireball or a pickup:
// one table of contacts, each delivered to both sides as the physics layer does.
#include "enemies/falling.h"
#include "enemies/pickups.h"
#include "support/city_fixture.h"
#include "ui/scene_remover.h"

namespace {
using CityTest = testing_support::City;
}  // namespace

namespace {

// Declaration order matters: the last check of the table test takes every value from Coin100
// onward for an ItemFall1 pickup that logs its name when taken. A kind without that behaviour has
// to go before Coin100, where Item, which carries ItemFall instead, already stands.
enum class Carrier {
    Ordinary,
    Tiny,
    Fireball,
    Item,
    Coin100,
    Heart,
    ExtraHeart,
    Ammo,
    CoinAndHeart
};
// Player delivers the contact through the first collider of the player object, PlayerBothColliders
// through each of its colliders in turn. The second form checks that one touch arriving several
// times in a step has its effect once.
enum class Other { Player, PlayerBothColliders, Player2, Floor, Shot, Enemy, Wall };

// The rows fill this by position, so field order is part of the table: {1, 3} puts player one at 1
// of 3 health and leaves the rest at the defaults, {3, 3, 1, 3} does the same for player two, and
// the last two numbers are clip size and loaded bullets.
struct Start {
    int hp1 = 3, max1 = 3, hp2 = 3, max2 = 3;
    int clip = 30, bullets = 30;
};

// Rows are aggregate-initialised by position, so a new field belongs at the end with a default;
// inserted elsewhere it would shift the values of the rows below into the wrong fields. A row that
// needs a late field has to spell out those before it, hence the many "0, 0, {}" groups.
struct ContactCase {
    const char* name;
    Carrier carrier;
    Other other;
    // Builds the level with a second player. When false there is no such player, and hp2 and
    // score2 are not compared at all.
    bool multiplayer;
    // Right after the contact:
    int hp1, hp2;          ///< change of each player's health
    float score1, score2;  ///< change of each player's score
    // After the frame (removals done, the controllers capped health):
    bool carrierRemoved, otherRemoved;
    // Checked for player one, and max1After only when hp1After is not 0. These differ from hp1
    // where the cap applies: a heart at 3 of 3 gives +1 at once, so 4, and is back at 3 after the
    // frame.
    int hp1After = 0, max1After = 0;  ///< 0: not checked
    Start start = {};
    // Varied because the two falling enemies recognise a bullet differently: by the rows, the
    // ordinary one stops at an enemy when its tag is "Bullet", the tiny one when its name is. Each
    // also has a row with the other marking, which must have no effect.
    const char* carrierTag = "Enemy";
    const char* carrierName = "Falling";
    bool coinSound = false;
    // 0 in clipAfter skips both checks. The ammo row starts with a clip of 30 and 4 bullets left
    // and expects 80 and 80, so the clip grows and is filled in one go.
    int clipAfter = 0, bulletsAfter = 0;
};
// GoogleTest would print the case as raw bytes, pointers included.
void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const ContactCase kCases[] = {
    // name                                carrier           other                      mp     hp1 hp2 score1 score2 gone  other
    {"OrdinaryTouchesPlayerOne",          Carrier::Ordinary, Other::Player,              false, -1, 0,    0,    0,  true,  false},
    {"TinyTouchesPlayerOne",              Carrier::Tiny,     Other::Player,              false, -1, 0,    0,    0,  true,  false},
    {"OrdinaryTouchesBothPlayerColliders",Carrier::Ordinary, Other::PlayerBothColliders, false, -1, 0,    0,    0,  true,  false},
    {"OrdinaryTouchesPlayerTwo",          Carrier::Ordinary, Other::Player2,             true,   0, -1,   0,    0,  true,  false},
    {"TinyTouchesPlayerTwo",              Carrier::Tiny,     Other::Player2,             true,   0, -1,   0,    0,  true,  false},
    {"OrdinaryReachesFloorAlone",         Carrier::Ordinary, Other::Floor,               false, -1, 0,    0,    0,  true,  false},
    {"OrdinaryReachesFloorInTwos",        Carrier::Ordinary, Other::Floor,               true,  -1, -1,   0,    0,  true,  false},
    {"TinyReachesFloorInTwos",            Carrier::Tiny,     Other::Floor,               true,  -1, -1,   0,    0,  true,  false},
    {"OrdinaryShot",                      Carrier::Ordinary, Other::Shot,                false,  0, 0,  300,    0,  true,  true},
    {"TinyShot",                          Carrier::Tiny,     Other::Shot,                false,  0, 0,  300,    0,  true,  true},
    {"ShotInTwosCreditsPlayerOne",        Carrier::Ordinary, Other::Shot,                true,   0, 0,  300,    0,  true,  true},
    {"OrdinaryMeetsEnemy",                Carrier::Ordinary, Other::Enemy,               false,  0, 0,    0,    0,  false, false},
    {"OrdinaryMeetsWall",                 Carrier::Ordinary, Other::Wall,                false,  0, 0,    0,    0,  false, false},
    {"OrdinaryTaggedBulletStopsAtEnemy",  Carrier::Ordinary, Other::Enemy,               false,  0, 0,    0,    0,  true,  false, 0, 0, {}, "Bullet"},
    {"OrdinaryNamedBulletFliesOn",        Carrier::Ordinary, Other::Enemy,               false,  0, 0,    0,    0,  false, false, 0, 0, {}, "Enemy", "Bullet"},
    {"TinyNamedBulletStopsAtEnemy",       Carrier::Tiny,     Other::Enemy,               false,  0, 0,    0,    0,  true,  false, 0, 0, {}, "Enemy", "Bullet"},
    {"TinyTaggedBulletFliesOn",           Carrier::Tiny,     Other::Enemy,               false,  0, 0,    0,    0,  false, false, 0, 0, {}, "Bullet"},
    {"FireballTouchesPlayerOne",          Carrier::Fireball, Other::Player,              false, -1, 0,    0,    0,  true,  false},
    {"FireballTouchesBothPlayerColliders",Carrier::Fireball, Other::PlayerBothColliders, false, -1, 0,    0,    0,  true,  false},
    {"FireballTouchesPlayerTwo",          Carrier::Fireball, Other::Player2,             true,   0, -1,   0,    0,  true,  false},
    {"FireballOnTheFloorStays",           Carrier::Fireball, Other::Floor,               true,   0, 0,    0,    0,  false, false},
    {"FireballShotStays",                 Carrier::Fireball, Other::Shot,                false,  0, 0,    0,    0,  false, false, 0, 0, {}, "Fireball"},
    {"FireballMeetsEnemy",                Carrier::Fireball, Other::Enemy,               false,  0, 0,    0,    0,  false, false},
    {"ItemShot",                          Carrier::Item,     Other::Shot,                false,  0, 0,    0,    0,  true,  false, 0, 0, {}, "Pickup"},
    {"ItemOnTheFloor",                    Carrier::Item,     Other::Floor,               false,  0, 0,    0,    0,  true,  false, 0, 0, {}, "Pickup"},
    {"ItemTouchesPlayerOne",              Carrier::Item,     Other::Player,              false,  0, 0,    0,    0,  true,  false, 0, 0, {}, "Pickup"},
    {"ItemIgnoresPlayerTwo",              Carrier::Item,     Other::Player2,             true,   0, 0,    0,    0,  false, false, 0, 0, {}, "Pickup"},
    {"CoinForPlayerOne",                  Carrier::Coin100,  Other::Player,              false,  0, 0,  100,    0,  true,  false, 0, 0, {}, "Pickup", "Coin", true},
    {"CoinTakenTwiceInOneStepPaysOnce",   Carrier::Coin100,  Other::PlayerBothColliders, false,  0, 0,  100,    0,  true,  false, 0, 0, {}, "Pickup", "Coin", true},
    {"CoinForPlayerTwo",                  Carrier::Coin100,  Other::Player2,             true,   0, 0,    0,  100,  true,  false, 0, 0, {}, "Pickup", "Coin", true},
    {"CoinOnTheFloorStays",               Carrier::Coin100,  Other::Floor,               false,  0, 0,    0,    0,  false, false, 0, 0, {}, "Pickup", "Coin"},
    {"CoinShotStays",                     Carrier::Coin100,  Other::Shot,                false,  0, 0,    0,    0,  false, false, 0, 0, {}, "Pickup", "Coin"},
    {"HeartAtFullHealthIsCapped",         Carrier::Heart,    Other::Player,              false, +1, 0,    0,    0,  true,  false, 3, 3, {}, "Pickup", "Heart"},
    {"HeartHeals",                        Carrier::Heart,    Other::Player,              false, +1, 0,    0,    0,  true,  false, 2, 3, {1, 3}, "Pickup", "Heart"},
    {"HeartForPlayerTwo",                 Carrier::Heart,    Other::Player2,             true,   0, +1,   0,    0,  true,  false, 0, 0, {3, 3, 1, 3}, "Pickup", "Heart"},
    {"ExtraHeartAtCapacitySix",           Carrier::ExtraHeart, Other::Player,            false, +1, 0,    0,    0,  true,  false, 6, 6, {6, 6}, "Pickup", "Extra Heart"},
    {"ExtraHeartRefills",                 Carrier::ExtraHeart, Other::Player,            false, +3, 0,    0,    0,  true,  false, 4, 4, {1, 3}, "Pickup", "Extra Heart"},
    {"AmmoEnlargesAndRefills",            Carrier::Ammo,     Other::Player,              false,  0, 0,    0,    0,  true,  false, 0, 0, {3, 3, 3, 3, 30, 4}, "Pickup", "Ammo", false, 80, 80},
    {"CoinAndHeartInOne",                 Carrier::CoinAndHeart, Other::Player,          false, +1, 0,  100,    0,  true,  false, 3, 3, {2, 3}, "Pickup", "Lucky", true},
};
// clang-format on

class ContactTable : public CityTest, public ::testing::WithParamInterface<ContactCase> {
protected:
    // Makes the object under test with its collider and body in place before the behaviour is
    // added. The behaviour has not started on return; the caller runs a frame for that before it
    // delivers a contact.
    engine::GameObject& carrier(const ContactCase& c) {
        engine::GameObject& o = world.createObject(c.carrierName);
        o.tag = c.carrierTag;
        o.transform().setPosition({30.0f, 0.0f, 0.0f});  // far from everything
        o.addComponent<engine::BoxCollider>().isTrigger = true;
        o.addComponent<engine::RigidBody>().useGravity = false;
        // The score is set to 100 for hearts and ammo too. Their rows expect no score, which shows
        // that the points depend on the coin flag and not on the score field being filled in.
        auto pickup = [&](bool coin, bool heart, bool maxHeart, bool ammo) {
            auto& item = o.addComponent<game::ItemFall1>();
            item.coin = coin;
            item.heart = heart;
            item.maxHeart = maxHeart;
            item.ammo = ammo;
            item.score = 100;
            item.s = world.find("Pickup Sound")->getComponent<engine::AudioSource>();
        };
        switch (c.carrier) {
            case Carrier::Ordinary:
                o.addComponent<game::destroyObTimed>();
                break;
            case Carrier::Tiny:
                o.addComponent<game::TinyBubble>();
                break;
            case Carrier::Fireball:
                o.addComponent<game::destroyFireball>();
                break;
            case Carrier::Item:
                o.addComponent<game::ItemFall>();
                break;
            case Carrier::Coin100:
                pickup(true, false, false, false);
                break;
            case Carrier::Heart:
                pickup(false, true, false, false);
                break;
            case Carrier::ExtraHeart:
                pickup(false, false, true, false);
                break;
            case Carrier::Ammo:
                pickup(false, false, false, true);
                break;
            case Carrier::CoinAndHeart:
                pickup(true, true, false, false);
                break;
        }
        return o;
    }

    // Returns the colliders that will touch the carrier; the first one's object is what the test
    // later checks for removal. Shot and Enemy create a new object on every call, so call this
    // once per test.
    std::vector<engine::Collider*> others(Other other) {
        // Casting to the base collider type finds colliders of whatever shape, in the order the
        // components are stored. That order decides which one front() picks for a single contact.
        auto colliders = [](engine::GameObject& o) {
            std::vector<engine::Collider*> out;
            for (auto& c : o.components())
                if (auto* col = dynamic_cast<engine::Collider*>(c.get())) out.push_back(col);
            return out;
        };
        switch (other) {
            case Other::Player:
                return {colliders(*world.find("Player")).front()};
            case Other::PlayerBothColliders:
                return colliders(*world.find("Player"));
            case Other::Player2:
                return {colliders(*world.find("Player 2")).front()};
            case Other::Floor:
                return colliders(*world.find("Floor"));
            case Other::Wall:
                return colliders(*world.find("Backdrop"));
            case Other::Shot:
                return colliders(shot({30.0f, 0.0f, 0.0f}));
            // This enemy has a tag and a box but no behaviour of its own, so whatever changes in
            // these rows comes from the carrier's side.
            case Other::Enemy: {
                engine::GameObject& e = world.createObject("Other Enemy");
                e.tag = "Enemy";
                e.transform().setPosition({30.0f, 0.0f, 0.0f});
                return {&e.addComponent<engine::BoxCollider>()};
            }
        }
        // Reached only by a value outside the enum. The caller asserts that the list is not empty
        // before it uses the first entry.
        return {};
    }
};

// The contact is dispatched by hand, and its effects are compared in two rounds: health, score,
// sounds and ammo at once, while no time has passed, then removals and capped health after one
// more frame. Moving a check from one round to the other changes its meaning.
TEST_P(ContactTable, EffectsOfOneContact) {
    const ContactCase& c = GetParam();
    build({.twoPlayers = c.multiplayer});
    frames(3);  // the players start and settle on the floor
    // A fatal assertion inside a helper returns from that helper alone, so the test has to stop
    // itself here before it uses a level that was not built.
    if (HasFatalFailure()) return;
    game::PlayerMovement& p1 = one();
    // Health is set after the settling frames, so nothing that happens to it during them can alter
    // the row's starting values.
    p1.HP = c.start.hp1;
    p1.maxHP = c.start.max1;
    game::Player2Movement* p2 = c.multiplayer ? &two() : nullptr;
    if (p2) {
        p2->HP = c.start.hp2;
        p2->maxHP = c.start.max2;
    }
    reticle().clipSize = c.start.clip;
    reticle().bulletsToUse = c.start.bullets;

    // Has to be set before the carrier's first frame, because the pickup passes the setting on to
    // its sound source when it starts.
    world.find("SceneHandler")->require<game::SceneHandler>().soundEffect = 0.35f;
    engine::GameObject& self = carrier(c);
    frames(1);  // it starts
    if (auto* item = self.getComponent<game::ItemFall1>()) {
        EXPECT_FLOAT_EQ(item->s->volume, 0.35f) << "the sound-effect volume, set at start";
    }
    engine::Collider& selfCollider = self.require<engine::BoxCollider>();
    // Fetched after the carrier's starting frame, and no frame runs until the contacts are
    // dispatched. A shot or enemy made here at the carrier's starting place therefore cannot meet
    // it through physics first and have the contact counted twice.
    std::vector<engine::Collider*> touching = others(c.other);
    ASSERT_FALSE(touching.empty());
    // Weak handles, because either object may be gone after the next frame and a plain reference
    // would dangle. An expired handle tests false, which is how removal is detected below.
    engine::Weak<engine::GameObject> selfRef = &self, otherRef = &touching.front()->gameObject();
    auto& coinVoice = world.find("SceneRemover")->require<engine::AudioSource>();
    // The sounds are judged by growth in the number of voices, so anything already playing on
    // these sources does not count.
    const std::size_t coinVoices = coinVoice.voices().size();
    auto& pickupVoice = world.find("Pickup Sound")->require<engine::AudioSource>();
    const std::size_t pickupVoices = pickupVoice.voices().size();

    // Taken after the last frame before the contact. Score also rises with time survived, and
    // since no frame runs between here and the comparison, the change can be compared with the
    // row's exact number.
    const int hp1 = p1.HP, hp2 = p2 ? p2->HP : 0;
    const float score1 = p1.score, score2 = p2 ? p2->score : 0.0f;
    // With both player colliders the carrier receives a second Enter before any frame has had a
    // chance to remove it. The rows still expect -1 health or +100 score, so the behaviour itself
    // must ignore the repeat.
    for (engine::Collider* other : touching) {
        world.dispatchTrigger(engine::ContactPhase::Enter, self, *other);
        world.dispatchTrigger(engine::ContactPhase::Enter, other->gameObject(), selfCollider);
    }
    // This is the change before any cap. The extra heart that refills goes from 1 to 4, so +3; the
    // one taken at 6 of 6 gives +1 here and is back at 6 after the frame.
    EXPECT_EQ(p1.HP - hp1, c.hp1);
    EXPECT_FLOAT_EQ(p1.score - score1, c.score1);
    if (p2) {
        EXPECT_EQ(p2->HP - hp2, c.hp2);
        EXPECT_FLOAT_EQ(p2->score - score2, c.score2);
    }
    EXPECT_EQ(coinVoice.voices().size() > coinVoices, c.coinSound);
    if (c.coinSound) {
        EXPECT_FLOAT_EQ(coinVoice.volume, 0.35f);
    }
    // A plain coin sounds through the SceneRemover source alone, while hearts and ammo use the
    // pickup source. CoinAndHeart is expected on both.
    const bool healsOrArms = c.carrier == Carrier::Heart || c.carrier == Carrier::ExtraHeart ||
                             c.carrier == Carrier::Ammo || c.carrier == Carrier::CoinAndHeart;
    EXPECT_EQ(pickupVoice.voices().size() > pickupVoices, healsOrArms && c.carrierRemoved);
    if (c.clipAfter) {
        EXPECT_EQ(reticle().clipSize, c.clipAfter);
        EXPECT_EQ(reticle().bulletsToUse, c.bulletsAfter);
    }

    frames(1);
    EXPECT_EQ(!selfRef, c.carrierRemoved);
    EXPECT_EQ(!otherRef, c.otherRemoved);
    if (c.hp1After) {
        EXPECT_EQ(p1.HP, c.hp1After);
        EXPECT_EQ(p1.maxHP, c.max1After);
    }
    // Relies on the order of Carrier. The count must be exactly one, so the coin touched through
    // both colliders also shows that the repeated contact logs nothing more.
    if (c.carrier >= Carrier::Coin100 && c.carrierRemoved) {
        EXPECT_EQ(world.log().count(c.carrierName), 1u) << "a taken pickup logs its name";
    }
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(faults().empty()) << faults().front();
}

// The row name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Contacts, ContactTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same rules reached through the physics layer.
TEST_F(CityTest, FallingEnemyReachingTheFloorCostsOneHealthPointAndAShotOneEarns300) {
    build();
    frames(3);
    game::PlayerMovement& p1 = one();
    const int hp = p1.HP;

    // Gravity is off, so the fall comes from the behaviour alone, and the box is a trigger, so
    // touching the floor or a shot is reported without a collision pushing the enemy.
    auto enemyAt = [&](glm::vec3 at) -> engine::GameObject& {
        engine::GameObject& e = world.createObject("Falling");
        e.tag = "Enemy";
        e.transform().setPosition(at);
        e.addComponent<engine::BoxCollider>().isTrigger = true;
        e.addComponent<engine::RigidBody>().useGravity = false;
        e.addComponent<game::destroyObTimed>();
        return e;
    };
    engine::Weak<engine::GameObject> falling = &enemyAt({6.0f, 0.0f, 0.0f});
    // The frame limit ends the loop if the enemy is never removed; the expectation below then
    // fails instead of the test hanging.
    for (int i = 0; i < 150 && falling; ++i) frames(1);
    EXPECT_FALSE(falling);
    EXPECT_EQ(p1.HP, hp - 1);
    EXPECT_EQ(game::fallingEnemyTally(world).floorHits, 1);

    // Made only once the first enemy is gone, so the floor hit and the kill are tallied from
    // separate objects.
    engine::Weak<engine::GameObject> target = &enemyAt({0.0f, 3.0f, 0.0f});
    engine::GameObject& bullet = shot({0.0f, -1.0f, 0.0f});
    // The shot starts 4 units below the target and rises at 20 units a second while the target
    // falls towards it, so they meet in under 0.2 s.
    bullet.require<engine::RigidBody>().velocity = {0.0f, 20.0f, 0.0f};
    engine::Weak<engine::GameObject> bulletRef = &bullet;
    const float score = p1.score;
    for (int i = 0; i < 30 && target; ++i) frames(1);
    EXPECT_FALSE(target);
    EXPECT_FALSE(bulletRef) << "a shot ends at the first enemy";
    EXPECT_NEAR(p1.score - score, 300.0f, 25.0f) << "plus the points for the time survived";
    EXPECT_EQ(game::fallingEnemyTally(world).kills, 1);
    // Still one point down from the start: the enemy that was shot cost no health.
    EXPECT_EQ(p1.HP, hp - 1);
    EXPECT_TRUE(faults().empty()) << faults().front();
}

}  // namespace
