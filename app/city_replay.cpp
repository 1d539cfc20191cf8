/*
 * Turns games of the level into replay files and plays such files back while checking them against
 * the recording. The recorder and the playback both attach to the world as replay taps: building
 * the level's scene sets up the engine's recorder or player, and the two frame hooks then feed it
 * frame by frame. A text header carries what play reads at the start; it is gathered as the scene
 * is built and put back by the playback's constructor, so that has to run before start(). Both
 * sides share one state hash and one way of writing the outcome, which makes the results
 * comparable. The reader checks the entries first, and the playback unpacks parsed values relying
 * on that.
 */
#include "app/city_replay.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <set>
#include <tuple>

#include "content/character_slot_data.h"
#include "enemies/difficulty.h"
#include "enemies/falling.h"
#include "platform/core/value.h"
#include "platform/net/http.h"
#include "platform/render/text.h"
#include "platform/sys/version.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"
#include "scenes/scenes.h"
#include "state/persistent_object.h"
#include "state/save_file.h"
#include "state/scene_handler.h"
#include "state/server_text.h"

namespace game {

namespace {

// Header entries besides "record.FIELD" and "setting.NAME".
constexpr const char* kGameVersion = "game-version";
constexpr const char* kScene = "scene";
constexpr const char* kSaveHighestScore = "save.highest-score";
constexpr const char* kSaveQuality = "save.quality";
constexpr const char* kDifficultyForward = "difficulty-forward";
// The prefixes keep field and setting names apart from each other and from the plain keys above.
constexpr std::string_view kRecordPrefix = "record.";
constexpr std::string_view kSettingPrefix = "setting.";
// Outcome entries.
constexpr const char* kEnding = "ending";
constexpr const char* kScore = "score";
constexpr const char* kKills = "kills";
constexpr const char* kShots = "shots";
constexpr const char* kGameTime = "game-time";
// Stored as the ending and compared letter for letter by a playback, so a new wording makes files
// with the old one report a different ending.
constexpr const char* kGameOver = "game over";

/// The character data the level's models read (each slot's build, beard and
/// hair): the server's lists, which change what the level holds, and which a
/// playback, asking no server, has only from the file. Written as the server
/// writes them, numbers joined by "*".
struct CharacterList {
    const char* key;
    // A pointer to member, so that recording, checking and restoring can all reach the list
    // through the same table.
    std::vector<int> CharacterSlotData::*list;
};
// A row added here is written, checked on reading and restored with no other change.
constexpr CharacterList kCharacterLists[] = {
    {"character-data.num", &CharacterSlotData::num},
    {"character-data.numB", &CharacterSlotData::numB},
    {"character-data.numH", &CharacterSlotData::numH},
};

// {3, 10, 2} becomes "3*10*2"; an empty list becomes empty text.
std::string joinNumbers(const std::vector<int>& numbers) {
    return fmt::format("{}", fmt::join(numbers, "*"));
}

/// The numbers of a list as joinNumbers writes it; nothing for other text.
std::optional<std::vector<int>> splitNumbers(const std::string& text) {
    // Empty text is what joinNumbers writes for an empty list, so it is a valid value and is
    // settled before any splitting.
    if (text.empty()) return std::vector<int>{};
    const std::vector<std::string> pieces = splitServerText(text);
    std::vector<int> numbers = serverNumbers(pieces);
    // The counts must agree: a text whose pieces do not each yield a number is refused whole
    // instead of coming back as a shorter list.
    if (numbers.size() != pieces.size()) return std::nullopt;
    return numbers;
}

/// What a file says, as a refusal line shows it: quoted, with every control
/// character and byte that is no UTF-8 escaped, so that nothing in it can start
/// a line of its own or reach the terminal as a command, and cut after
/// kShownCharacters characters.
constexpr std::size_t kShownCharacters = 60;
std::string shown(std::string_view text) {
    std::string out = "\"";
    std::size_t characters = 0;
    std::size_t i = 0;
    // The limit counts characters, not bytes: a multi-byte sequence counts once, and so does an
    // invalid byte.
    for (; i < text.size() && characters < kShownCharacters; ++characters) {
        const std::size_t length = engine::utf8SequenceAt(text, i);
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
        // U+0080 to U+009F are control characters too.
        const bool control = length == 2 && byte(0) == 0xC2 && byte(1) < 0xA0;
        // A length of 0 means no valid sequence starts here, so one byte is escaped and the scan
        // resumes at the next. A two-byte control character is escaped whole: the bytes C2 85 come
        // out as \xc2\x85.
        if (length == 0 || control) {
            const std::size_t n = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < n; ++k) out += fmt::format("\\x{:02x}", byte(k));
            i += n;
        } else if (length == 1) {
            // The quoting is borrowed for a single character and its outer quotes are cut off,
            // which leaves just the character or its escape.
            const std::string one = engine::quote(text.substr(i, 1));
            out += one.substr(1, one.size() - 2);
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    out += "\"";
    // Text is left over only when the limit stopped the loop. The size is that of the whole text:
    // 100 plain letters show 60 of them and then "... (100 bytes)".
    if (i < text.size()) out += fmt::format("... ({} bytes)", text.size());
    return out;
}

/// The settings that change how the level plays.
const std::vector<const engine::Setting*>& playSettings() {
    // This list decides what is recorded, what a file may set and what a playback restores.
    static const std::vector<const engine::Setting*> settings = {&kTwoPlayers};
    return settings;
}

/// The state record's fields that play reads: all but the account's, which the
/// level never reads and a replay handed to someone must not carry.
const std::vector<const engine::FieldInfo*>& playFields() {
    static const std::vector<const engine::FieldInfo*> fields = [] {
        // Fields named here are not recorded, and a file that sets one is refused, because the
        // reader looks names up in the filtered list.
        static const std::set<std::string> account = {"ID", "name", "musicType"};
        std::vector<const engine::FieldInfo*> out;
        for (const engine::FieldInfo* f : SceneHandler::staticType().allFields())
            if (!account.contains(f->name)) out.push_back(f);
        return out;
    }();
    return fields;
}

// Null when the persistent object or its record is absent; the hash and the header then go without
// the record's values.
const SceneHandler* stateRecord(const engine::World& world) {
    const engine::GameObject* o = world.find(kPersistentObjectName);
    return o ? o->getComponent<SceneHandler>() : nullptr;
}

template <class T>
const T* componentOf(const engine::World& world, const char* object) {
    const engine::GameObject* o = world.find(object);
    return o ? o->getComponent<T>() : nullptr;
}

/// The game-over panel is up: a controller went down its death path.
bool levelOver(const engine::World& world) {
    // Only player one's controller is asked. Without that object, or without its panel, the level
    // counts as still going.
    const auto* one = componentOf<PlayerMovement>(world, "Player");
    return one && one->gameOver && one->gameOver->activeSelf();
}

/// The game time the level's game ended at, whichever player's it was: the
/// frame it ends in may set time going again (a bot that starts the next game)
/// before the recording looks. The world's time while it plays.
double gameTimeOf(const engine::World& world) {
    // The earliest end wins: with ends at 81.5 and 90.25 the result is 81.5. A player who is
    // absent or has no end yet does not take part.
    std::optional<double> ended;
    for (const char* name : {"Player", "Player 2"})
        if (const auto* p = componentOf<PlayerMovementBase>(world, name))
            if (auto at = p->gameOverAt(); at && (!ended || *at < *ended)) ended = at;
    return ended ? *ended : world.time().time;
}

// Values are kept as text and compared as text. The game time is written in the shortest form that
// reads back to the same double, so even the smallest drift shows. The kills come from the caller,
// because the recorder has to take off those of earlier games.
std::map<std::string, std::string> outcomeOf(const engine::World& world, const char* ending,
                                             long long kills, std::int64_t shots) {
    const auto* one = componentOf<PlayerMovement>(world, "Player");
    return {{kEnding, ending},
            {kScore, std::to_string(one ? one->scoreInt : 0)},
            {kKills, std::to_string(kills)},
            {kShots, std::to_string(shots)},
            {kGameTime, fmt::format("{}", gameTimeOf(world))}};
}

/// The file for the `game`-th game recorded to `file` (counted from 1).
std::filesystem::path numbered(const std::filesystem::path& file, int game) {
    // The first game keeps the name as given; for "soak.replay" the third goes to "soak-3.replay"
    // in the same folder.
    if (game <= 1) return file;
    std::filesystem::path out = file;
    out.replace_filename(file.stem().string() + "-" + std::to_string(game) +
                         file.extension().string());
    return out;
}

/// A name for a new replay in the data folder: when the game ended, so that
/// names sort as the games came.
std::string freshName(const engine::Files& folder) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    // The first free name is taken: the bare time stamp, then "-2", "-3" and so on when several
    // games end within one second.
    for (int n = 1;; ++n) {
        std::string name =
            stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + kReplayExtension;
        if (!folder.exists(name)) return name;
    }
}

/// Removes the oldest replays of `folder` beyond the last kKeptReplays. By the
/// time each was written: the names of one second's games do not sort as they
/// came ("…-43-2" before "…-43"). Names break a tie of times, the shorter first.
void prune(engine::Files& folder) {
    struct Kept {
        std::filesystem::file_time_type written;
        std::string name;
        // Comparing lengths before names puts "-2" ahead of "-10". The view points into this
        // object's name, so a key must not outlive the comparison it is made for.
        auto key() const { return std::tuple(written, name.size(), std::string_view(name)); }
    };
    std::vector<Kept> kept;
    for (std::string& name : folder.names()) {
        // Other files in the folder neither count towards the limit nor get removed.
        if (!name.ends_with(kReplayExtension)) continue;
        std::error_code error;
        auto written = std::filesystem::last_write_time(folder.pathOf(name), error);
        // A file whose time cannot be read has no place in the order, so it is left where it is.
        if (!error) kept.push_back({written, std::move(name)});
    }
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.key() < b.key(); });
    // The addition stands on the left because the sizes are unsigned: with 5 files, 5 - 20 would
    // wrap round to a huge number. With 23 files, indexes 0 to 2 go.
    for (std::size_t i = 0; i + kKeptReplays < kept.size(); ++i) folder.remove(kept[i].name);
}

}  // namespace

