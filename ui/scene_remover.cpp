/*
 * Links a scene's controls and character models to the record on the persistent object, and
 * carries out the actions of its buttons. start fills the controls from the record; from then on
 * update copies levels, quality, volumes and preference into the record each frame, and the
 * character numbers one way or the other as the on flag says. Buttons either load a scene by name
 * or go through route, which records a destination number and loads "Loading". All of it reaches
 * the record through one cached handle: record() puts up with a missing object, while persistent()
 * requires it.
 */
#include "ui/scene_remover.h"

#include <fmt/format.h>

#include <charconv>

#include "content/server_command.h"
#include "leaderboard/score_uploading.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "ui/music_handler.h"

namespace game {

namespace {

using SR = SceneRemover;

// Entry i belongs to character i + 1 in this table and the two below. The field names in describe
// and the lookups by number both rest on that order.
constexpr std::array<SR::Object SR::*, 9> kModels = {&SR::char1, &SR::char2, &SR::char3,
                                                     &SR::char4, &SR::char5, &SR::char6,
                                                     &SR::char7, &SR::char8, &SR::char9};
constexpr std::array<SR::Object SR::*, 9> kModels2 = {&SR::char21, &SR::char22, &SR::char23,
                                                      &SR::char24, &SR::char25, &SR::char26,
                                                      &SR::char27, &SR::char28, &SR::char29};
constexpr std::array<SR::Label SR::*, 9> kNames = {&SR::char1n, &SR::char2n, &SR::char3n,
                                                   &SR::char4n, &SR::char5n, &SR::char6n,
                                                   &SR::char7n, &SR::char8n, &SR::char9n};

/// A preference stored as decimal text, as the list's index; nothing for text
/// that is not a whole number (empty or blank).
std::optional<int> preferenceIndex(const std::string& musicType) {
    // The whole text has to be consumed: "3" gives 3, while "3a" stops at the letter and " 3"
    // fails at the blank. "-1" does pass as a number, so the caller leaves the range to the list.
    int index = 0;
    const char* end = musicType.data() + musicType.size();
    auto [at, error] = std::from_chars(musicType.data(), end, index);
    if (error != std::errc() || at != end || musicType.empty()) return std::nullopt;
    return index;
}

}  // namespace

void SceneRemover::describe(engine::Describer<SceneRemover>& d) {
    d.field("LevelNum", &SR::LevelNum)
        .field("charNum", &SR::charNum)
        .field("char2Num", &SR::char2Num)
        .field("qualityNum", &SR::qualityNum)
        .field("on", &SR::on);
    for (std::size_t i = 0; i < 9; ++i) d.field(fmt::format("char{}", i + 1), kModels[i]);
    // The 2 is part of the name, not a tens digit: i = 3 gives "char24", player two's model of
    // character 4.
    for (std::size_t i = 0; i < 9; ++i) d.field(fmt::format("char2{}", i + 1), kModels2[i]);
    d.field("credits", &SR::credits)
        .field("options", &SR::options)
        .field("terms", &SR::terms)
        .field("leaderList", &SR::leaderList)
        .field("signOut", &SR::signOut)
        .field("musicSelector", &SR::musicSelector)
        .field("currentName", &SR::currentName);
    for (std::size_t i = 0; i < 9; ++i) d.field(fmt::format("char{}n", i + 1), kNames[i]);
    d.field("nameText", &SR::nameText)
        .field("musicPreference", &SR::musicPreference)
        .field("soundEf", &SR::soundEf)
        .field("music", &SR::music)
        .field("SceneHandler", &SR::SceneHandler);
    d.method("MainMenu", &SR::MainMenu)
        .method("Retry", &SR::Retry)
        .method("CharSel", &SR::CharSel)
        .method("Instruct", &SR::Instruct)
        .method("StartingApp", &SR::StartingApp)
        .method("signIn", &SR::signIn)
        .method("JoinUs", &SR::JoinUs)
        .method("ForgotPass", &SR::ForgotPass)
        .method("Information", &SR::Information)
        .method("Offline", &SR::Offline)
        .method("OfflineStatus", &SR::OfflineStatus)
        .method("Quit", &SR::Quit)
        .method("logOut", &SR::logOut)
        .method("logOutCancel", &SR::logOutCancel)
        .method("deleteData", &SR::deleteData)
        .method("Char1", &SR::Char1)
        .method("Char2", &SR::Char2)
        .method("Char3", &SR::Char3)
        .method("Char4", &SR::Char4)
        .method("Char5", &SR::Char5)
        .method("Char6", &SR::Char6)
        .method("Char7", &SR::Char7)
        .method("Char8", &SR::Char8)
        .method("Char9", &SR::Char9)
        .method("CreditsOn", &SR::CreditsOn)
        .method("CreditsOff", &SR::CreditsOff)
        .method("OptionsOn", &SR::OptionsOn)
        .method("OptionsOff", &SR::OptionsOff)
        .method("Q1", &SR::Q1)
        .method("Q2", &SR::Q2)
        .method("Q3", &SR::Q3)
        .method("Q4", &SR::Q4)
        .method("Q5", &SR::Q5)
        .method("Q6", &SR::Q6)
        .method("Controller", &SR::Controller)
        .method("DownloadLeaderboard", &SR::DownloadLeaderboard)
        .method("leaderOff", &SR::leaderOff)
        .method("UploadLeaderboard", &SR::UploadLeaderboard)
        .method("CoinGet", &SR::CoinGet);
}

// Numbers run from 1 to 9 in these three lookups. at() throws std::out_of_range for others, 0
// included, since it wraps to a huge index; callers therefore test the range first.
SR::Object& SceneRemover::model(int number) { return this->*kModels.at(std::size_t(number - 1)); }
SR::Object& SceneRemover::model2(int number) { return this->*kModels2.at(std::size_t(number - 1)); }
SR::Label& SceneRemover::nameLabel(int number) { return this->*kNames.at(std::size_t(number - 1)); }

engine::Text* SceneRemover::characterLabel(int number) {
    // Null stands for both a number outside 1 to 9 and a label the scene does not have;
    // PlayerTwoName then writes "none".
    return number >= 1 && number <= 9 ? nameLabel(number).get() : nullptr;
}

game::SceneHandler* SceneRemover::record() {
    // Looks the object up only while the handle is empty, so a scene that gains the persistent
    // object later still finds it. Callers must be ready for null.
    if (!SceneHandler) SceneHandler = world().find(kPersistentObjectName);
    engine::GameObject* persistentObject = SceneHandler.get();
    return persistentObject ? persistentObject->getComponent<game::SceneHandler>() : nullptr;
}

engine::GameObject& SceneRemover::persistent() {
    // For actions that cannot do without the object: it is required here, where record() merely
    // looks for it.
    if (!SceneHandler) SceneHandler = &world().require(kPersistentObjectName);
    return *SceneHandler;
}

template <class T>
T& SceneRemover::onPersistent() {
    return persistent().require<T>();
}

void SceneRemover::show(const Object& object, bool shown) {
    // A panel or model that this scene lacks is passed over, so one controller can serve scenes
    // with different parts.
    if (engine::GameObject* o = object.get()) o->setActive(shown);
}

// ---- the first frame -------------------------------------------------------------------

void SceneRemover::start() {
    SceneHandler = world().find(kPersistentObjectName);
    game::SceneHandler* handler =
        SceneHandler ? SceneHandler->getComponent<game::SceneHandler>() : nullptr;
    if (!handler) return;
    // A scene without a quality choice of its own keeps the player's.
    if (qualityNum == kQualityFromRecord) qualityNum = handler->qualityLev;

    // What the scene's controls show before the record's values reach them; a
    // copy from a control is held back until it shows the record's or the player's.
    soundCopy_.seen = soundEf ? soundEf->value : 0.0f;
    musicCopy_.seen = music ? music->value : 0.0f;
    preferenceCopy_.seen = musicPreference ? float(musicPreference->value) : 0.0f;
    preferenceCopy_.picks = musicPreference ? musicPreference->choices : 0;

    // The steps stop at the first one that cannot be carried out.
    auto* store = SceneHandler->getComponent<ServerCommand>();
    // Offline play hides the music choice. If the scene has no musicSelector to hide, the name and
    // both volumes are not filled in either, and no fromRecord mark is set.
    if (store && store->offlineMode) {
        if (!musicSelector) return;
        show(musicSelector, false);
    }
    // Text that is no whole number stops here; a number the list does not hold
    // selects nothing, and the steps go on.
    std::optional<int> preference = preferenceIndex(handler->musicType);
    if (!musicPreference || !preference) return;
    // Marked only when the list took the index, unlike the two volumes below, which are marked as
    // soon as they are set.
    if (musicPreference->select(*preference)) preferenceCopy_.fromRecord = true;
    if (!nameText) return;
    nameText->text = handler->name;
    if (!soundEf) return;
    soundEf->setValue(handler->soundEffect);
    soundCopy_.fromRecord = true;
    if (!music) return;
    music->setValue(handler->Music);
    musicCopy_.fromRecord = true;
}

// ---- each frame ---------------------------------------------------------------------------

void SceneRemover::update() {
    game::SceneHandler* handler = record();
    if (!handler) return;
    // These two go one way only. The controller's members are the source, so a value written
    // straight into the record is replaced at the next update.
    handler->LevelNum = LevelNum;
    handler->qualityLev = qualityNum;

    // A set char1 stands for the scene having models at all. With charNum 4, model and label 4
    // show and the other eight hide; a charNum outside 1 to 9 leaves everything as it was.
    if (char1 && charNum >= 1 && charNum <= 9) {
        for (int k = 1; k <= 9; ++k) {
            show(model(k), k == charNum);
            if (engine::Text* label = nameLabel(k).get()) label->setEnabled(k == charNum);
        }
        currentName = nameLabel(charNum);
    }
    // Player two may have no character: 0 is let through, matches no k and so hides all nine
    // models.
    if (char21 && char2Num >= 0 && char2Num <= 9)
        for (int k = 1; k <= 9; ++k) show(model2(k), k == char2Num);

    // With on set, this scene makes the choice and the record follows; otherwise the scene follows
    // the record. The models were shown above, before this copy, so a number taken from the record
    // appears on them at the next update.
    if (on) {
        handler->charNum = charNum;
        handler->char2Num = char2Num;
    } else {
        charNum = handler->charNum;
        char2Num = handler->char2Num;
    }

    // In this order, stopping at the first control the scene does not have.
    if (!soundEf) return;
    if (soundCopy_.mayWrite(soundEf->value)) handler->soundEffect = soundEf->value;
    if (!music) return;
    if (musicCopy_.mayWrite(music->value)) handler->Music = music->value;
    if (!musicPreference) return;
    // Kept as decimal text, the form preferenceIndex and musicGroup read: choice 2 becomes "2",
    // which plays slots 6 to 10.
    if (preferenceCopy_.mayWrite(float(musicPreference->value), musicPreference->choices))
        handler->musicType = std::to_string(musicPreference->value);
}

// ---- the buttons ----------------------------------------------------------------------------

void SceneRemover::route(Route route) {
    // The number goes into the member as well as the record, because update copies the member over
    // the record each frame and would undo a change made to the record alone.
    const int level = int(route);
    // The per-frame step hands the number over too, but a button pressed after
    // it in the frame would otherwise route on the old number.
    LevelNum = level;
    if (game::SceneHandler* handler = record()) handler->LevelNum = level;
    // A route may start from the pause panel, where the scale is 0; the time scale belongs to the
    // world, so it is put back before the next scene loads.
    world().setTimeScale(1.0f);
    // The same scene loads for each route; the destination travels as the number just recorded.
    world().loadScene("Loading");
}

void SceneRemover::MainMenu() {
    onPersistent<game::SceneHandler>().Save();
    route(Route::Menu);
}

void SceneRemover::Retry() {
    onPersistent<game::SceneHandler>().Save();
    auto& board = onPersistent<ScoreUploading>();
    // The two lists are emptied together, and before Download is called.
    board.num.clear();
    board.oName.clear();
    onPersistent<ServerCommand>().Download();
    route(Route::City);
}

void SceneRemover::CharSel() { route(Route::CharacterSelection); }
void SceneRemover::Instruct() { route(Route::HowToPlay); }

void SceneRemover::StartingApp() {
    // The lines below still use this object's nameText and the record, so they count on the load
    // not tearing the scene down within the call. No route is involved: LevelNum and the time
    // scale stay as they are.
    world().loadScene("StartingApplication");
    auto& handler = onPersistent<game::SceneHandler>();
    if (nameText) nameText->text = handler.name;
    handler.Save();
}

// These four load their scene by name without route, so the recorded level number and the time
// scale are left alone.
void SceneRemover::signIn() { world().loadScene("CreateSaveData"); }
void SceneRemover::JoinUs() { world().loadScene("Sign Up"); }
void SceneRemover::ForgotPass() { world().loadScene("ForgotPass"); }
void SceneRemover::Information() { world().loadScene("Information"); }

void SceneRemover::Offline() {
    // Sets the store's flags before leaving for the notice scene; with offlineMode on, the music
    // keeps to the first five tracks.
    auto& store = onPersistent<ServerCommand>();
    store.offlineMode = true;
    store.disableMe = true;
    world().loadScene("NoConnection");
}

void SceneRemover::OfflineStatus() {
    // Unlike Offline, this stays in the scene. With connectionStatus set, an information page
    // opened later makes no request and keeps the scene's own text.
    auto& store = onPersistent<ServerCommand>();
    store.connectionStatus = true;
    store.offlineMode = true;
    store.offlineChosen = true;
    // Chosen on the sign-in screen, which holds the store's per-frame step off.
    store.setEnabled(true);
}

void SceneRemover::Quit() { world().quit(); }
// Changes no data: it only opens the signOut panel, which logOutCancel closes again.
void SceneRemover::logOut() { show(signOut, true); }
void SceneRemover::logOutCancel() { show(signOut, false); }
void SceneRemover::deleteData() { onPersistent<game::SceneHandler>().deleteData(); }

void SceneRemover::Char9() {
    charNum = 9;
    auto& player = onPersistent<MusicHandler>();
    // Choosing the ninth character again must not cut off a special track that is already playing,
    // so the switch is made once.
    if (player.ultimate) return;
    player.ultimate = true;
    // The track that plays ends now, so the next frame starts a special one.
    if (engine::AudioSource* voice = player.aud.get()) voice->stop();
}

void SceneRemover::CreditsOn() {
    show(credits, true);
    // Counts openings of the credits: one more for each call, and nothing on closing.
    onPersistent<game::SceneHandler>().ultimateNum += 1;
}

void SceneRemover::CreditsOff() { show(credits, false); }
void SceneRemover::OptionsOn() { show(options, true); }

void SceneRemover::OptionsOff() {
    // The volumes and the music preference reach the record through update, not here, so what Save
    // finds is what the last update copied.
    onPersistent<game::SceneHandler>().Save();
    show(options, false);
}

void SceneRemover::chooseQuality(int choice) {
    // Handed over at once, as a route is: the options may close in this frame.
    qualityNum = choice;
    if (game::SceneHandler* handler = record()) handler->qualityLev = choice;
    int preset = presetForQuality(choice);
    // A negative preset leaves the graphics level as it is, though the choice itself is already in
    // the member and the record.
    if (preset >= 0) world().graphics().setQualityLevel(preset, true);
}

// Despite their names, Q5 and Q6 choose no quality: they close and open the terms panel.
void SceneRemover::Q5() { show(terms, false); }
void SceneRemover::Q6() { show(terms, true); }
void SceneRemover::Controller() {
    auto& handler = onPersistent<game::SceneHandler>();
    // Flips the mode in the record without saving it; OptionMarks takes the switch's wording from
    // the same flag.
    handler.joys = !handler.joys;
}

void SceneRemover::DownloadLeaderboard() {
    // Each opening calls Download again before the panel shows, while leaderOff just hides the
    // panel.
    onPersistent<ServerCommand>().Download();
    show(leaderList, true);
}

void SceneRemover::leaderOff() { show(leaderList, false); }

void SceneRemover::UploadLeaderboard() { onPersistent<ScoreUploading>().Upload(); }

void SceneRemover::CoinGet() {
    auto& voice = gameObject().require<engine::AudioSource>();
    // The volume is read from the record at each play, so a changed setting counts from the next
    // coin on.
    voice.volume = onPersistent<game::SceneHandler>().soundEffect;
    voice.playOneShot(clip);
}

}  // namespace game
