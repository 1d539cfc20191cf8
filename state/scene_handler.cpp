#include "state/scene_handler.h"

#include <fmt/format.h>

namespace game {

engine::PerWorld<engine::Weak<SceneHandler>, SceneHandler> SceneHandler::control;

int presetForQuality(int qualityLev) {
    switch (qualityLev) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 4;
        default:
            return -1;
    }
}

void SceneHandler::describe(engine::Describer<SceneHandler>& d) {
    d.field("name", &SceneHandler::name)
        .field("ID", &SceneHandler::ID)
        .field("musicType", &SceneHandler::musicType)
        .field("LevelNum", &SceneHandler::LevelNum)
        .field("charNum", &SceneHandler::charNum)
        .field("char2Num", &SceneHandler::char2Num)
        .field("highScore", &SceneHandler::highScore)
        .field("qualityLev", &SceneHandler::qualityLev)
        .field("ultimateNum", &SceneHandler::ultimateNum)
        .field("mini", &SceneHandler::mini)
        .field("ultimateActivate", &SceneHandler::ultimateActivate)
        .field("controller", &SceneHandler::controller)
        .field("joys", &SceneHandler::joys)
        .field("multiplayer", &SceneHandler::multiplayer)
        .field("soundEffect", &SceneHandler::soundEffect)
        .field("Music", &SceneHandler::Music)
        .method("Load", &SceneHandler::Load)
        .method("Save", &SceneHandler::Save)
        .method("deleteData", &SceneHandler::deleteData)
        .method("RetryConnecton", &SceneHandler::RetryConnecton);
}

void SceneHandler::onCreate() {
    auto& graphics = world().graphics();
    graphics.targetFrameRate = 30;
    graphics.setResolution(engine::kScreenWidth, engine::kScreenHeight, true);
    if (controller) return;
    // The sign-in scene's own record neither becomes the live record nor is removed.
    if (world().activeSceneName() == "CreateSaveData") return;
    engine::Weak<SceneHandler>& live = *control;
    if (!live) {
        world().dontDestroyOnLoad(gameObject());
        live = this;
    } else if (!live.refersTo(this)) {
        world().destroy(gameObject());
    }
}

void SceneHandler::start() {
    Load();
    applyQuality();
}

void SceneHandler::update() {
    if (ultimateNum > 5) ultimateActivate = true;
}

void SceneHandler::applyQuality() {
    int preset = presetForQuality(qualityLev);
    if (preset >= 0) world().graphics().setQualityLevel(preset, true);
}

void SceneHandler::Load() {
    engine::Files& files = world().files();
    bool haveFile = files.exists(kSaveFileName);
    if (haveFile) {
        std::string error;
        std::optional<Data> data;
        if (auto bytes = files.read(kSaveFileName, kMaxSaveFileBytes, &error))
            data = readSaveStream(*bytes, &error);
        if (data) {
            highScore = data->highestScore;
            qualityLev = data->quality;
            ID = data->accountID;
            name = data->accountName;
            // A save without a preference reads as the first entry of the menu's
            // list (all twenty tracks), as a fresh record starts.
            musicType = data->accountMusic.value_or(kFreshMusicType);
            if (ID.empty() && world().activeSceneName() == "StartingApplication")
                world().loadScene("CreateSaveData");
            return;
        }
        // An unreadable save is kept aside, never overwritten, and the game goes
        // on as if there were none.
        auto aside = files.keepAside(kSaveFileName, ".corrupt");
        world().log().info(fmt::format("The save file {} could not be read ({}); {}", kSaveFileName,
                                       error, aside ? "kept it as " + *aside : "left it in place"));
    }
    if (!mini && world().activeSceneName() != "CreateSaveData") world().loadScene("CreateSaveData");
}

Data SceneHandler::toData() const { return Data{highScore, qualityLev, ID, name, musicType}; }

void SceneHandler::Save() {
    // A record the reader would refuse leaves the last good save in place.
    std::string error;
    const auto bytes = writeReadableSaveStream(toData(), &error);
    if (bytes) error = world().files().writeAtomic(kSaveFileName, *bytes);
    const bool saved = bytes && error.empty();
    if (!saved) world().log().info("The save file could not be written: " + error);
    if (!saved) {
        notify("Your progress could not be saved: " + error);
    } else if (saveNotice) {
        saveNotice->text.clear();
        saveNotice->gameObject().setActive(false);
    }
    if (mini) world().destroy(gameObject());
}

void SceneHandler::notify(const std::string& text) {
    if (!saveNotice) return;
    saveNotice->text = text;
    saveNotice->gameObject().setActive(true);
}

void SceneHandler::deleteData() {
    world().files().remove(kSaveFileName);
    name.clear();
    ID.clear();
    Save();
    world().quit();
}

void SceneHandler::RetryConnecton() {
    world().loadScene("StartingApplication");
    world().destroy(gameObject());
}

namespace {
struct RouteScene {
    Route route;
    const char* scene;
    bool inBackground;  ///< loaded in the background, else at once
};
constexpr RouteScene kRouteScenes[] = {
    {Route::City, "City", false},
    {Route::Menu, "Menu", true},
    {Route::CharacterSelection, "Character Selection", false},
    {Route::HowToPlay, "HowToPlay", true},
};
}  // namespace

engine::Routine SceneHandler::StartIEN() {
    const int level = LevelNum;
    for (const RouteScene& target : kRouteScenes) {
        if (int(target.route) != level) continue;
        world().setTimeScale(1.0f);
        if (target.inBackground)
            co_await world().loadSceneAsync(target.scene);
        else
            world().loadScene(target.scene);
        co_return;
    }
}

}  // namespace game