// ---- the level's state ------------------------------------------------------------------

std::uint64_t hashLevel(const engine::World& world) {
    // Recording and playback must add the same values in the same order. A change to what is added
    // below gives other hashes than those of files already recorded.
    engine::StateHash h;
    // In the order they were made: the order the world keeps them in depends on
    // what was removed before.
    std::vector<const engine::GameObject*> live;
    // Persistent objects stay out, since they do not belong to the scene; the state record enters
    // further down by its chosen fields.
    world.forEachObject([&](const engine::GameObject& o) {
        if (!o.isTemplate() && !o.pendingDestroy() && o.activeInHierarchy() && !o.persistent())
            live.push_back(&o);
    });
    std::sort(live.begin(), live.end(), [](auto* a, auto* b) { return a->seq() < b->seq(); });
    h.add(std::uint64_t(live.size()));
    for (const engine::GameObject* o : live) h.add(o->name()).add(o->transform().position());
    // A player who is not there adds nothing, so one-player games need no placeholder.
    for (const char* name : {"Player", "Player 2"})
        if (const auto* p = componentOf<PlayerMovementBase>(world, name))
            h.add(p->HP).add(p->maxHP).add(p->score).add(p->scoreInt);
    for (const char* name : {"Reticle", "Reticle2"})
        if (const auto* r = componentOf<ReticleControllerBase>(world, name))
            h.add(r->bulletsToUse).add(r->ammuReserve);
    if (const SceneHandler* record = stateRecord(world))
        for (const engine::FieldInfo* f : playFields()) h.add(engine::formatValue(f->get(*record)));
    return h.value();
}

