/*
 * Keeps one state record alive across scenes and in step with the save and preferences files.
 * `onCreate` settles which record is the live one, then `start` loads the save and applies the
 * graphics preset. `stored_` and `storedPreferences_` mirror what the files are known to hold, so
 * the saving methods can tell whether a write is due. `savePending_` marks a failed save, which
 * makes the next `Load` or `saveIfChanged` try again. `StartIEN` separately turns `LevelNum` into
 * a scene change.
 */
#include "state/scene_handler.h"

#include <fmt/format.h>

#include <algorithm>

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

// The registered names are plain strings, so renaming a member in C++ does not change them.
// `saveNotice` and the private bookkeeping are not registered.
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

// The graphics settings come before the early returns, so they are applied for every record
// created, even one that does not become live.
void SceneHandler::onCreate() {
    auto& graphics = world().graphics();
    graphics.targetFrameRate = 30;
    graphics.setResolution(engine::kScreenWidth, engine::kScreenHeight, true);
    if (controller) return;
    // The sign-in scene's own record neither becomes the live record nor is removed.
    if (world().activeSceneName() == "CreateSaveData") return;
    // The first record takes the slot and survives scene changes. A later one finds the slot
    // filled and has its object destroyed, so the state already gathered wins over a scene's fresh
    // copy.
    engine::Weak<SceneHandler>& live = *control;
    if (!live) {
        world().dontDestroyOnLoad(gameObject());
        live = this;
    } else if (!live.refersTo(this)) {
        world().destroy(gameObject());
    }
}

// Loading comes first because the file may replace `qualityLev`.
void SceneHandler::start() {
    Load();
    applyQuality();
}

// Six is the first count that raises the flag; nothing here lowers it again.
void SceneHandler::update() {
    if (ultimateNum > 5) ultimateActivate = true;
}

void SceneHandler::applyQuality() {
    int preset = presetForQuality(qualityLev);
    if (preset >= 0) world().graphics().setQualityLevel(preset, true);
}

std::optional<Data> readSaveFile(engine::World& world) {
    engine::Files& files = world.files();
    if (!files.exists(kSaveFileName)) return std::nullopt;
    std::string error;
    std::optional<Data> data;
    // A failed read and a refused stream both end with no data and a reason in `error`, so one
    // path below handles both. A missing file returned earlier, without a warning.
    if (auto bytes = files.read(kSaveFileName, kMaxSaveFileBytes, &error))
        data = readSaveStream(*bytes, &error);
    if (data) return data;
    auto aside = files.keepAside(kSaveFileName, kDamagedSaveSuffix, kDamagedSavesKept);
    world.log().warning(
        fmt::format("The save file {} could not be read ({}); {}", kSaveFileName, error,
                    aside ? fmt::format("kept it as {} (the {} newest damaged saves are kept)",
                                        *aside, kDamagedSavesKept)
                          : "it could not be moved aside"));
    return std::nullopt;
}

void SceneHandler::Load() {
    std::optional<Data> data = readSaveFile(world());
    if (!data) {
        // With no file, the present values count as stored, so `saveIfChanged` does not write a
        // record nobody has changed.
        stored_ = toData();
        if (!mini && world().activeSceneName() != "CreateSaveData")
            world().loadScene("CreateSaveData");
        return;
    }
    // Taken before the file's values overwrite the record.
    const int unsavedBest = highScore;
    highScore = data->highestScore;
    qualityLev = data->quality;
    ID = data->accountID;
    name = data->accountName;
    // A save without a preference reads as the first entry of the menu's list
    // (all twenty tracks), as a fresh record starts.
    musicType = data->accountMusic.value_or(kFreshMusicType);
    // Set before the best score is restored, so that it describes the file. With 900 unsaved and
    // 700 in the file, `stored_` holds 700 while the record goes back to 900 and is saved.
    stored_ = toData();
    if (savePending_) {
        // A best score is never given up for an older file: it waits in the
        // record for the save that keeps it, and this is the next chance.
        highScore = std::max(highScore, unsavedBest);
        Save();
    }
    // Only the start-up scene redirects, so a `Load` elsewhere does not pull the player out of the
    // scene.
    if (ID.empty() && world().activeSceneName() == "StartingApplication")
        world().loadScene("CreateSaveData");
}

Data SceneHandler::toData() const { return Data{highScore, qualityLev, ID, name, musicType}; }

void SceneHandler::Save() {
    // A record the reader would refuse leaves the last good save in place.
    std::string error;
    const auto bytes = writeReadableSaveStream(toData(), &error);
    // `writeAtomic` reports success as an empty text, so `saved` needs both a stream and no error.
    if (bytes) error = world().files().writeAtomic(kSaveFileName, *bytes);
    const bool saved = bytes && error.empty();
    savePending_ = !saved;
    if (saved) {
        stored_ = toData();
        if (saveNotice) {
            saveNotice->text.clear();
            saveNotice->gameObject().setActive(false);
        }
    } else {
        world().log().warning("The save file could not be written: " + error);
        notify("Your progress could not be saved: " + error);
    }
    // A `mini` record lasts for one save: its object goes whether or not the write worked, and the
    // preferences are left alone.
    if (mini) {
        world().destroy(gameObject());
        return;
    }
    savePreferencesIfChanged();
}

Preferences SceneHandler::preferences() const {
    return Preferences{charNum, char2Num, soundEffect, Music};
}

// Without a file, `p` equals the record's own values, so nothing is written until one of them
// changes.
void SceneHandler::loadPreferences() {
    const Preferences p = readPreferencesFile(world(), preferences());
    charNum = p.character;
    char2Num = p.character2;
    soundEffect = p.soundEffects;
    Music = p.music;
    storedPreferences_ = p;
}

void SceneHandler::savePreferencesIfChanged() {
    const Preferences now = preferences();
    // An empty optional equals no value, so a record that never loaded its preferences writes
    // them. After a failed write the stored copy stays old, and the next call tries again.
    if (storedPreferences_ == now) return;
    if (std::string error =
            world().files().writeAtomic(kPreferencesFileName, writePreferences(now));
        !error.empty())
        world().log().warning("The preferences could not be written: " + error);
    else
        storedPreferences_ = now;
}

void SceneHandler::saveIfChanged() {
    // `stored_` is tested before it is dereferenced; a record that has neither loaded nor saved
    // counts as changed.
    if (savePending_ || !stored_ || *stored_ != toData()) Save();
}

// `Save` may already have written the preferences; the second call covers the case where the save
// itself was up to date, and otherwise finds nothing to do.
void SceneHandler::onApplicationQuit() {
    if (!control->refersTo(this)) return;
    saveIfChanged();
    savePreferencesIfChanged();
}

void SceneHandler::notify(const std::string& text) {
    if (!saveNotice) return;
    saveNotice->text = text;
    saveNotice->gameObject().setActive(true);
}

// `Save` then writes a new file that keeps the score, quality and music but has an empty `ID`,
// which makes the next `Load` in the start-up scene go to "CreateSaveData".
void SceneHandler::deleteData() {
    world().files().remove(kSaveFileName);
    name.clear();
    ID.clear();
    Save();
    world().quit();
}

// The live record's object is marked to outlive scene loads, so it has to be destroyed explicitly.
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

// The first matching row is opened and ends the routine. A number without a row changes nothing,
// not even the time scale.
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
