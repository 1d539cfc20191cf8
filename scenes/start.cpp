// "StartingApplication", "Loading" and "LoadingAssets": the start-up road.
#include "art/character_figures.h"
#include "art/city_art.h"
#include "art/special_soundtrack.h"
#include "content/character_slot_data.h"
#include "content/server_command.h"
#include "leaderboard/score_uploading.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "startup/start_up.h"
#include "state/persistent_object.h"
#include "state/save_file.h"
#include "state/scene_handler.h"
#include "ui/music_handler.h"
#include "ui/ui_sounds.h"

namespace game {

namespace {

// Scene values of a freshly created state record.
constexpr float kSoundEffectVolume = 1.0f;
constexpr float kMusicVolume = 0.7f;

// clang-format off
//                               name           text           at             size        font
constexpr LabelLayout kSubtitle {"Subtitle",    "Starting...", {400, 150},    {700, 30},  kTheme.type.subheading, Tone::Muted};
constexpr LabelLayout kLoading  {"LoadingText", "Loading...",  {400, 150},    {700, 30},  kTheme.type.subheading, Tone::Muted};
constexpr LabelLayout kProgress {"LoadingText", "",            {400, 158},    {700, 24},  kTheme.type.caption};
constexpr LabelLayout kSaveNotice{"Save notice", "",           {400, 444},    {752, 24},  kTheme.type.caption,    Tone::Error};
// clang-format on

}  // namespace

engine::GameObject& createPersistentObject(engine::World& world) {
    // The state record and the services that outlive scenes.
    auto& persistent = world.createObject(kPersistentObjectName);
    auto& record = persistent.addComponent<SceneHandler>();
    record.mini = false;
    record.controller = false;
    record.multiplayer = false;
    record.soundEffect = kSoundEffectVolume;
    record.Music = kMusicVolume;
    record.musicType = kFreshMusicType;
    record.char2Num = kPlayerTwoCharacter;
    // The characters and volumes of the last run, over the scene values.
    record.loadPreferences();
    auto& store = persistent.addComponent<ServerCommand>();
    // The characters' own skins and hair, until the downloads replace them.
    for (int n = 1; n <= 8; ++n) {
        store.setSharedMaterial("chat" + std::to_string(n), builtInSkin(n));
        store.setSharedMaterial("Hai" + std::to_string(n), builtInHair(n));
    }
    persistent.addComponent<ScoreUploading>();
    persistent.addComponent<CharacterSlotData>();
    persistent.addComponent<engine::AudioSource>();
    // Across the top of every scene, over everything, while saving fails.
    auto& noticeText = label(world, kSaveNotice, &persistent);
    noticeText.color = {1.0f, 0.55f, 0.45f, 1.0f};
    noticeText.overlay = true;
    noticeText.raycastTarget = false;
    noticeText.gameObject().setActive(false);
    record.saveNotice = noticeText;
    // The controls' own sounds, on a source of their own beside the music's.
    auto& sounds = world.createObject(kUiSoundsName, &persistent);
    sounds.addComponent<engine::AudioSource>();
    auto& ui = sounds.addComponent<UiSounds>();
    ui.focus = art::sound(art::Sound::Focus);
    ui.press = art::sound(art::Sound::Press);
    ui.back = art::sound(art::Sound::Back);
    ui.error = art::sound(art::Sound::Error);
    auto& music = persistent.addComponent<MusicHandler>();
    const auto& special = specialSoundtrack();
    music.sm1 = special[0];
    music.sm2 = special[1];
    music.sm3 = special[2];
    music.sm4 = special[3];
    music.sm5 = special[4];
    return persistent;
}

void startInScene(engine::World& world, const std::string& scene) {
    engine::GameObject* persistent = world.find(kPersistentObjectName);
    if (!persistent) persistent = &createPersistentObject(world);
    // The save of a fresh record, as sign-in would leave it but without an account,
    // where there is none that can be read (a damaged one is kept aside).
    if (!readSaveFile(world))
        world.files().writeAtomic(kSaveFileName,
                                  writeSaveStream(persistent->require<SceneHandler>().toData()));
    world.switchSceneNow(scene);
}

namespace {

void buildStartingApplication(engine::World& world) {
    menu::backdrop(world);
    createPersistentObject(world);
    world.createObject("StartApplication").addComponent<StartApplication>();
    menu::logo(world, {400, 280}, 0.9f);
    label(world, kSubtitle);
}

void buildLoading(engine::World& world) {
    menu::backdrop(world);
    world.createObject("SceneLoader").addComponent<SceneLoader>();
    menu::logo(world, {400, 280}, 0.9f);
    label(world, kLoading);
}

void buildLoadingAssets(engine::World& world) {
    menu::backdrop(world);
    menu::logo(world, {400, 330}, 0.8f);
    auto& progress = label(world, kProgress);
    progress.gameObject().addComponent<LoadingScreenData>();
    addLoadingAssetsVisuals(world);
}

}  // namespace

void registerStartScenes(engine::World& world) {
    world.registerScene("StartingApplication", buildStartingApplication);
    world.registerScene("Loading", buildLoading);
    world.registerScene("LoadingAssets", menu::comingIn(buildLoadingAssets));
}

}  // namespace game