void LevelShots::look(const engine::World& world) {
    // Once the panel is up nothing more is counted, not even in the frame that raised it.
    // Recording and playback both look after their frame's work, so they leave out the same shots.
    if (levelOver(world)) return;
    if (const auto* reticle = componentOf<ReticleController>(world, "Reticle"))
        shots += counter.count(*reticle);
}

// Does nothing without the "Difficulty" object, so the scene has to be built before the call.
void bringDifficultyForward(engine::World& world, int times) {
    engine::GameObject* difficulty = world.find("Difficulty");
    for (int i = 0; difficulty && i < times; ++i)
        difficulty->require<DifficultyAmp>().UltimateMode();
}

// ---- recording --------------------------------------------------------------------------

LevelRecorder::LevelRecorder(engine::World& world, LevelRecordingOptions options)
    : world_(world), options_(std::move(options)) {
    // The world calls back into this object from here on, so the destructor has to detach it.
    world_.attachReplay(this);
}

LevelRecorder::~LevelRecorder() { world_.detachReplay(this); }

void LevelRecorder::sceneBuilding(const std::string& scene) {
    // A game left without its end (a script's scene switch) is no game to play back.
    recorder_.reset();
    // For any other scene no recorder is made, and the frame hooks do nothing until the level is
    // built again.
    if (scene != kReplayScene) return;
    header_.clear();
    header_[kGameVersion] = engine::buildVersion();
    header_[kScene] = scene;
    for (const engine::Setting* s : playSettings())
        header_[std::string(kSettingPrefix) + std::string(s->name)] = world_.settings().text(*s);
    // The values are taken while the scene is being built, before play can change them.
    if (const SceneHandler* record = stateRecord(world_))
        for (const engine::FieldInfo* f : playFields())
            header_[std::string(kRecordPrefix) + f->name] = engine::formatValue(f->get(*record));
    // The controllers read the save file back as they start.
    if (auto bytes = world_.files().read(kSaveFileName, kMaxSaveFileBytes))
        if (auto data = readSaveStream(*bytes)) {
            header_[kSaveHighestScore] = std::to_string(data->highestScore);
            header_[kSaveQuality] = std::to_string(data->quality);
        }
    // Zero is left out; a playback that finds no entry leaves the difficulty alone.
    if (options_.difficultyForward)
        header_[kDifficultyForward] = std::to_string(options_.difficultyForward);
    if (const auto* slots = componentOf<CharacterSlotData>(world_, kPersistentObjectName))
        for (const CharacterList& c : kCharacterLists) header_[c.key] = joinNumbers(slots->*c.list);
    // The tally may already hold kills from earlier games in this world. With 40 here and 65 at
    // the end, this game is credited with 25.
    killsAtStart_ = fallingEnemyTally(world_).kills;
    shots_ = {};
    recorder_ = std::make_unique<engine::ReplayRecorder>(world_, hashLevel);
}

