// What makes the screens feel alive: the controls' sounds, the error lines that
// stand under their field, the chosen character's mark and the menu's city.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"
#include "state/server_index.h"
#include "support/temp_dir.h"
#include "ui/city_life.h"
#include "ui/theme.h"
#include "ui/ui_sounds.h"

namespace {

using namespace engine;

// Each test gets a world with the scenes registered and the persistent object made, but with no
// scene opened; it opens its own with startInScene(). The file folder and both server addresses
// are set before the object is created, so nothing it does can use other ones.
struct ScreenLife : ::testing::Test {
    // Declared before the world and therefore destroyed after it, so the folder is still there
    // while the world shuts down.
    testing_support::TempDir dir;
    World world;

    ScreenLife() {
        world.log().setEcho(false);
        world.files().setFolder(dir.path());
        // Nothing listens here: the screens' requests fail at once.
        EXPECT_EQ(world.settings().set(game::settings::httpsBase, "http://127.0.0.1:1"), "");
        EXPECT_EQ(world.settings().set(game::settings::httpBase, "http://127.0.0.1:1"), "");
        game::registerScenes(world);
        game::createPersistentObject(world);
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }
    template <class T>
    T& on(const std::string& name) {
        GameObject* o = world.find(name);
        EXPECT_TRUE(o) << name;
        return o->require<T>();
    }
    game::SceneHandler& record() { return on<game::SceneHandler>("SceneHandler"); }
    AudioSource& sounds() { return on<AudioSource>(game::kUiSoundsName); }
    /// The names of the clips the controls' source plays now.
    std::vector<std::string> playing() {
        std::vector<std::string> names;
        for (const auto& v : sounds().voices()) names.push_back(v.clip->name());
        return names;
    }
};

}  // namespace

TEST_F(ScreenLife, TheControlsAnswerWithTheirSoundsAtTheSoundEffectVolume) {
    game::startInScene(world, "Menu");
    frames();
    // Changed after the scene has run a frame, so the source must follow the record and not a
    // volume it read when the scene opened.
    record().soundEffect = 0.25f;
    Canvas& canvas = world.canvas();
    canvas.editKey(EditKey::Tab);
    frames();
    EXPECT_EQ(playing(), std::vector<std::string>{"Focus"});
    EXPECT_FLOAT_EQ(sounds().volume, 0.25f);
    // With the first Tab above these make five, and the fifth stop is expected to be the options
    // button. The selection moves without a frame between the keys.
    canvas.editKey(EditKey::Tab);
    canvas.editKey(EditKey::Tab);
    canvas.editKey(EditKey::Tab);
    canvas.editKey(EditKey::Tab);
    frames();
    ASSERT_TRUE(canvas.selected());
    EXPECT_EQ(canvas.selected()->gameObject().name(), "OptionsButton");
    canvas.editKey(EditKey::Enter);  // Options
    frames();
    // find() serves as the test of visibility: the panel is found after the press and no longer
    // found after Escape.
    ASSERT_TRUE(world.find("Options"));
    canvas.editKey(EditKey::Escape);
    frames();
    // Counts single names instead of comparing the whole list, because earlier focus sounds may
    // still be playing.
    auto heard = playing();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Press"), 1) << "the press opened Options";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Back"), 1) << "Escape closed it";
    EXPECT_FALSE(world.find("Options"));
}

