// varnholt: the game. Runs in a window, or headless with a fixed frame time for
// scripts, tests and bots; also reads and writes save files.
#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>

#include "app/city_replay.h"
#include "app/script.h"
#include "app/settings.h"
#include "app/window_run.h"
#include "bot/autoplay.h"
#include "platform/core/world.h"
#include "platform/sdl/offscreen.h"
#include "platform/sys/quit_signals.h"
#include "scenes/scenes.h"
#include "state/persistent_object.h"
#include "state/save_file.h"
#include "state/scene_handler.h"

namespace {

std::optional<std::string> readFile(const std::string& path, std::size_t limit,
                                    std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, std::size_t(in.gcount()));
        if (bytes.size() > limit) {
            *error = path + " is larger than any file of its kind";
            return std::nullopt;
        }
    }
    return bytes;
}

int saveShow(const std::string& path) {
    std::string error;
    auto bytes = readFile(path, game::kMaxSaveFileBytes, &error);
    std::optional<game::Data> data;
    if (bytes) data = game::readSaveStream(*bytes, &error);
    if (!data) {
        std::cerr << "varnholt: " << path << " is not a valid save file: " << error << "\n";
        return 1;
    }
    std::cout << "highestScore: " << data->highestScore << "\n"
              << "quality: " << data->quality << "\n"
              << "accountID: " << engine::quote(data->accountID) << "\n"
              << "accountName: " << engine::quote(data->accountName) << "\n"
              << "accountMusic: "
              << (data->accountMusic ? engine::quote(*data->accountMusic) : "null") << "\n";
    return 0;
}

int saveWrite(const std::string& path, const game::Data& data) {
    std::filesystem::path target(path);
    engine::Files files(target.has_parent_path() ? target.parent_path()
                                                 : std::filesystem::path("."));
    std::string error;
    const auto bytes = game::writeReadableSaveStream(data, &error);
    if (!bytes) {
        std::cerr << "varnholt: refusing to write " << path << ": " << error << "\n";
        return 1;
    }
    if (error = files.writeAtomic(target.filename().string(), *bytes); !error.empty()) {
        std::cerr << "varnholt: " << error << "\n";
        return 1;
    }
    return 0;
}

void runHeadless(engine::World& world, long frames) {
    for (long i = 0; (frames < 0 || i < frames) && !world.quitRequested(); ++i)
        world.runFrame(app::kHeadlessFrameTime);
}

/// Ten minutes of game time at the headless frame rate.
constexpr long kUnattendedFrames = 18000;

/// The signal that asked a headless playback to stop, or 0: it stops between
/// frames and removes its folder, where the signal's default would leave it.
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void requestStop(int signal) { stopRequested = signal; }
void stopBetweenFrames() {
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

/// A data folder of a playback's own, removed afterwards: the level writes its
/// save file as it ends, and the player's must not change.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnholt-replay-XXXXXX");
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Plays a replay back, in the window at its pace or headless as fast as it goes.
/// Returns 1 when the game went otherwise than recorded, 2 when the file was
/// refused (before anything was played), else 0.
int playReplay(engine::Settings settings) {
    // From the start, so that no signal finds the folder made and the handler
    // not yet there; a window takes them as its own close.
    if (settings.on(app::kHeadless)) stopBetweenFrames();
    const std::string file = settings.text(app::kReplay);
    for (const engine::Setting* other : {&app::kScript, &app::kAutoplay, &app::kRecord})
        if (!settings.text(*other).empty()) {
            std::cerr << "varnholt: --replay plays a recorded game by itself; leave out --"
                      << other->name << "\n";
            return 2;
        }
    std::string error;
    std::optional<engine::Replay> replay =
        game::readLevelReplay(file, &error, settings.on(app::kAnyVersion));
    if (!replay) {
        std::cerr << "varnholt: cannot play " << file << ": " << error << "\n";
        return 2;
    }
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        std::cerr << "varnholt: cannot make a folder to play the replay in\n";
        return 1;
    }
    engine::World world;
    world.settings() = std::move(settings);
    const engine::Settings& s = world.settings();
    world.log().setVerbose(s.on(app::kVerbose));
    world.files().setFolder(scratch.path());
    game::registerScenes(world);
    game::LevelPlayback playback(world, std::move(*replay));
    playback.start();
    if (!s.on(app::kHeadless)) {
        app::WindowOptions window;
        window.windowed = s.on(app::kWindowed);
        window.drawing = engine::sdl::drawingNamed(s.text(app::kDrawing))
                             .value_or(engine::sdl::Drawing::Automatic);
        if (auto frames = s.count(app::kFrames)) window.frames = *frames;
        if (app::runReplayWindowed(world, playback, window, &error))
            return playback.differs() ? 1 : 0;
        std::cerr << "varnholt: no window (" << error << "); playing the replay headless\n";
    }
    auto offscreen = engine::sdl::installOffscreen(world);
    stopBetweenFrames();
    while (!playback.done() && !world.quitRequested() && !stopRequested)
        world.runFrame(playback.nextDeltaTime());
    std::cout << playback.summary() << "\n" << playback.verdict() << std::endl;
    // Stopped by a signal: the status a shell gives a process the signal ended.
    if (stopRequested) return 128 + stopRequested;
    return playback.differs() ? 1 : 0;
}