void LevelRecorder::frameBegins(double unscaledDeltaTime) {
    if (recorder_) recorder_->frameBegins(unscaledDeltaTime);
}

void LevelRecorder::frameDone() {
    if (!recorder_) return;
    // The engine's recorder takes the frame in first, because finish() below may close the
    // recording, and the last frame has to be part of it.
    recorder_->frameDone();
    shots_.look(world_);
    // finish() empties recorder_, so a panel that stays up for more frames does not write the same
    // game twice.
    if (levelOver(world_)) finish(kGameOver);
}

void LevelRecorder::endOfRun() {
    // Without a file to record to, a game in progress is simply dropped.
    if (recorder_ && !options_.file.empty()) {
        // Only the run's own file gets a game cut short.
        options_.keepInDataFolder = false;
        // The same word outcomeDifferences uses for a playback that runs out of frames before game
        // over, so a game cut short can still match.
        finish("stopped");
    }
    recorder_.reset();
}

void LevelRecorder::finish(const char* ending) {
    // Moved out first, so that every way out of this method leaves no recording in progress.
    std::unique_ptr<engine::ReplayRecorder> recorder = std::move(recorder_);
    if (!recorder->complete()) {
        world_.log().info(fmt::format(
            "The replay of this game stopped at {} frames; it is not kept", recorder->frames()));
        return;
    }
    // Counted only past the check above, so a game that is not kept leaves no gap in the file
    // numbers.
    ++games_;
    write(recorder->finish(
        header_,
        outcomeOf(world_, ending, fallingEnemyTally(world_).kills - killsAtStart_, shots_.shots)));
}

void LevelRecorder::write(const std::string& bytes) {
    auto keep = [&](engine::Files& folder, const std::string& name) {
        folder.setOwnerOnly(true);
        // An empty string means success. A failed write is logged and the run goes on.
        if (std::string error = folder.writeAtomic(name, bytes); !error.empty()) {
            world_.log().warning("The replay of this game could not be written: " + error);
            return false;
        }
        written_.push_back(folder.pathOf(name));
        world_.log().notice("Replay of this game: " + written_.back().string());
        return true;
    };
    if (options_.keepInDataFolder) {
        engine::Files folder(world_.files().pathOf(kReplayFolder));
        // Pruning waits for a successful write, so a failed one costs no older replay.
        if (keep(folder, freshName(folder))) prune(folder);
    }
    if (!options_.file.empty()) {
        std::filesystem::path target = numbered(options_.file, games_);
        // A bare file name has no parent path, so the current folder stands in for it.
        engine::Files folder(target.has_parent_path() ? target.parent_path()
                                                      : std::filesystem::path("."));
        keep(folder, target.filename().string());
    }
}

// ---- playback ---------------------------------------------------------------------------

