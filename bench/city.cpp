// The level's costs. As a benchmark: one City frame (simulation, physics and
// routines; there is no drawing headless) with 1,500 live falling enemies. With
// --soak FRAMES: a headless autoplay run that starts the level again at each game
// over, reporting wall time and resident memory (see scripts/soak); with
// --record FILE, each game's replay as well.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "app/city_replay.h"
#include "bot/autoplay.h"
#include "enemies/difficulty.h"
#include "enemies/falling.h"
#include "platform/physics/physics.h"
#include "player/player_movement.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"

namespace {

constexpr double kFrame = 1.0 / 30.0;

/// A data folder of its own for one run, removed afterwards.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        path = std::filesystem::temp_directory_path() /
               ("varnholt-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

/// The world as the game binary makes it for a start in "City".
void startCity(engine::World& world, const Scratch& scratch, std::uint64_t seed) {
    world.log().setEcho(false);
    world.files().setFolder(scratch.path);
    world.random().seed(seed);
    game::registerScenes(world);
    game::startInScene(world, "City");
}

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

// ---- the frame benchmark ----------------------------------------------------------------

engine::GameObject* templateNamed(engine::World& world, const std::string& name) {
    engine::GameObject* found = nullptr;
    world.forEachObject([&](engine::GameObject& o) {
        if (o.isTemplate() && o.name() == name) found = &o;
    });
    return found;
}

void BM_CityFrameWithFallingEnemies(benchmark::State& state) {
    const int wanted = int(state.range(0));
    Scratch scratch;
    engine::World world;
    startCity(world, scratch, 5);
    // The enemies come from here, not from the spawners, and the game must not end
    // (game time would stop): the floor is taken away, so they end by their 10 s
    // lifetime, and player one stands between two columns. Health is refilled
    // between frames all the same.
    for (const char* quiet : {"Enemy Spawner", "Fireball Spawner", "Floor"})
        world.find(quiet)->setActive(false);
    world.find("Player")->require<engine::RigidBody>().useGravity = false;
    world.find("Player")->transform().setPosition({-4.0f, -2.6f, 0.0f});
    auto& player = world.find("Player")->require<game::PlayerMovement>();
    int gameOvers = 0;
    engine::GameObject& bubble = *templateNamed(world, "Bubble");
    std::vector<engine::Weak<engine::GameObject>> live;
    auto topUp = [&] {
        std::erase_if(live, [](auto& w) { return !w; });
        while (int(live.size()) < wanted) {
            // In the spawners' eight columns, spread over the height they fall through.
            float x = -7.0f + 2.0f * float(world.random().rangeInt(0, 7));
            float y = world.random().range(-2.0f, 40.0f);
            engine::GameObject& copy =
                world.instantiate(bubble, {x, y, 0.0f}, glm::quat(1, 0, 0, 0));
            copy.require<engine::RigidBody>().isKinematic = false;
            copy.addComponent<game::destroyObTimed>();
            live.push_back(&copy);
        }
    };
    topUp();
    world.runFrame(kFrame);
    for (auto _ : state) {
        state.PauseTiming();
        topUp();
        player.HP = player.maxHP = 6;
        if (world.timeScale() == 0.0f) {
            ++gameOvers;
            world.setTimeScale(1.0f);
        }
        state.ResumeTiming();
        world.runFrame(kFrame);
    }
    state.counters["objects"] = double(world.objectCount());
    state.counters["bodies"] = double(world.physics().bodyCount());
    state.counters["gameOvers"] = gameOvers;
    state.counters["floorHits"] = double(game::fallingEnemyTally(world).floorHits);
    state.counters["playerHits"] = double(game::fallingEnemyTally(world).playerHits);
    state.counters["playerX"] = world.find("Player")->transform().position().x;
    state.counters["gameTime"] = world.time().time;
}
BENCHMARK(BM_CityFrameWithFallingEnemies)->Arg(1500)->Arg(300)->Unit(benchmark::kMillisecond);

// ---- the soak run ------------------------------------------------------------------------

int soak(long frames, int ultimate, std::uint64_t seed, const std::string& record) {
    Scratch scratch;
    engine::World world;
    world.onSceneLoaded = [&](const std::string& name) {
        if (name == "City") game::bringDifficultyForward(world, ultimate);
    };
    // With --record, every game goes to a replay, and the one the run cuts short
    // as far as it went: a fault the soak finds can be played again.
    std::optional<game::LevelRecorder> recorder;
    if (!record.empty()) {
        game::LevelRecordingOptions options;
        options.keepInDataFolder = false;
        options.file = record;
        options.difficultyForward = ultimate;
        recorder.emplace(world, options);
    }
    startCity(world, scratch, seed);
    game::Autoplay& bot = game::enableAutoplay(world, {.restartAtGameOver = true});
    engine::Weak<game::Autoplay> botRef = &bot;

    std::set<std::string> faults;
    auto collectFaults = [&] {
        for (const auto& line : world.log().lines())
            if (line.rfind("Error in ", 0) == 0) faults.insert(line);
    };
    std::size_t rssEarly = 0;
    std::size_t peakObjects = 0;
    const auto began = std::chrono::steady_clock::now();
    for (long i = 1; i <= frames; ++i) {
        world.runFrame(kFrame);
        peakObjects = std::max(peakObjects, world.objectCount());
        if (i % 1800 == 0) collectFaults();
        if (i == 1800) rssEarly = residentBytes();
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    collectFaults();
    if (recorder) recorder->endOfRun();
    const std::size_t rssEnd = residentBytes();
    const double growth =
        rssEarly ? 100.0 * (double(rssEnd) - double(rssEarly)) / double(rssEarly) : 0.0;
    std::printf(
        "soak: frames %ld, ultimate x%d, wall %.1f s, rss@1800 %.1f MB, rss@end %.1f MB (%+.1f%%), "
        "games %d, "
        "kills %lld, shots %lld, peak objects %zu, objects at end %zu, faults %zu\n",
        frames, ultimate, wall, double(rssEarly) / 1048576.0, double(rssEnd) / 1048576.0, growth,
        botRef ? botRef->games : -1, game::fallingEnemyTally(world).kills,
        static_cast<long long>(botRef ? botRef->shots : -1), peakObjects, world.objectCount(),
        faults.size());
    for (const auto& f : faults) std::printf("fault: %s\n", f.c_str());
    if (recorder && !recorder->written().empty())
        std::printf("replays: %zu, from %s to %s\n", recorder->written().size(),
                    recorder->written().front().c_str(), recorder->written().back().c_str());
    return faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    long frames = 0;
    int ultimate = 0;
    std::uint64_t seed = 1;
    std::string record;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--soak") && i + 1 < argc)
            frames = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--ultimate") && i + 1 < argc)
            ultimate = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--record") && i + 1 < argc)
            record = argv[++i];
    }
    // Its games' replays must stay ones that play back.
    if (ultimate < 0 || ultimate > game::DifficultyAmp::kSteps) {
        std::fprintf(stderr, "bench_city: --ultimate takes 0 to %d\n", game::DifficultyAmp::kSteps);
        return 2;
    }
    if (frames > 0) return soak(frames, ultimate, seed, record);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
