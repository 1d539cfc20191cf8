// The physics budget of a busy level: one fixed step with many moving bodies
// and triggers, and the touch ray against a crowded playfield.
#include "platform/physics/physics.h"

#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/render/render.h"

using namespace engine;

namespace {

// Adds enter, stay and exit callbacks alike into one total, so a body that remains inside a
// trigger counts again with each stay callback. `count` starts null and is dereferenced unchecked,
// so it must be set before the world runs a frame.
class ContactCounter : public Behaviour {
    VARNHOLT_COMPONENT(ContactCounter, Behaviour)
    long* count = nullptr;
    void onTriggerEnter(Collider&) override { ++*count; }
    void onTriggerStay(Collider&) override { ++*count; }
    void onTriggerExit(Collider&) override { ++*count; }
};

// Times whole frames of a world whose arguments are the number of bodies, the number of triggers,
// and whether the bodies are solid (nonzero) or triggers themselves.
void BM_FixedStep(benchmark::State& state) {
    const int bodies = int(state.range(0));
    const int triggers = int(state.range(1));
    const bool solid = state.range(2) != 0;  // else they fly like bullets: a trigger each
    World world;
    world.log().setEcho(false);
    Random& random = world.random();
    long contacts = 0;
    // Bodies drift about a 200 x 100 field, most of them far from each other.
    for (int i = 0; i < bodies; ++i) {
        GameObject& o = world.createObject("Body");
        o.transform().setPosition({random.range(-100.0f, 100.0f), random.range(-50.0f, 50.0f), 0});
        auto& shape = o.addComponent<BoxCollider>();
        shape.size = {0.5f, 0.5f, 0.5f};
        shape.isTrigger = !solid;
        auto& rb = o.addComponent<RigidBody>();
        // Without gravity the bodies keep to their slow random drift, at most 2 units a second on
        // each axis, instead of dropping out of the field during a long run.
        rb.useGravity = false;
        rb.velocity = {random.range(-2.0f, 2.0f), random.range(-2.0f, 2.0f), 0};
    }
    for (int i = 0; i < triggers; ++i) {
        GameObject& o = world.createObject("Trigger");
        o.transform().setPosition({random.range(-100.0f, 100.0f), random.range(-50.0f, 50.0f), 0});
        auto& c = o.addComponent<BoxCollider>();
        c.size = {1, 1, 1};
        c.isTrigger = true;
        // All the triggers share one total; the bodies carry no counter.
        o.addComponent<ContactCounter>().count = &contacts;
    }
    // This frame stays outside the timing, but its contacts already go into the total.
    world.runFrame(Time::kFixedDeltaTime);
    for (auto _ : state) world.runFrame(Time::kFixedDeltaTime);  // one fixed step per frame
    // The extra step is the untimed frame: after 1000 iterations the total covers 1001 steps.
    state.counters["contacts/step"] =
        benchmark::Counter(double(contacts) / double(state.iterations() + 1));
}
BENCHMARK(BM_FixedStep)->Args({2000, 500, 1})->Args({2000, 500, 0})->Unit(benchmark::kMicrosecond);

void BM_CameraRay(benchmark::State& state) {
    const int colliders = int(state.range(0));
    World world;
    world.log().setEcho(false);
    Random& random = world.random();
    GameObject& cam = world.createObject("Camera");
    cam.transform().setPosition({0, 0, -10});
    Camera& camera = cam.addComponent<Camera>();
    camera.orthographicSize = 30.0f;
    GameObject& wall = world.createObject("Backdrop");
    wall.addComponent<BoxCollider>().size = {200, 100, 0.2f};
    wall.tag = "Wall";
    wall.layer = 8;
    // Starts at 1 because the backdrop is one of the colliders: an argument of 2000 gives 1999
    // things, of which the 999 with an even index are triggers.
    for (int i = 1; i < colliders; ++i) {
        GameObject& o = world.createObject("Thing");
        o.transform().setPosition(
            {random.range(-50.0f, 50.0f), random.range(-30.0f, 30.0f), random.range(-5.0f, 5.0f)});
        auto& c = o.addComponent<BoxCollider>();
        c.size = {0.5f, 0.5f, 0.5f};
        c.isTrigger = i % 2 == 0;
    }
    world.runFrame(Time::kFixedDeltaTime);
    std::vector<glm::vec3> points;
    // Points are drawn beforehand so the loop does not time the random generator. Their number
    // must stay a power of two, since the mask 1023 wraps the index: 1024 & 1023 is 0.
    for (int i = 0; i < 1024; ++i)
        points.push_back({random.range(0.0f, 1.0f), random.range(0.0f, 1.0f), 0});
    std::size_t next = 0;
    long hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        hits += world.physics().raycast(camera.viewportPointToRay(points[next++ & 1023]), 10000.0f,
                                        layerBit(8) | layerBit(0), hit);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_CameraRay)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