std::optional<engine::Replay> readLevelReplay(const std::filesystem::path& file, std::string* error,
                                              bool anyVersion) {
    auto refuse = [&](const std::string& why) -> std::optional<engine::Replay> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Made absolute so that a bare file name has a parent folder to open too.
    std::filesystem::path path = std::filesystem::absolute(file);
    engine::Files folder(path.parent_path());
    std::string why;
    auto bytes = folder.read(path.filename().string(), engine::kMaxReplayBytes, &why);
    if (!bytes) return refuse("it cannot be read (" + why + ")");
    std::optional<engine::Replay> replay = engine::decodeReplay(*bytes, &why);
    if (!replay) return refuse(why);
    const auto& h = replay->header;
    // A missing entry reads as empty text, so a file without a version or a scene fails the
    // comparisons below.
    auto entry = [&](const std::string& key) {
        auto it = h.find(key);
        return it == h.end() ? std::string() : it->second;
    };
    if (!anyVersion && entry(kGameVersion) != engine::buildVersion())
        return refuse(fmt::format(
            "it was recorded by Varnholt {}; this is Varnholt {}",
            entry(kGameVersion).empty() ? "of no known version" : shown(entry(kGameVersion)),
            engine::buildVersion()));
    if (entry(kScene) != kReplayScene)
        return refuse(fmt::format("it plays the scene {}, not the level", shown(entry(kScene))));
    // Everything it asks of the game must be there to be asked, before anything runs.
    for (const auto& [key, value] : h) {
        if (key.starts_with(kRecordPrefix)) {
            std::string name = key.substr(kRecordPrefix.size());
            // Both the name and the value are tested, because the playback dereferences the parsed
            // value without looking again.
            auto known = std::find_if(playFields().begin(), playFields().end(),
                                      [&](auto* f) { return f->name == name; });
            if (known == playFields().end() || !engine::parseValue(value))
                return refuse("it is damaged: it sets the state record's " + shown(name) + " to " +
                              shown(value));
        } else if (key.starts_with(kSettingPrefix)) {
            std::string name = key.substr(kSettingPrefix.size());
            auto known = std::find_if(playSettings().begin(), playSettings().end(),
                                      [&](auto* s) { return s->name == name; });
            // The value is tried on a scratch object; the running game's settings stay untouched
            // even if a later entry is refused.
            engine::Settings check;
            if (known == playSettings().end() || !check.set(**known, value).empty())
                return refuse("it is damaged: it sets the setting " + shown(name) + " to " +
                              shown(value));
        } else if (std::any_of(std::begin(kCharacterLists), std::end(kCharacterLists),
                               [&key = key](const CharacterList& c) { return key == c.key; })) {
            if (!splitNumbers(value))
                return refuse("it is damaged: its " + key + " is no list of numbers");
        } else if (key == kDifficultyForward) {
            // The soak brings it forward a few times; the ramp itself has its steps.
            int times = -1;
            const char* end = value.data() + value.size();
            auto [at, fault] = std::from_chars(value.data(), end, times);
            // The number must fill the whole text: "3x" stops before the end and is refused, as
            // are "-1", a value too large for an int and one above the ramp's steps.
            if (fault != std::errc() || at != end || times < 0 || times > DifficultyAmp::kSteps)
                return refuse("it is damaged: it brings the difficulty forward " + shown(value) +
                              " times");
        }
    }
    return replay;
}

LevelPlayback::LevelPlayback(engine::World& world, engine::Replay replay)
    : world_(world), replay_(std::move(replay)) {
    world_.attachReplay(this);
    // The replay plays the level alone: the leaderboard and the upload log hear
    // nothing of it.
    world_.shutDownHttp();
    // Refers to the member, since the parameter has been moved from by now.
    const auto& h = replay_.header;
    for (const engine::Setting* s : playSettings())
        if (auto it = h.find(std::string(kSettingPrefix) + std::string(s->name)); it != h.end())
            world_.settings().set(*s, it->second);
    // A new world may not have the persistent object yet; it is needed here, before the level is
    // built, to carry the recorded fields.
    engine::GameObject* persistent = world_.find(kPersistentObjectName);
    if (!persistent) persistent = &createPersistentObject(world_);
    SceneHandler& record = persistent->require<SceneHandler>();
    // Fields the file does not mention keep the values they have.
    for (const engine::FieldInfo* f : playFields())
        if (auto it = h.find(std::string(kRecordPrefix) + f->name); it != h.end())
            f->set(record, *engine::parseValue(it->second));
    if (auto* slots = persistent->getComponent<CharacterSlotData>())
        for (const CharacterList& c : kCharacterLists)
            if (auto it = h.find(c.key); it != h.end()) slots->*c.list = *splitNumbers(it->second);
    auto number = [&](const char* key) {
        auto it = h.find(key);
        return it == h.end() ? 0 : std::atoi(it->second.c_str());
    };
    // Written before start(), because the controllers read the save file as they start.
    if (h.contains(kSaveHighestScore))
        world_.files().writeAtomic(
            kSaveFileName,
            writeSaveStream(Data{number(kSaveHighestScore), number(kSaveQuality), "", "", ""}));
}

