/*
 * Sets up a world in which menu code can be driven without the real menu scene. A test adjusts the
 * controls, then calls start(), which writes a save file, creates the persistent object and
 * switches to "Probe"; building that scene reads the controls and wires up the controller. From
 * there the test runs frames, calls the controller's methods by name and looks at the record in
 * memory or at the save file on disk. Changes to the controls after start() count only when
 * "Probe" is built again.
 */
#pragma once
// A world with the game's scenes, its persistent object, and a small scene
// "Probe" whose controller carries the controls a test asks for.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "content/server_command.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "scenes/scenes.h"
#include "state/save_file.h"
#include "state/scene_handler.h"
#include "support/temp_dir.h"
#include "ui/music_handler.h"
#include "ui/scene_remover.h"

namespace ui_test {

/// Which of the controller's references the probe scene fills.
struct Controls {
    // A false value leaves that reference of the controller unset, for tests of a scene that lacks
    // the control.
    bool selector = true, preference = true, nameText = true, soundEf = true, music = true;
    bool models = true, models2 = true;
    bool on = false;
    int charNum = 1, char2Num = 0;
    int qualityNum = game::SceneRemover::kQualityFromRecord;
    // The scene's own values of its controls, before the record's reach them.
    float soundDefault = 0.25f, musicDefault = 0.35f;
    // A position in the list of options, counted from 0: 2 is "6-10".
    int preferenceDefault = 2;
};

// The scene builder registered in the constructor holds a pointer to this object, which therefore
// has to stay where it is. The folder is declared before the world and so outlives it.
struct MenuWorld {
    testing_support::TempDir dir;
    engine::World world;
    Controls controls;
    /// The probe scene's controller (empty once another scene replaced it).
    engine::Weak<game::SceneRemover> controller;

    MenuWorld() {
        world.log().setEcho(false);
        world.files().setFolder(dir.path());
        game::registerScenes(world);
        world.registerScene("Probe", [this](engine::World& w) { buildProbe(w); });
    }

    /// Starts in "Probe" with a save file that holds `saved`, as `--scene` does.
    void start(const game::Data& saved = {120, 1, "ID7", "Ann", "3"}) {
        // The file has to be there before the persistent object, whose record reads it. That
        // reading is done only after a frame has run, so tests that need the saved values call
        // frames() first.
        ASSERT_EQ(world.files().writeAtomic(game::kSaveFileName, game::writeSaveStream(saved)), "");
        game::createPersistentObject(world);
        world.switchSceneNow("Probe");
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }

    // Looked up by name on each call; the record, the store and the music player are all
    // components of this one object.
    engine::GameObject& persistent() { return *world.find("SceneHandler"); }
    game::SceneHandler& record() { return persistent().require<game::SceneHandler>(); }
    game::ServerCommand& store() { return persistent().require<game::ServerCommand>(); }
    game::MusicHandler& player() { return persistent().require<game::MusicHandler>(); }
    // Reads the file back from disk, so it shows what was really stored and not what the record
    // holds. The result is empty if the file can't be read or its bytes can't be decoded.
    std::optional<game::Data> saved() {
        auto bytes = world.files().read(game::kSaveFileName, game::kMaxSaveFileBytes);
        return bytes ? game::readSaveStream(*bytes) : std::nullopt;
    }

    /// Runs a public method as a button bound to it would.
    void call(const std::string& method) {
        // Finds the method in the type's table by its name, so a misspelt or unlisted name fails
        // the test. The controller must still exist, which means "Probe" is the current scene.
        const engine::MethodInfo* m = controller->type().method(method);
        ASSERT_NE(m, nullptr) << method;
        m->call(*controller);
    }
    // A reference whose object is gone counts as not shown. Only the object's own switch is looked
    // at, not its parents'.
    bool shown(const engine::Weak<engine::GameObject>& o) { return o && o->activeSelf(); }

    template <class T>
    T& element(engine::World& w, const std::string& name) {
        return w.createObject(name).addComponent<T>();
    }

private:
    void buildProbe(engine::World& w) {
        auto& c = w.createObject("SceneRemover").addComponent<game::SceneRemover>();
        // Set again at each build, so after a return to "Probe" it refers to the new controller.
        controller = &c;
        c.LevelNum = 2;
        c.on = controls.on;
        c.charNum = controls.charNum;
        c.char2Num = controls.char2Num;
        c.qualityNum = controls.qualityNum;
        auto panel = [&](const char* name) {
            auto& p = w.createObject(name);
            // Panels start hidden, so one that is shown later was opened by the code under test.
            p.setActive(false);
            return &p;
        };
        c.credits = panel("credits");
        c.options = panel("options");
        c.terms = panel("terms");
        c.leaderList = panel("leaderList");
        c.signOut = panel("signOut");
        if (controls.selector) c.musicSelector = &w.createObject("musicSelector");
        if (controls.preference) {
            auto& list = element<engine::Dropdown>(w, "musicPreference");
            // The positions match the music types that the music player's tests use: 0 plays all
            // tracks, 3 plays 11 to 15.
            list.options = {"All", "1-5", "6-10", "11-15", "16-20"};
            list.value = controls.preferenceDefault;
            c.musicPreference = &list;
        }
        if (controls.nameText) {
            auto& text = element<engine::Text>(w, "nameText");
            text.text = "from the scene";
            c.nameText = &text;
        }
        if (controls.soundEf) {
            auto& slider = element<engine::Slider>(w, "soundEf");
            slider.value = controls.soundDefault;
            c.soundEf = &slider;
        }
        if (controls.music) {
            auto& slider = element<engine::Slider>(w, "music");
            slider.value = controls.musicDefault;
            c.music = &slider;
        }
        // The first row is char1 to char9 with a name label each, the second char21 to char29
        // without labels; the names of the two rows never clash.
        for (int k = 1; k <= 9; ++k) {
            if (controls.models) {
                c.model(k) = &w.createObject(fmt::format("char{}", k));
                auto& name = element<engine::Text>(w, fmt::format("char{}n", k));
                name.text = fmt::format("Name {}", k);
                c.nameLabel(k) = &name;
            }
            if (controls.models2) c.model2(k) = &w.createObject(fmt::format("char2{}", k));
        }
        c.clip = engine::AudioClip::tone("Coin", 0.1);
        c.gameObject().addComponent<engine::AudioSource>();
    }
};

// Doesn't call start() itself, so a test can change the controls first.
struct Menu : ::testing::Test, MenuWorld {};

}  // namespace ui_test