int runGame(engine::Settings settings) {
    const std::string scriptPath = settings.text(app::kScript);
    const std::string scene = settings.text(app::kScene);
    const bool autoplay = settings.on(app::kAutoplay);
    // Frames beyond what a long counts are as good as no end at all.
    const std::optional<std::uint64_t> frameLimit = settings.count(app::kFrames);
    const long frames =
        frameLimit ? long(std::min<std::uint64_t>(*frameLimit, std::numeric_limits<long>::max()))
                   : -1;
    // A script is read whole before anything starts, so a malformed line costs nothing.
    std::optional<std::vector<app::ScriptCommand>> script;
    if (!scriptPath.empty()) {
        std::string error;
        auto text = readFile(scriptPath, 4 << 20, &error);
        if (text) script = app::parseScript(*text, scriptPath, &error);
        if (!script) {
            std::cerr << "varnholt: " << error << "\n";
            return 2;
        }
    }

    engine::World world;
    world.settings() = std::move(settings);
    const engine::Settings& s = world.settings();
    world.log().setVerbose(s.on(app::kVerbose));
    std::string dataDir = s.text(app::kDataDir);
    world.files().setFolder(dataDir.empty() ? engine::defaultDataFolder()
                                            : std::filesystem::path(dataDir));
    // Better to stop now than to play games whose scores cannot be kept.
    if (std::string error = world.files().checkWritable(); !error.empty()) {
        std::cerr << "varnholt: the data folder cannot hold the save file (" << error
                  << "); choose another with --data-dir\n";
        return 1;
    }
    // One game a folder, before anything is written there: the log, the save.
    std::string lockError;
    std::optional<engine::FolderLock> folderLock =
        engine::FolderLock::take(world.files().folder(), &lockError);
    if (!folderLock) {
        std::cerr << "varnholt: the data folder " << world.files().folder().string()
                  << " is in use: " << lockError
                  << "; close that game first, or choose another folder with --data-dir\n";
        return 1;
    }
    if (!world.log().openFile(world.files().pathOf("varnholt.log")))
        std::cerr << "varnholt: cannot write the log file in " << world.files().folder() << "\n";
    const std::optional<std::uint64_t> seed = s.count(app::kSeed);
    world.seedRandom(seed ? *seed : std::random_device{}());
    game::registerScenes(world);
    if (!world.hasScene(scene)) {
        std::cerr << "varnholt: no scene named \"" << scene << "\"; the scenes are:";
        for (auto& name : world.sceneNames()) std::cerr << " \"" << name << "\"";
        std::cerr << "\n";
        return 2;
    }
    // Every game of the level is recorded; a run cut short hands its game in
    // progress to --record as it ends, however it ends.
    game::LevelRecordingOptions recording;
    recording.file = s.text(app::kRecord);
    game::LevelRecorder recorder(world, recording);
    struct EndOfRun {
        engine::World& world;
        game::LevelRecorder& recorder;
        ~EndOfRun() {
            world.endRun();
            recorder.endOfRun();
        }
    } endOfRun{world, recorder};
    if (!script)
        world.onSceneLoaded = [](const std::string& name) {
            std::cout << "scene: " << name << std::endl;
        };

    if (autoplay) game::enableAutoplay(world, {s.on(app::kAutoplayRestart)});
    if (scene != "StartingApplication")
        game::startInScene(world, scene);
    else
        world.switchSceneNow(scene);

    if (!s.on(app::kHeadless) && !script) {
        app::WindowOptions window;
        window.windowed = s.on(app::kWindowed);
        window.drawing = engine::sdl::drawingNamed(s.text(app::kDrawing))
                             .value_or(engine::sdl::Drawing::Automatic);
        window.controllerMappings = s.text(app::kControllerMappings);
        if (frames >= 0) window.frames = std::uint64_t(frames);
        std::string error;
        if (app::runWindowed(world, window, &error)) return 0;
        std::cerr << "varnholt: no window (" << error << "); running headless\n";
        if (frames < 0 && !autoplay) {
            // Without a person at a window, the bot plays one game of the level
            // (at most ten minutes of game time) and says how it went.
            if (world.activeSceneName() != "City") game::startInScene(world, "City");
            game::enableAutoplay(world);
            std::cout << game::runAutoplayHeadless(world, kUnattendedFrames) << std::endl;
            return 0;
        }
    }
    // Headless frames are drawn only when a screenshot asks for one.
    auto offscreen = engine::sdl::installOffscreen(world);
    if (script) {
        app::ScriptDriver driver(world, std::move(*script), scriptPath, std::cout, std::cerr);
        return driver.run();
    }
    if (autoplay) {
        std::cout << game::runAutoplayHeadless(world, frames) << std::endl;
        return 0;
    }
    runHeadless(world, frames);
    return 0;
}