TEST_F(ScreenLife, AnErrorLineStandsUnderTheFieldItIsAboutAndBuzzes) {
    struct Case {
        const char* scene;
        // Pairs of a field's name and the text put into it before the message appears.
        std::vector<std::pair<const char*, const char*>> typed;
        const char* message;
        const char* under;  ///< the field it stands under; null: where the scene put it
        bool buzzes;
    };
    // The field can depend on what was typed. For the sign-in scene's "No fields can be left
    // empty." an empty form puts the line under Email, but once Email holds "Ann" it goes under
    // Password.
    const Case cases[] = {
        {"CreateSaveData", {}, "Username or password is incorrect.", "Password", true},
        {"CreateSaveData", {{"Email", "Ann"}}, "No fields can be left empty.", "Password", true},
        {"CreateSaveData", {}, "No fields can be left empty.", "Email", true},
        {"CreateSaveData", {}, "Signing in...", nullptr, false},
        {"CreateSaveData", {}, "An error has occurred. Please try again later.", nullptr, true},
        {"Sign Up", {{"Email", "a@b.com"}}, "No fields can be left empty", "UserName", true},
        {"Sign Up", {}, "Email confirmation does not match", "ConfirmEmail", true},
        {"Sign Up", {}, "Email must be in format", "Email", true},
        {"Sign Up", {}, "Password confirmation does not match", "ConfirmPassword", true},
        {"Sign Up", {}, "Password must contain at least 1 number", "Password", true},
        {"Sign Up", {}, "This username is already taken", "UserName", true},
        {"ForgotPass", {}, "The email entered is invalid.", "Email", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Opening the scene again for each row clears the typed text and puts the line back in its
        // place.
        game::startInScene(world, c.scene);
        frames();
        for (auto [field, text] : c.typed) on<InputField>(field).setText(text);
        auto& line = on<Text>("Error");
        // Taken before the message is set, as the place a line with no field of its own must keep.
        const glm::vec2 home = line.screenPosition();
        // Silences whatever opening the scene or filling the fields started, so a sound heard
        // later belongs to the message.
        sounds().stop();
        line.text = c.message;
        frames();
        if (c.under) {
            const auto& field = on<InputField>(c.under);
            // Screen y grows upwards, so below means smaller. Half the field's height under its
            // centre is its lower edge, and the line must lie between that edge and one
            // space.target further down.
            EXPECT_FLOAT_EQ(line.screenPosition().x, field.screenPosition().x);
            EXPECT_LT(line.screenPosition().y, field.screenPosition().y - field.size.y / 2)
                << "below the field";
            EXPECT_GT(line.screenPosition().y,
                      field.screenPosition().y - field.size.y / 2 - game::kTheme.space.target)
                << "and not as far as the next";
        } else {
            EXPECT_EQ(line.screenPosition(), home);
        }
        // Compares two truth values: a row that should buzz needs "Error" to be the only sound.
        EXPECT_EQ(playing() == std::vector<std::string>{"Error"}, c.buzzes);
    }
}

TEST_F(ScreenLife, TheChosenCharacterStandsOutInItsFrame) {
    game::startInScene(world, "Character Selection");
    // The choices follow one another in the same scene, so each round also checks that the button
    // chosen before has lost its mark.
    for (int chosen : {1, 3, 9}) {
        SCOPED_TRACE(chosen);
        const std::string n = std::to_string(chosen);
        on<Button>("Char" + n + "Button").press();
        frames();
        for (int k = 1; k <= 9; ++k) {
            GameObject* o = world.find("Char" + std::to_string(k) + "Button");
            if (!o) continue;  // the eighth is offered by the server only
            EXPECT_EQ(o->require<Button>().color == game::kTheme.colors.accent, k == chosen) << k;
        }
        auto& frame = on<UiElement>("Chosen Frame");
        EXPECT_EQ(frame.screenPosition(), on<Button>("Char" + n + "Button").screenPosition());
    }
}

TEST_F(ScreenLife, TheMenusCityDriftsAndWrapsWithoutTouchingTheGamesNumbers) {
    // The game's numbers the menu draws in a while, without its city's life and with it.
    auto drawnIn = [&](bool alive) {
        game::startInScene(world, "Menu");
        // Switched before the count is read, so both runs measure the same 300 frames, ten
        // seconds, and differ only in the city's life.
        on<game::CityLife>("City Life").gameObject().setActive(alive);
        // The difference of two counts is used, so numbers drawn while the scene was opening do
        // not matter.
        const std::uint64_t before = world.random().state().drawn;
        frames(300);
        return world.random().state().drawn - before;
    };
    EXPECT_EQ(drawnIn(true), drawnIn(false)) << "the city draws numbers of its own";

    game::startInScene(world, "Menu");
    auto& life = on<game::CityLife>("City Life");
    ASSERT_EQ(life.layers.size(), 2u);
    int changes = 0;
    bool before = life.windows.front().lit;
    float lowest = 0.0f;
    bool fell = false;
    // A few minutes of the menu.
    for (int i = 0; i < 30 * 180; ++i) {
        // One frame at a time, because a wrap or a flip between two looks would otherwise be
        // missed. The 5400 frames make 180 seconds.
        frames();
        for (auto& l : life.layers) {
            float x = l.object->transform().localPosition.x;
            lowest = std::min(lowest, x);
            EXPECT_GT(x, -l.width) << "wrapped round before its second copy ran out";
            EXPECT_LE(x, 0.0f);
        }
        // The comparison adds 1 for each flip, in either direction, so a window that lights and
        // darkens once counts 2.
        changes += life.windows.front().lit != before;
        before = life.windows.front().lit;
        // Latched, since the faller is hidden again after its fall.
        fell = fell || life.faller->activeSelf();
    }
    // A layer is moved on before its offset can be seen at a full -width, so having passed nine
    // tenths is taken as a full round.
    EXPECT_LT(lowest, -life.layers.front().width * 0.9f) << "the far layer went once round";
    EXPECT_GT(changes, 10) << "a window lit up and went dark, again and again";
    EXPECT_TRUE(fell) << "an enemy fell now and then";
}
