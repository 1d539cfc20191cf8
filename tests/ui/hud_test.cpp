// The pause toggle, the ammunition labels, the name field and the followers.
#include "ui/hud.h"

#include "art/city_art.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "player/reticle_controller.h"
#include "support/city_fixture.h"

namespace city_test {
namespace {

using namespace game;
using testing_support::City;

// The constructor builds the level, so each test begins in a finished one-player city and has to
// call frames() itself to let time pass.
struct Hud : City {
    Hud() { build(); }
    engine::GameObject& panel() {
        engine::GameObject* found = nullptr;
        // Walks all objects because the tests need the panel while it is inactive as well as while
        // it is shown. The walk hands out const references, hence the cast.
        world.forEachObject([&](const engine::GameObject& o) {
            if (o.name() == "Pause Panel") found = const_cast<engine::GameObject*>(&o);
        });
        return *found;
    }
};

TEST_F(Hud, ThePauseButtonTogglesAndTheSecondPressLogs) {
    auto& button = named("Pause Button").require<engine::Button>();
    frames();
    ASSERT_EQ(button.press(), "");
    EXPECT_TRUE(panel().activeInHierarchy());
    EXPECT_EQ(world.timeScale(), 0.0f);
    // The toggle logs only when it releases the pause: no line after the first press, one after
    // the second.
    EXPECT_EQ(world.log().count("???"), 0u);
    ASSERT_EQ(button.press(), "");
    EXPECT_FALSE(panel().activeInHierarchy());
    EXPECT_EQ(world.timeScale(), 1.0f);
    EXPECT_EQ(world.log().count("???"), 1u);

    // The panel's own resume control releases without the log line.
    ASSERT_EQ(button.press(), "");
    // The third press of the toggle pauses again. Resuming through this button then leaves the
    // count at the one line from before, which tells the two ways out of the pause apart.
    ASSERT_EQ(named("Resume Button").require<engine::Button>().press(), "");
    EXPECT_FALSE(panel().activeInHierarchy());
    EXPECT_EQ(world.timeScale(), 1.0f);
    EXPECT_EQ(world.log().count("???"), 1u);
}

// Steps one label through several data types. The order of the cases matters, since a type that
// writes nothing leaves the text of the case before it.
TEST_F(Hud, LabelsShowTheValueTheirDataTypeNames) {
    struct Case {
        int dataType;
        const char* shows;
    };
    auto& r = named("Reticle").require<ReticleController>();
    // The two amounts differ, so a label that shows the wrong one is noticed.
    r.bulletsToUse = 17;
    r.ammuReserve = 55;
    auto& label = world.createObject("Probe Label").addComponent<engine::Text>();
    label.text = "from the scene";
    auto& data = label.gameObject().addComponent<GUIText>();
    // Type 3 writes the weapon's name. For -1 the same text is merely what is left over from the
    // earlier cases, as the check after the loop shows.
    for (Case c :
         {Case{0, "55"}, Case{1, "17"}, Case{3, "AK-47"}, Case{2, "AK-47"}, Case{-1, "AK-47"}}) {
        SCOPED_TRACE(c.dataType);
        data.dataType = c.dataType;
        frames();
        EXPECT_EQ(label.text, c.shows);
    }
    // The data type is still -1 from the last case, so this text would be replaced if that type
    // wrote anything.
    label.text = "from the scene";
    frames();
    EXPECT_EQ(label.text, "from the scene") << "an unknown type leaves the label alone";
    EXPECT_EQ(named("Ammo Clip").require<engine::Text>().text, "17");
    EXPECT_EQ(named("Ammo Reserve").require<engine::Text>().text, "55");
    EXPECT_EQ(named("Weapon").require<engine::Text>().text, "AK-47");
}

TEST_F(Hud, AReloadShowsOverItsPlayersAmmunitionWhileItRuns) {
    auto& r = named("Reticle").require<ReticleController>();
    auto& mark = named("Reloading").require<engine::Text>();
    frames(2);
    EXPECT_FALSE(mark.enabled());
    r.reload = true;  // as R does
    frames(2);
    EXPECT_TRUE(mark.enabled()) << "while the reload runs";
    // Turns the reload time from seconds into frames at 30 a second, with five to spare: a
    // reloadSpeed of 2 would give 65 frames.
    frames(int(r.reloadSpeed * 30.0f) + 5);
    EXPECT_FALSE(mark.enabled()) << "and gone once it is done";
    EXPECT_EQ(r.bulletsToUse, r.clipSize);
}

struct TwoPlayerHud : City {
    TwoPlayerHud() { build({.twoPlayers = true}); }
};

TEST_F(TwoPlayerHud, PlayerTwoSeesItsOwnCharacterAndAmmunitionAndItsPadIsClearOfTheBillboard) {
    record().char2Num = 4;
    auto& r2 = named("Reticle2").require<ReticleController2>();
    // Unlike player one's 30, so a label bound to the wrong reticle would show the wrong number.
    r2.bulletsToUse = 12;
    r2.ammuReserve = 48;
    frames(2);
    EXPECT_EQ(named("Player 2 Character").require<engine::Text>().text, "Dagny");
    EXPECT_EQ(named("Ammo Clip 2").require<engine::Text>().text, "12");
    EXPECT_EQ(named("Ammo Reserve 2").require<engine::Text>().text, "48");
    EXPECT_EQ(named("Ammo Clip").require<engine::Text>().text, "30") << "player one's own";
    r2.reload = true;
    frames(2);
    EXPECT_TRUE(named("Reloading 2").require<engine::Text>().enabled());
    EXPECT_FALSE(named("Reloading").require<engine::Text>().enabled());

    // The pads lie apart, and player two's below the first billboard's picture.
    const auto& pad1 = named("Move Pad").require<engine::Image>();
    const auto& pad2 = named("Move Pad 2").require<engine::Image>();
    const auto& camera = named("Main Camera").require<engine::Camera>();
    // The billboard's centre in screen pixels, where y grows upwards. Half its height, converted
    // from world units to pixels, is taken off to get the lower edge: a centre at y 500 and a
    // height of 4 units at 100 pixels each would give 300.
    const glm::vec3 billboard = camera.worldToScreenPoint(art::kBannerPlaces[0]);
    const float billboardBottom = billboard.y - art::kBannerSize.y / 2 * art::kPixelsPerUnit;
    // A pad's position is its centre, so half its size is added for the top edge and taken off for
    // the bottom one. From the bottom up the order must be pad one, pad two, billboard, with no
    // overlap.
    EXPECT_LT(pad2.screenPosition().y + pad2.size.y / 2, billboardBottom);
    EXPECT_LT(pad1.screenPosition().y + pad1.size.y / 2, pad2.screenPosition().y - pad2.size.y / 2);
    EXPECT_NEAR(pad2.screenPosition().x, 102.0f, 1e-3) << "at rest in the stop window";
}

/// The tips the hint label showed over 20 s of the level, in order.
std::vector<std::string> tipsShown(City& level) {
    auto& hint = level.named("Hint").require<engine::Text>();
    std::vector<std::string> shown;
    // 600 frames, 20 seconds at 30 frames a second, looked at one by one so that a short tip is
    // not missed.
    for (int i = 0; i < 30 * 20; ++i) {
        level.frames();
        // A tip stays up for many frames but is listed once, when its text differs from the last
        // one listed. The same tip shown twice in a row, even with a gap between, therefore counts
        // once.
        if (hint.enabled() && (shown.empty() || shown.back() != hint.text))
            shown.push_back(hint.text);
    }
    EXPECT_FALSE(hint.enabled()) << "gone after a while";
    return shown;
}

struct FirstGameHud : City {
    FirstGameHud() { build({.save = {0, 2, "A1", "Ann", "0"}}); }
};

TEST_F(FirstGameHud, TheFirstGameOfANewSaveShowsItsTips) {
    EXPECT_EQ(tipsShown(*this),
              (std::vector<std::string>{
                  "Shoot the falling enemies before they land: each that lands costs a heart",
                  "R reloads"}));
}

// Relies on the save that build() uses by default. The helper also checks that the hint label ends
// up hidden.
TEST_F(Hud, AGameAfterTheFirstShowsNoTips) { EXPECT_TRUE(tipsShown(*this).empty()); }

TEST_F(Hud, TheNameFieldAndThePlayersNameAreOne) {
    auto& field = world.createObject("Name Field").addComponent<engine::InputField>();
    field.gameObject().addComponent<userName>();
    frames();
    EXPECT_EQ(field.text, "Ann") << "starts with the signed-in name";
    // An empty field is a value like any other: it clears the record's name instead of being
    // skipped.
    field.setText("");
    frames();
    EXPECT_EQ(record().name, "");
    // Both sides change between two frames, which shows the direction of the copy after the start:
    // from the field to the record, so "Bob" is overwritten.
    field.setText("Zoë");
    record().name = "Bob";  // signing in elsewhere
    frames();
    EXPECT_EQ(record().name, "Zoë") << "the field wins";
}

TEST_F(Hud, FollowersTrackTheirTargets) {
    engine::GameObject& target = world.createObject("Target");
    target.transform().setPosition({3, 2, 0});
    engine::GameObject& follower = world.createObject("Follower");
    // A turn of its own lets the test tell following the position from copying the whole
    // transform.
    follower.transform().setRotation(engine::quatFromEuler({0, 45, 0}));
    follower.addComponent<Follow>().objectToFollow = &target;
    engine::GameObject& watcher = world.createObject("Watcher");
    watcher.transform().setPosition({3, 2, 5});
    watcher.addComponent<LookAtCamera>().Gobject = &named("Main Camera");
    frames();
    // Moved after a first frame, so a follower that placed itself only once would be left at (3,
    // 2, 0). The expected place is exactly the target's, with no offset kept.
    target.transform().setPosition({-1, 4, 0});
    frames();
    EXPECT_EQ(follower.transform().position(), glm::vec3(-1, 4, 0));
    EXPECT_NEAR(follower.transform().eulerAngles().y, 45.0f, 1e-3f) << "the rotation is its own";
    glm::vec3 toCamera =
        glm::normalize(named("Main Camera").transform().position() - glm::vec3(3, 2, 5));
    // The dot product of two unit vectors is 1 when they point the same way; this tolerance allows
    // a little under one degree.
    EXPECT_NEAR(glm::dot(watcher.transform().forward(), toCamera), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace city_test