LevelPlayback::~LevelPlayback() { world_.detachReplay(this); }

void LevelPlayback::start() {
    // The switch builds the scene and so reaches sceneBuilding, which makes the player. The
    // difficulty comes after it, since its object belongs to the built level.
    world_.switchSceneNow(kReplayScene);
    auto it = replay_.header.find(kDifficultyForward);
    if (it != replay_.header.end()) bringDifficultyForward(world_, std::atoi(it->second.c_str()));
}

void LevelPlayback::sceneBuilding(const std::string& scene) {
    // Only the first build of the level starts the player; building it again does not begin the
    // replay anew.
    if (scene == kReplayScene && !player_)
        player_ = std::make_unique<engine::ReplayPlayer>(world_, replay_, hashLevel);
}

void LevelPlayback::frameBegins(double unscaledDeltaTime) {
    if (player_) player_->frameBegins(unscaledDeltaTime);
}

void LevelPlayback::frameDone() {
    if (!player_) return;
    player_->frameDone();
    // The same order as in the recorder: the engine's work on the frame, then the shots.
    shots_.look(world_);
}

std::string LevelPlayback::summary() const {
    const bool over = levelOver(world_);
    return levelSummary(world_, shots_.shots, over ? 1 : 0, over ? kGameOver : "still playing");
}

std::vector<std::string> LevelPlayback::outcomeDifferences() const {
    std::vector<std::string> out;
    // Before the last frame the totals are still growing, so comparing them would report
    // differences that mean nothing.
    if (!done()) return out;
    // The whole tally is used with nothing taken off, so the world must have no kills from before
    // the playback.
    auto now = outcomeOf(world_, levelOver(world_) ? kGameOver : "stopped",
                         fallingEnemyTally(world_).kills, shots_.shots);
    for (const char* key : {kEnding, kScore, kKills, kShots, kGameTime}) {
        auto recorded = replay_.outcome.find(key);
        // An entry the file lacks is skipped, not counted as a difference. One that differs reads
        // like "score 1200 (recorded 1250)".
        if (recorded != replay_.outcome.end() && recorded->second != now[key])
            out.push_back(fmt::format("{} {} (recorded {})", key, now[key], recorded->second));
    }
    return out;
}

bool LevelPlayback::differs() const {
    // Frame 0 stands for no difference. Without a player nothing was compared, and the answer is
    // false.
    return player_ && (player_->firstDifference() != 0 || !outcomeDifferences().empty());
}

// Reports the first thing that applies: nothing played, a hash that differed, frames still to
// come, another outcome, or a full match. A differing hash goes before the outcome because it
// names the frame where the game left the recording.
std::string LevelPlayback::verdict() const {
    if (!player_) return "replay: nothing was played back";
    if (std::size_t frame = player_->firstDifference())
        return fmt::format(
            "replay: the game state first differs from the recording at frame {} of {} ({})", frame,
            frameCount(),
            player_->lastMatch() ? fmt::format("it still matched at frame {}", player_->lastMatch())
                                 : std::string("no checked frame matched"));
    // An unfinished playback is reported as such, so a partial match cannot pass for a complete
    // one.
    if (!done())
        return fmt::format("replay: {} of {} frames played back, every state hash matched so far",
                           played(), frameCount());
    std::vector<std::string> differences = outcomeDifferences();
    if (!differences.empty())
        return fmt::format("replay: every state hash matched, but it ended with {}",
                           fmt::join(differences, ", "));
    return fmt::format(
        "replay: {} frames played back, every state hash matched ({} checked); score, kills, "
        "shots and game time as recorded",
        frameCount(), player_->checked());
}

}  // namespace game
