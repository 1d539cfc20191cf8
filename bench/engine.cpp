// The engine's per-frame costs: per-frame calls, routine resumption, lookups by
// name and copies of templates.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "platform/core/world.h"

namespace {

using namespace engine;

// Each benchmark fills a World of its own before its loop and turns off the log's echo, so neither
// the building nor printing is timed. Ticker supplies the work, through update() for the per-call
// figure and through loop() for the resumptions. Passive overrides nothing and serves as an idle
// companion.
class Ticker : public Behaviour {
    VARNHOLT_COMPONENT(Ticker, Behaviour)
    int ticks = 0;
    void update() override { ++ticks; }
    // Never returns, so the number of waiting routines stays the same for the whole run.
    Routine loop() {
        for (;;) {
            ++ticks;
            co_await nextFrame();
        }
    }
};

class Passive : public Behaviour {
    VARNHOLT_COMPONENT(Passive, Behaviour)
    float value = 1.0f;
    Weak<GameObject> link;
};

void quietWorld(World& world) { world.log().setEcho(false); }

void BM_FramePerBehaviourCall(benchmark::State& state) {
    World world;
    quietWorld(world);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) world.createObject(fmt::format("T{}", i)).addComponent<Ticker>();
    // One frame outside the timing, so that first-frame work for the new objects stays out of the
    // figure.
    world.runFrame(1.0 / 30.0);
    for (auto _ : state) world.runFrame(1.0 / 30.0);
    state.SetItemsProcessed(state.iterations() * n);
    // Rate and invert together give time divided by calls, in seconds: 10,000 calls in a 2 ms
    // frame come out as 200n.
    state.counters["ns_per_call"] = benchmark::Counter(
        double(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePerBehaviourCall)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ResumeWaitingRoutines(benchmark::State& state) {
    World world;
    quietWorld(world);
    const int n = int(state.range(0));
    auto& object = world.createObject("Owner");
    for (int i = 0; i < n; ++i) {
        auto& t = world.createObject(fmt::format("R{}", i), &object).addComponent<Passive>();
        (void)t;
    }
    auto& ticker = object.addComponent<Ticker>();
    // All n routines belong to one behaviour, whose own update() also falls within the timed
    // frame.
    for (int i = 0; i < n; ++i) ticker.startRoutine(ticker.loop());
    world.runFrame(1.0 / 30.0);
    for (auto _ : state) world.runFrame(1.0 / 30.0);
    state.counters["ns_per_resume"] = benchmark::Counter(
        double(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResumeWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindByName(benchmark::State& state) {
    World world;
    quietWorld(world);
    for (int i = 0; i < 10000; ++i) world.createObject(fmt::format("Object {}", i));
    world.createObject("Player");
    for (auto _ : state) benchmark::DoNotOptimize(world.find("Player"));
}
BENCHMARK(BM_FindByName);

void BM_CopyTemplateWithThreeBehaviours(benchmark::State& state) {
    World world;
    quietWorld(world);
    auto& tmpl = world.createTemplate("Enemy");
    tmpl.addComponent<Ticker>();
    tmpl.addComponent<Passive>().link = &tmpl;
    tmpl.addComponent<Passive>();
    std::vector<GameObject*> copies;
    // Far above the 4,096 at which the list is emptied, so push_back never reallocates while
    // timed.
    copies.reserve(1 << 20);
    for (auto _ : state) {
        copies.push_back(&world.instantiate(tmpl, {0, 0, 0}, glm::quat(1, 0, 0, 0)));
        // Bounds the live copies with the clock stopped: 10,000 iterations clean up twice and
        // leave 1,808 to the World's destructor.
        if (copies.size() == 4096) {
            state.PauseTiming();
            for (auto* c : copies) world.destroy(*c);
            copies.clear();
            world.runFrame(0.0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_CopyTemplateWithThreeBehaviours);

}  // namespace

BENCHMARK_MAIN();