/// One command-line option for each setting of the table.
class SettingFlags {
public:
    SettingFlags(CLI::App& cli, engine::SettingTable table) {
        for (const engine::Setting* s : table) {
            auto& entry = entries_.emplace_back(Entry{s, nullptr, {}});
            std::string flag = "--" + std::string(s->name);
            std::string help = engine::Settings::help(*s);
            if (s->kind == engine::SettingKind::Switch) {
                entry.option = cli.add_flag(flag)->description(help);
                continue;
            }
            // Taken as text: the settings check values themselves and say what
            // a value must be, in words a player reads.
            entry.option = cli.add_option(flag, entry.value, help);
            entry.option->type_name(s->kind == engine::SettingKind::Count ? "N" : "TEXT");
        }
    }
    /// The flags given, by setting name ("1" for a switch).
    std::map<std::string, std::string> given() const {
        std::map<std::string, std::string> out;
        for (const Entry& e : entries_)
            if (e.option->count() > 0)
                out[std::string(e.setting->name)] =
                    e.setting->kind == engine::SettingKind::Switch ? "1" : e.value;
        return out;
    }

private:
    struct Entry {
        const engine::Setting* setting;
        CLI::Option* option;
        std::string value;
    };
    std::deque<Entry> entries_;  ///< CLI11 writes into the values, so they must not move
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Varnholt: a side-view arcade shooter."};
    cli.set_help_all_flag("--help-all", "All options, with those of the subcommands");
    cli.footer("Script commands (--script FILE: one a line, # starts a comment):\n" +
               app::scriptHelp());
    SettingFlags flags(cli, app::gameSettings());

    auto* save = cli.add_subcommand("save", "Read or write a save file")->require_subcommand(1);
    std::string file;
    auto* show = save->add_subcommand("show", "Print the five fields of a save file");
    show->add_option("FILE", file, "The save file")->required();
    // A quality not given is the one a fresh record starts with.
    game::Data data;
    data.quality = game::kFreshQuality;
    // CLI11 reads an empty value as 0; a number must be written out.
    const CLI::Validator wholeNumber(
        [](std::string& value) {
            return value.empty() ? std::string("must be a whole number") : std::string();
        },
        "INT");
    auto* write = save->add_subcommand("write", "Write a save file with the given fields");
    write->add_option("FILE", file, "The save file")->required();
    write->add_option("--highest-score", data.highestScore, "Best score")->check(wholeNumber);
    write->add_option("--quality", data.quality, "Quality choice (default 2)")->check(wholeNumber);
    write->add_option("--id", data.accountID, "Account identifier");
    write->add_option("--name", data.accountName, "User name");
    std::string music;
    write->add_option("--music", music, "Music preference");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
    if (*show) return saveShow(file);
    if (*write) {
        data.accountMusic = music;
        return saveWrite(file, data);
    }
    engine::Settings settings;
    if (std::string error = settings.resolve(app::gameSettings(), flags.given()); !error.empty()) {
        std::cerr << "varnholt: " << error << "\n";
        return 2;
    }
    // A stop signal ends the run as closing the window does, saving on the way out.
    engine::catchQuitSignals();
    if (!settings.text(app::kReplay).empty()) return playReplay(std::move(settings));
    return runGame(std::move(settings));
}
