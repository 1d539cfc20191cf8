// The pause toggle, the ammunition labels, the name field and the followers.
#include "ui/hud.h"

#include "platform/ui/ui.h"
#include "support/city_fixture.h"

namespace city_test {
namespace {

using namespace game;
using testing_support::City;

struct Hud : City {
    Hud() { build(); }
    engine::GameObject& panel() {
        engine::GameObject* found = nullptr;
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
    EXPECT_EQ(world.log().count("???"), 0u);
    ASSERT_EQ(button.press(), "");
    EXPECT_FALSE(panel().activeInHierarchy());
    EXPECT_EQ(world.timeScale(), 1.0f);
    EXPECT_EQ(world.log().count("???"), 1u);

    // The panel's own resume control releases without the log line.
    ASSERT_EQ(button.press(), "");
    ASSERT_EQ(named("Resume Button").require<engine::Button>().press(), "");
    EXPECT_FALSE(panel().activeInHierarchy());
    EXPECT_EQ(world.timeScale(), 1.0f);
    EXPECT_EQ(world.log().count("???"), 1u);
}

TEST_F(Hud, LabelsShowTheValueTheirDataTypeNames) {
    struct Case {
        int dataType;
        const char* shows;
    };
    auto& r = named("Reticle").require<ReticleController>();
    r.bulletsToUse = 17;
    r.ammuReserve = 55;
    auto& label = world.createObject("Probe Label").addComponent<engine::Text>();
    label.text = "from the scene";
    auto& data = label.gameObject().addComponent<GUIText>();
    for (Case c :
         {Case{0, "55"}, Case{1, "17"}, Case{3, "AK-47"}, Case{2, "AK-47"}, Case{-1, "AK-47"}}) {
        SCOPED_TRACE(c.dataType);
        data.dataType = c.dataType;
        frames();
        EXPECT_EQ(label.text, c.shows);
    }
    label.text = "from the scene";
    frames();
    EXPECT_EQ(label.text, "from the scene") << "an unknown type leaves the label alone";
    EXPECT_EQ(named("Ammo Clip").require<engine::Text>().text, "17");
    EXPECT_EQ(named("Ammo Reserve").require<engine::Text>().text, "55");
    EXPECT_EQ(named("Weapon").require<engine::Text>().text, "AK-47");
}

TEST_F(Hud, TheNameFieldAndThePlayersNameAreOne) {
    auto& field = world.createObject("Name Field").addComponent<engine::InputField>();
    field.gameObject().addComponent<userName>();
    frames();
    EXPECT_EQ(field.text, "Ann") << "starts with the signed-in name";
    field.setText("");
    frames();
    EXPECT_EQ(record().name, "");
    field.setText("Zoë");
    record().name = "Bob";  // signing in elsewhere
    frames();
    EXPECT_EQ(record().name, "Zoë") << "the field wins";
}

TEST_F(Hud, FollowersTrackTheirTargets) {
    engine::GameObject& target = world.createObject("Target");
    target.transform().setPosition({3, 2, 0});
    engine::GameObject& follower = world.createObject("Follower");
    follower.transform().setRotation(engine::quatFromEuler({0, 45, 0}));
    follower.addComponent<Follow>().objectToFollow = &target;
    engine::GameObject& watcher = world.createObject("Watcher");
    watcher.transform().setPosition({3, 2, 5});
    watcher.addComponent<LookAtCamera>().Gobject = &named("Main Camera");
    frames();
    target.transform().setPosition({-1, 4, 0});
    frames();
    EXPECT_EQ(follower.transform().position(), glm::vec3(-1, 4, 0));
    EXPECT_NEAR(follower.transform().eulerAngles().y, 45.0f, 1e-3f) << "the rotation is its own";
    glm::vec3 toCamera =
        glm::normalize(named("Main Camera").transform().position() - glm::vec3(3, 2, 5));
    EXPECT_NEAR(glm::dot(watcher.transform().forward(), toCamera), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace city_test
