// Sixteen sources mixed for the sound card: the share of one core it takes.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/core/world.h"

using namespace engine;

namespace {

void BM_MixSixteenSources(benchmark::State& state) {
    World world;
    // Music-like stereo at 44.1 kHz and effect-like mono at 22.05 kHz, both resampled.
    auto music = std::make_shared<AudioClip>("music", 44100, 2,
                                             std::vector<std::int16_t>(44100 * 2 * 4, 1000));
    auto effect = AudioClip::tone("effect", 4.0, 330, 22050);
    for (int i = 0; i < 16; ++i) {
        auto& s = world.createObject(fmt::format("Source {}", i)).addComponent<AudioSource>();
        s.clip = i % 4 == 0 ? music : effect;
        s.loop = true;
        s.volume = 0.5f;
        s.play();
    }
    Mixer mixer(48000);
    constexpr int kBlock =
        400;  // 1,600 frames of 48 kHz sound per 1/30 s frame, in four device blocks
    std::vector<float> out(kBlock * 2);
    double cpu = 0.0, audio = 0.0;
    for (auto _ : state) {
        // One second of sound: the device's blocks, and the frame loop's 30 hand-overs.
        for (int frame = 0; frame < 30; ++frame) {
            world.runFrame(1.0 / 30);
            auto start = std::chrono::steady_clock::now();
            mixer.update(world);
            for (int done = 0; done < 1600; done += kBlock) mixer.mix(out.data(), kBlock);
            benchmark::DoNotOptimize(out.data());
            cpu += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        audio += 1.0;
    }
    state.counters["core_percent"] = audio > 0 ? cpu / audio * 100.0 : 0.0;
    state.counters["voices"] = double(mixer.voiceCount());
}

}  // namespace

BENCHMARK(BM_MixSixteenSources)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
