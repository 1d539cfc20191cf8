// "StartingApplication", "Loading" and "LoadingAssets": the start-up road.
#include "content/character_slot_data.h"
#include "content/content_scenes.h"
#include "content/server_command.h"
#include "leaderboard/score_uploading.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"
#include "state/start_up.h"

namespace game {

namespace {

// Scene values of a freshly created state record.
constexpr float kSoundEffectVolume = 1.0f;
constexpr float kMusicVolume = 0.7f;
constexpr const char* kDefaultMusicType = "0";

engine::GameObject& camera(engine::World& world) {
    auto& cam = world.createObject("Main Camera");
    cam.transform().localPosition = {0.0f, 0.0f, -10.0f};
    cam.addComponent<engine::Camera>();
    return cam;
}

engine::Text& label(engine::World& world, const std::string& name, const std::string& text,
                    glm::vec2 at, int fontSize, glm::vec2 size = {700.0f, 40.0f}) {
    auto& object = world.createObject(name);
    auto& t = object.addComponent<engine::Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.size = size;
    t.setScreenPosition(at);
    return t;
}

}  // namespace

engine::GameObject& createPersistentObject(engine::World& world) {
    // The state record and the services that outlive scenes.
    auto& persistent = world.createObject("SceneHandler");
    auto& record = persistent.addComponent<SceneHandler>();
    record.mini = false;
    record.controller = false;
    record.multiplayer = false;
    record.soundEffect = kSoundEffectVolume;
    record.Music = kMusicVolume;
// g++ 12 at -O2 and above takes this copy of a one-character literal for an
// overlapping memcpy (GCC bug 105329).
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    record.musicType = kDefaultMusicType;
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
    persistent.addComponent<ServerCommand>();
    persistent.addComponent<ScoreUploading>();
    persistent.addComponent<CharacterSlotData>();
    persistent.addComponent<engine::AudioSource>();
    // Across the top of every scene, over everything, while saving fails.
    auto& notice = world.createObject("Save notice", &persistent);
    auto& noticeText = notice.addComponent<engine::Text>();
    noticeText.fontSize = 16;
    noticeText.size = {780.0f, 28.0f};
    noticeText.color = {1.0f, 0.55f, 0.45f, 1.0f};
    noticeText.overlay = true;
    noticeText.raycastTarget = false;
    noticeText.setScreenPosition({400.0f, 464.0f});
    notice.setActive(false);
    record.saveNotice = noticeText;
    return persistent;
}

namespace {

void buildStartingApplication(engine::World& world) {
    camera(world);
    createPersistentObject(world);
    world.createObject("StartApplication").addComponent<StartApplication>();
    label(world, "Title", "VARNHOLT", {400.0f, 280.0f}, 56, {700.0f, 80.0f});
    label(world, "Subtitle", "Starting...", {400.0f, 200.0f}, 22);
}

void buildLoading(engine::World& world) {
    camera(world);
    world.createObject("SceneLoader").addComponent<SceneLoader>();
    label(world, "LoadingText", "Loading...", {400.0f, 240.0f}, 28);
}

void buildLoadingAssets(engine::World& world) {
    camera(world);
    auto& progress = label(world, "LoadingText", "", {400.0f, 240.0f}, 24);
    progress.gameObject().addComponent<LoadingScreenData>();
    addLoadingAssetsVisuals(world);
}

}  // namespace

void registerStartScenes(engine::World& world) {
    world.registerScene("StartingApplication", buildStartingApplication);
    world.registerScene("Loading", buildLoading);
    world.registerScene("LoadingAssets", buildLoadingAssets);
}

}  // namespace game
