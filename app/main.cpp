// varnholt: the game. Runs in a window, or headless with a fixed frame time for
// scripts, tests and bots; also reads and writes save files.
#include <CLI/CLI.hpp>
#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "app/script.h"
#include "app/window_run.h"
#include "content/server_index.h"
#include "enemies/autoplay.h"
#include "platform/sdl/offscreen.h"
#include "platform/world.h"
#include "scenes/scenes.h"
#include "state/save_file.h"
#include "state/scene_handler.h"

namespace {

struct Options {
    bool headless = false;
    bool windowed = false;
    std::string script;
    std::string scene = "StartingApplication";
    std::optional<std::uint64_t> seed;
    std::string dataDir;
    long frames = -1;
    bool twoPlayers = false;
    bool autoplay = false;
    std::string controllerMappings;
    bool autoplayRestart = false;
    game::ServerIndexFlags servers;
};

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
              << "accountMusic: " << engine::quote(data->accountMusic) << "\n";
    return 0;
}

int saveWrite(const std::string& path, const game::Data& data) {
    std::filesystem::path target(path);
    engine::Files files(target.has_parent_path() ? target.parent_path()
                                                 : std::filesystem::path("."));
    // Only what the game itself can read back is written.
    std::string error;
    const std::string bytes = game::writeSaveStream(data);
    if (!game::readSaveStream(bytes, &error)) {
        std::cerr << "varnholt: refusing to write " << path << ": " << error << "\n";
        return 1;
    }
    if (!files.writeAtomic(target.filename().string(), bytes, &error)) {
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

/// Starts in `scene` with the state record the start scene would make. A save
/// without an account keeps the scene from being left for sign-in; the next
/// normal start still asks the player to sign in.
void startDirectly(engine::World& world, const std::string& scene) {
    engine::GameObject* persistent = world.find("SceneHandler");
    if (!persistent) persistent = &game::createPersistentObject(world);
    // The save of a fresh record, as sign-in would leave it but without an account.
    if (!world.files().exists(game::kSaveFileName))
        world.files().writeAtomic(
            game::kSaveFileName,
            game::writeSaveStream(persistent->getComponent<game::SceneHandler>()->toData()));
    world.switchSceneNow(scene);
}

int runGame(const Options& o) {
    // A script is read whole before anything starts, so a malformed line costs nothing.
    std::optional<std::vector<app::ScriptCommand>> script;
    if (!o.script.empty()) {
        std::string error;
        auto text = readFile(o.script, 4 << 20, &error);
        if (text) script = app::parseScript(*text, o.script, &error);
        if (!script) {
            std::cerr << "varnholt: " << error << "\n";
            return 2;
        }
    }

    if (std::string error = game::configureServerIndex(o.servers); !error.empty()) {
        std::cerr << "varnholt: " << error << "\n";
        return 2;
    }
    // The level reads the two-player choice where the scene is built.
    if (o.twoPlayers) setenv("VARNHOLT_TWO_PLAYERS", "1", 1);

    engine::World world;
    world.files().setFolder(o.dataDir.empty() ? engine::defaultDataFolder()
                                              : std::filesystem::path(o.dataDir));
    if (!world.log().openFile(world.files().pathOf("varnholt.log")))
        std::cerr << "varnholt: cannot write the log file in " << world.files().folder() << "\n";
    world.random().seed(o.seed ? *o.seed : std::random_device{}());
    game::registerScenes(world);
    if (!world.hasScene(o.scene)) {
        std::cerr << "varnholt: no scene named \"" << o.scene << "\"; the scenes are:";
        for (auto& name : world.sceneNames()) std::cerr << " \"" << name << "\"";
        std::cerr << "\n";
        return 2;
    }
    if (!script)
        world.onSceneLoaded = [](const std::string& name) {
            std::cout << "scene: " << name << std::endl;
        };

    if (o.autoplay) game::enableAutoplay(world, {o.autoplayRestart});
    if (o.scene != "StartingApplication")
        startDirectly(world, o.scene);
    else
        world.switchSceneNow(o.scene);

    if (!o.headless && !script) {
        app::WindowOptions window;
        window.windowed = o.windowed;
        window.controllerMappings = o.controllerMappings;
        if (o.frames >= 0) window.frames = std::uint64_t(o.frames);
        std::string error;
        if (app::runWindowed(world, window, &error)) return 0;
        std::cerr << "varnholt: no window (" << error << "); running headless\n";
        if (o.frames < 0 && !o.autoplay) {
            // Without a person at a window, the bot plays one game of the level
            // (at most ten minutes of game time) and says how it went.
            if (world.activeSceneName() != "City") startDirectly(world, "City");
            game::enableAutoplay(world);
            std::cout << game::runAutoplayHeadless(world, kUnattendedFrames) << std::endl;
            return 0;
        }
    }
    // Headless frames are drawn only when a screenshot asks for one.
    auto offscreen = engine::sdl::installOffscreen(world);
    if (script) {
        app::ScriptDriver driver(world, std::move(*script), o.script, std::cout, std::cerr);
        return driver.run();
    }
    if (o.autoplay) {
        std::cout << game::runAutoplayHeadless(world, o.frames) << std::endl;
        return 0;
    }
    runHeadless(world, o.frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Varnholt: a side-view arcade shooter."};
    cli.set_help_all_flag("--help-all", "All options, with those of the subcommands");
    Options o;
    cli.add_flag("--headless", o.headless, "No window: fixed frame time of 1/30 s, no pacing");
    cli.add_flag("--windowed", o.windowed, "A window instead of full screen");
    cli.add_option("--script", o.script, "Drive the game from a script file (runs headless)");
    cli.add_option("--scene", o.scene, "Start in this scene instead of \"StartingApplication\"");
    cli.add_option("--seed", o.seed, "Seed of the random numbers");
    cli.add_option("--data-dir", o.dataDir,
                   "Folder of the save file and the log (default: VARNHOLT_DATA_DIR, "
                   "else $XDG_DATA_HOME/varnholt, else ~/.local/share/varnholt)");
    cli.add_option("--frames", o.frames, "Stop after this many frames")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--two-players", o.twoPlayers,
                 "Two players share the device (also VARNHOLT_TWO_PLAYERS=1)");
    cli.add_option("--controller-mappings", o.controllerMappings,
                   "Game controller mappings file (also VARNHOLT_CONTROLLER_MAPPINGS)");
    cli.add_flag("--autoplay", o.autoplay,
                 "A bot plays player one; headless, the run ends at game over (or --frames) with a "
                 "summary line");
    cli.add_flag("--autoplay-restart", o.autoplayRestart,
                 "With --autoplay: start the level again at each game over");
    cli.add_option("--https-base", o.servers.httpsBase,
                   "Base address of every HTTPS server role (also VARNHOLT_HTTPS_BASE; default "
                   "https://127.0.0.1:8443)");
    cli.add_option("--http-base", o.servers.httpBase,
                   "Base address of every HTTP server role (also VARNHOLT_HTTP_BASE; default "
                   "http://127.0.0.1:8080)");
    cli.add_option("--ca-file", o.servers.caFile,
                   "Certificate file to trust besides the system's (also VARNHOLT_CA_FILE), e.g. a "
                   "local server's");

    auto* save = cli.add_subcommand("save", "Read or write a save file")->require_subcommand(1);
    std::string file;
    auto* show = save->add_subcommand("show", "Print the five fields of a save file");
    show->add_option("FILE", file, "The save file")->required();
    game::Data data;
    auto* write = save->add_subcommand("write", "Write a save file with the given fields");
    write->add_option("FILE", file, "The save file")->required();
    write->add_option("--highest-score", data.highestScore, "Best score");
    write->add_option("--quality", data.quality, "Quality choice");
    write->add_option("--id", data.accountID, "Account identifier");
    write->add_option("--name", data.accountName, "User name");
    write->add_option("--music", data.accountMusic, "Music preference");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : 2;
    }
    if (*show) return saveShow(file);
    if (*write) return saveWrite(file, data);
    if (!o.script.empty()) o.headless = true;
    return runGame(o);
}
