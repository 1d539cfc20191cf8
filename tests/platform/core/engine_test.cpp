// The engine rules that every behaviour relies on: frame order, start, removal,
// lookups, copies of templates, weak references and routines.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

// Points at the running test's log. It is null outside a fixture's life, and trace() then drops
// what it is given.
std::vector<std::string>* g_trace = nullptr;
void trace(std::string s) {
    if (g_trace) g_trace->push_back(std::move(s));
}

// Writes its id and the name of each callback to the trace, so a test can compare the whole order
// of a frame with one list.
class Probe : public Behaviour {
    VARNHOLT_COMPONENT(Probe, Behaviour)
    std::string id = "p";
    int updates = 0;
    Weak<GameObject> other;
    Weak<Probe> otherProbe;
    // The fields listed here are those the inspector test reads by name. otherProbe is not among
    // them, yet the copy test expects it to be remapped, so the copying of references must not
    // come to depend on this list.
    static void describe(Describer<Probe>& d) {
        d.field("id", &Probe::id).field("updates", &Probe::updates).field("other", &Probe::other);
    }
    void onCreate() override { trace(id + ".create"); }
    void start() override { trace(id + ".start"); }
    void update() override {
        ++updates;
        trace(id + ".update");
    }
    void lateUpdate() override { trace(id + ".late"); }
    // The line is traced before the throw, so the log shows that the failing probe was reached as
    // well as those after it.
    void onApplicationQuit() override {
        trace(id + ".quit");
        if (id == "failing") throw MissingReference("nothing to save to");
    }
};

// Overrides no callback, so its type is expected to have an empty callback mask.
class Plain : public Behaviour {
    VARNHOLT_COMPONENT(Plain, Behaviour)
};

// Gives each test a fresh world and an empty log.
struct EngineTest : ::testing::Test {
    World world;
    std::vector<std::string> log;
    EngineTest() {
        world.log().setEcho(false);
        g_trace = &log;
    }
    // The trace pointer is cleared before the members are destroyed. The log goes before the
    // world, as it is declared after it, so a callback run while the world is torn down would
    // otherwise write to a dead vector.
    ~EngineTest() override { g_trace = nullptr; }
    void frame() { world.runFrame(1.0 / 30.0); }
    // The object is live already, so on-creation runs inside addComponent, while the id is still
    // "p". Tests that use this helper see "p.create" whatever id they pass, and the given id from
    // the start callback on.
    Probe& probe(const std::string& name, const std::string& id) {
        auto& p = world.createObject(name).addComponent<Probe>();
        p.id = id;
        return p;
    }
};

TEST_F(EngineTest, CallbacksRunInFrameOrderAndStartOnlyOnce) {
    // While a scene is being built on-creation is held back until the builder has set its values,
    // which is why the log begins with "a.create" and not "p.create".
    world.registerScene("S", [](World& w) {
        auto& p = w.createObject("A").addComponent<Probe>();
        p.id = "a";  // a scene value, set before on-creation runs
    });
    world.switchSceneNow("S");
    frame();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.create", "a.start", "a.update", "a.late",
                                             "a.update", "a.late"}));
    // The mask holds start, update and late update alone; Probe overrides on-creation and the quit
    // callback too, and neither sets a bit.
    EXPECT_EQ(Probe::staticType().callbacks, kStart | kUpdate | kLateUpdate);
    EXPECT_EQ(Plain::staticType().callbacks, 0u);
}

/// Hears a button press and a trigger contact, so the frame's services show in the trace.
class Listener : public Behaviour {
    VARNHOLT_COMPONENT(Listener, Behaviour)
    void pressed() { trace("button"); }
    void onTriggerEnter(Collider&) override { trace("contact"); }
    // Declaring the method under a name is what lets the button bind to it by the text "pressed".
    static void describe(Describer<Listener>& d) { d.method("pressed", &Listener::pressed); }
};

// One object stands for both outputs, so their lines land in the same trace and their order can be
// compared.
struct TraceService : Presenter, AudioMix {
    void present() override { trace("present"); }
    void mix() override { trace("mix"); }
};

TEST_F(EngineTest, EachServiceRunsInItsOwnPhaseWhateverOrderItCameIn) {
    // The sound output is handed over before the presenter, and both before the
    // physics world exists (the first collider makes it).
    TraceService front;
    // Attached in the reverse of the order they should run in: a world that simply went by arrival
    // would trace "mix" before "present".
    world.attachAudioMix(&front);
    world.attachPresenter(&front);
    auto& listener = world.createObject("Listener").addComponent<Listener>();
    GameObject& button = world.createObject("Button");
    // The same point as the pointer press below, so the press lands on the button.
    button.transform().localPosition = {400, 240, 0};
    button.addComponent<Button>().bind(listener, "pressed");
    probe("Probe", "p");
    GameObject& zone = listener.gameObject();
    // The zone and the block are left where they were created, so they overlap. Gravity is off so
    // that the zone does not fall away from the block before the contact is reported.
    zone.addComponent<BoxCollider>().isTrigger = true;
    zone.addComponent<RigidBody>().useGravity = false;
    ASSERT_NE(world.physicsStep(), nullptr);
    world.createObject("Block").addComponent<BoxCollider>();
    // Drops the "p.create" line, so that the list below holds this one frame.
    log.clear();
    world.canvas().pointerDown(0, {400, 240});
    world.canvas().pointerUp(0, {400, 240});
    // Exactly one fixed step's worth of time, so that physics runs and the contact comes in this
    // frame.
    world.runFrame(Time::kFixedDeltaTime);
    EXPECT_EQ(log, (std::vector<std::string>{"button", "contact", "p.start", "p.update", "p.late",
                                             "present", "mix"}));
    // The services live on this test's stack and die before the fixture's world, so they must be
    // detached before the test returns.
    world.detachPresenter(&front);
    world.detachAudioMix(&front);
    log.clear();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"p.update", "p.late"})) << "detached, not called";
}

TEST_F(EngineTest, InactiveObjectsWaitForTheirStart) {
    auto& p = probe("A", "a");
    // Set inactive before its first frame, so the first frame neither starts nor updates it. The
    // start is put off, not lost: it comes in the second frame, just before the first update.
    p.gameObject().setActive(false);
    frame();
    p.gameObject().setActive(true);
    frame();
    // Added at run time, so on-creation ran before the id was set.
    EXPECT_EQ(log, (std::vector<std::string>{"p.create", "a.start", "a.update", "a.late"}));
}

TEST_F(EngineTest, RemovalWaitsForTheEndOfTheFrame) {
    auto& a = probe("A", "a");
    Weak<Probe> ref = &a;
    Weak<GameObject> obj = &a.gameObject();
    frame();
    // Marks the object for removal; both weak references stay good until the next frame has run to
    // its end.
    world.destroy(a.gameObject());
    EXPECT_TRUE(ref);
    EXPECT_EQ(ref->gameObject().name(), "A");  // still readable until the frame ends
    frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    EXPECT_EQ(world.find("A"), nullptr);
    // Following a reference to a removed object throws instead of reading freed memory, which a
    // behaviour's failing callback relies on to be caught and logged.
    EXPECT_THROW((void)ref->id, MissingReference);
}

TEST_F(EngineTest, FindReturnsTheOldestActiveObjectOfThatName) {
    auto& first = world.createObject("X");
    auto& second = world.createObject("X");
    EXPECT_EQ(world.find("X"), &first);
    first.setActive(false);
    EXPECT_EQ(world.find("X"), &second);
    // Turned on again, the first object takes back its place: the order goes by creation and not
    // by when an object was last activated.
    first.setActive(true);
    EXPECT_EQ(world.find("X"), &first);
    // A rename must reach the lookup as well, or the object would still be found under its old
    // name.
    second.setName("Y");
    EXPECT_EQ(world.find("Y"), &second);
    auto& parent = world.createObject("Parent");
    auto& child = world.createObject("Child", &parent);
    // The child's own flag is untouched; it is inactive through its parent, and find() passes over
    // it for that reason.
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(world.find("Child"), nullptr);
    EXPECT_EQ(world.find("Nobody"), nullptr);
}

TEST_F(EngineTest, CopiesCarryFieldsChildrenAndRemapInnerReferences) {
    auto& tmpl = world.createTemplate("Enemy");
    tmpl.tag = "Enemy";
    // A child made under a template belongs to the template, so the probe on it is not live
    // either.
    auto& label = world.createObject("Label", &tmpl);
    auto& outside = world.createObject("Outside");
    auto& p = tmpl.addComponent<Probe>();
    p.id = "t";
    p.other = &label;
    auto& q = label.addComponent<Probe>();
    q.id = "l";
    p.otherProbe = &q;
    frame();
    // Even on-creation is held back for templates, so the log stays empty although two probes were
    // added and a frame has run.
    EXPECT_TRUE(log.empty()) << "templates are not live";
    EXPECT_EQ(world.find("Enemy"), nullptr);

    // glm::quat takes w first, so (1, 0, 0, 0) is the rotation that turns nothing.
    auto& copy = world.instantiate(tmpl, {1, 2, 3}, glm::quat(1, 0, 0, 0));
    auto* cp = copy.getComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->id, "t");
    EXPECT_EQ(copy.tag, "Enemy");
    ASSERT_EQ(copy.children().size(), 1u);
    // In the template the reference pointed to the template's label. In the copy it must point to
    // the copy's own child, or the copies would all share the template's.
    EXPECT_EQ(cp->other.get(), copy.children()[0]);
    EXPECT_EQ(cp->otherProbe.get(), copy.children()[0]->getComponent<Probe>());
    EXPECT_EQ(copy.transform().position(), glm::vec3(1, 2, 3));

    // A reference out of the copied hierarchy stays as it was.
    p.other = &outside;
    auto& copy2 = world.instantiate(tmpl);
    EXPECT_EQ(copy2.getComponent<Probe>()->other.get(), &outside);
    // One on-creation for each copy and none for the template. The line reads "t.create", so the
    // fields were copied before the callback ran.
    EXPECT_EQ(std::count(log.begin(), log.end(), "t.create"), 2);
}

TEST_F(EngineTest, WhatIsAddedDuringAPassRunsInTheNextPass) {
    struct Spawner : Behaviour {
        VARNHOLT_COMPONENT(Spawner, Behaviour)
        void update() override {
            // The id is set after addComponent returns, so on-creation traces the default "p" at
            // once, while start and update wait for the next frame and trace "n".
            if (!spawned) world().createObject("New").addComponent<Probe>().id = "n";
            spawned = true;
        }
        bool spawned = false;
    };
    world.createObject("S").addComponent<Spawner>();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"p.create"}));
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"p.create", "n.start", "n.update", "n.late"}));
}

/// Starts timing when it goes live, as the weapon timers do.
class Stopwatch : public Behaviour {
    VARNHOLT_COMPONENT(Stopwatch, Behaviour)
    double seconds = 0.1;
    // Runs inside the setActive call that makes the object live. The routine's first step runs
    // here too, so its wait is counted from this frame.
    void onEnable() override {
        trace("enable@" + std::to_string(world().frame()));
        startRoutine(timing());
    }
    void update() override { trace("update@" + std::to_string(world().frame())); }
    Routine timing() {
        co_await waitSeconds(seconds);
        trace("done@" + std::to_string(world().frame()));
    }
};

TEST_F(EngineTest, AnObjectActivatedDuringThePassIsEnabledAtOnceAndUpdatedNextFrame) {
    struct Switcher : Behaviour {
        VARNHOLT_COMPONENT(Switcher, Behaviour)
        Weak<GameObject> target;
        void update() override {
            // The weak target is set before the first frame, and the frame number makes the switch
            // happen once, in the middle of an update pass.
            if (world().frame() == 2) target->setActive(true);
        }
    };
    auto& timed = world.createObject("Timed");
    // Set inactive before the stopwatch is added, so that adding it does not enable it and start
    // the timing early.
    timed.setActive(false);
    timed.addComponent<Stopwatch>().seconds = 0.1;
    world.createObject("Switch").addComponent<Switcher>().target = &timed;
    for (int i = 0; i < 6; ++i) frame();
    // 0.1 s from the activation in frame 2 is frame 5; the first update waits
    // for the frame after the one that activated it.
    EXPECT_EQ(log, (std::vector<std::string>{"enable@2", "update@3", "update@4", "update@5",
                                             "done@5", "update@6"}));
}

TEST_F(EngineTest, AFailingCallbackIsLoggedAndTheFrameGoesOn) {
    struct Broken : Behaviour {
        VARNHOLT_COMPONENT(Broken, Behaviour)
        Weak<GameObject> target;
        // The target is left unset, so following it throws in every update.
        void update() override { target->setActive(false); }
    };
    // Created before the probe, so its failure comes first in the pass and would stop the probe if
    // it were not contained. The probe's ten updates in ten frames show that it is.
    world.createObject("B").addComponent<Broken>();
    probe("A", "a");
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(world.find("A")->getComponent<Probe>()->updates, 10);
    // Ten frames fail at the same place, but three lines are logged, so a callback that fails each
    // frame cannot flood the log.
    EXPECT_EQ(std::count_if(world.log().lines().begin(), world.log().lines().end(),
                            [](const std::string& l) {
                                return l.find("Broken.update") != std::string::npos;
                            }),
              3)
        << "rate-limited per site";
}

TEST_F(EngineTest, TheEndOfTheRunReachesEveryLiveBehaviourOnce) {
    probe("A", "a");
    probe("B", "failing");
    probe("C", "c");
    probe("Hidden", "hidden").gameObject().setActive(false);
    frame();
    log.clear();
    world.endRun();
    EXPECT_EQ(log, (std::vector<std::string>{"a.quit", "failing.quit", "c.quit"}))
        << "a failing one stops none after it, and an inactive one is not live";
    EXPECT_TRUE(world.log().contains("Error in Probe.onApplicationQuit"));
    // A second end of the run does nothing: the log keeps its three lines, so no behaviour saves
    // or cleans up twice.
    world.endRun();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(EngineTest, SceneLoadsReplaceAllButPersistentObjects) {
    world.registerScene("One", [](World& w) {
        auto& keep = w.createObject("Keep");
        w.dontDestroyOnLoad(keep);
        w.createObject("Temp");
    });
    world.registerScene("Two", [](World& w) { w.createObject("Fresh"); });
    world.switchSceneNow("One");
    // Kept to compare addresses after the load: the persistent object must be the same one, not a
    // new one of the same name.
    GameObject* keep = world.find("Keep");
    // This only asks for the switch. It is made at the end of the next frame, so the callbacks of
    // that frame never see their scene vanish.
    world.loadScene("Two");
    EXPECT_EQ(world.activeSceneName(), "One") << "switches at the end of the frame";
    frame();
    EXPECT_EQ(world.activeSceneName(), "Two");
    EXPECT_EQ(world.find("Keep"), keep);
    EXPECT_EQ(world.find("Temp"), nullptr);
    EXPECT_NE(world.find("Fresh"), nullptr);
}

TEST_F(EngineTest, BackgroundLoadsCompleteOnALaterFrameAndMerge) {
    world.registerScene("A", [](World&) {});
    world.registerScene("B", [](World&) {});
    world.switchSceneNow("A");
    // The load takes two frames here: after the first the old scene is still active, after the
    // second the new one is.
    auto first = world.loadSceneAsync("B");
    frame();
    EXPECT_EQ(world.activeSceneName(), "A");
    // A second request for a scene already on its way gives back the same operation, so both
    // callers wait on one load and the scene is built once.
    auto again = world.loadSceneAsync("B");
    EXPECT_EQ(first, again);
    frame();
    EXPECT_EQ(world.activeSceneName(), "B");
    EXPECT_TRUE(first->done());
}

TEST_F(EngineTest, InspectorReadsAndWritesDeclaredFields) {
    auto& p = probe("A", "a");
    const FieldInfo* f = p.type().field("updates");
    ASSERT_NE(f, nullptr);
    // An empty string means the value was taken; otherwise the result is a message that says why
    // not, as with the text given to a number field below.
    EXPECT_EQ(f->set(p, Value(7)), "");
    EXPECT_EQ(p.updates, 7);
    EXPECT_NE(f->set(p, Value("x")), "");
    EXPECT_EQ(formatValue(p.type().field("id")->get(p)), "\"a\"");
    EXPECT_EQ(formatValue(p.type().field("other")->get(p)), "null");
    // A reference field is set by the object's name and printed as that name in angle brackets;
    // unset, it prints as null.
    EXPECT_EQ(p.type().field("other")->set(p, Value("A")), "");
    EXPECT_EQ(formatValue(p.type().field("other")->get(p)), "<A>");
}

TEST(Values, ParseAndPrintRoundTrip) {
    // Each text is already in the form the printer writes, so printing the parsed value must give
    // back the same characters, escapes included.
    for (const char* text : {"42", "-3", "0.25", "true", "false", "\"a \\\"b\\\"\\n\"",
                             "(1, 2.5, -3)", "null", "[1, \"x\", false]"}) {
        auto v = parseValue(text);
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(formatValue(*v), text);
    }
    std::string error;
    EXPECT_FALSE(parseValue("\"open", &error));
    EXPECT_FALSE(error.empty());
    // A number followed by other characters is refused as a whole, not read as 12.
    EXPECT_FALSE(parseValue("12abc"));
    // double(0.1f) is about 0.1000000015, not 0.1, so the match has to allow for a value that has
    // been through a float.
    EXPECT_TRUE(valuesMatch(Value(double(0.1f)), *parseValue("0.1")));
}

}  // namespace

namespace {
TEST_F(EngineTest, SwitchingAPersistentComponentDuringASceneBuildKeepsItLive) {
    auto& p = probe("Keep", "k");
    world.dontDestroyOnLoad(p.gameObject());
    world.registerScene("Next", [](World& w) {
        auto* keep = w.find("Keep")->getComponent<Probe>();
        // Off and on again while the builder runs: the component leaves the update pass and must
        // be back in it before the first frame of the new scene.
        keep->setEnabled(false);
        keep->setEnabled(true);
    });
    frame();
    world.switchSceneNow("Next");
    int before = p.updates;
    frame();
    // Exactly one more update: none would mean the component was lost in the switch, two that it
    // was entered twice.
    EXPECT_EQ(p.updates, before + 1);
}
}  // namespace

namespace {

/// A physics world that only counts its steps, and freezes time in the one named.
class CountingSteps : public PhysicsStep {
public:
    explicit CountingSteps(World& world) : world_(world) {}
    void fixedStep(double) override {
        // The count goes up before it is compared, so steps are numbered from 1 and a freezeAt of
        // 0 freezes at none.
        if (++steps == freezeAt) world_.setTimeScale(0.0f);
    }
    int steps = 0;
    int freezeAt = 0;

private:
    World& world_;
};

// Keeps the frame time its last update saw. It begins at -1, so an update that did not run cannot
// pass for one that saw 0.
class FrameTimeProbe : public Behaviour {
    VARNHOLT_COMPONENT(FrameTimeProbe, Behaviour)
    double seen = -1.0;
    void update() override { seen = world().time().deltaTime; }
};

}  // namespace

TEST_F(EngineTest, AFreezeDuringAFrameStopsGameTimeForTheRestOfIt) {
    // The world takes ownership and hands back a reference to the same object, so the cast to the
    // concrete type holds for as long as it stays installed.
    auto& physics =
        static_cast<CountingSteps&>(world.installPhysics(std::make_unique<CountingSteps>(world)));
    auto& probe = world.createObject("Probe").addComponent<FrameTimeProbe>();
    frame();
    EXPECT_DOUBLE_EQ(probe.seen, 1.0 / 30.0);
    const double before = world.time().time;
    const int stepsBefore = physics.steps;

    // A contact of the frame's first step ends the game: the frame's other step
    // does not run, and its per-frame steps see no time pass.
    physics.freezeAt = physics.steps + 1;
    // Two and a half steps' worth is enough for at least two steps, whatever is left over from the
    // frame before, so a freeze in the first leaves one that must be skipped.
    world.runFrame(2.5 * Time::kFixedDeltaTime);
    EXPECT_EQ(physics.steps, stepsBefore + 1);
    EXPECT_EQ(probe.seen, 0.0);
    EXPECT_EQ(world.time().time, before);

    // Set between frames, a time scale waits for the next frame as before.
    world.setTimeScale(1.0f);
    // The new scale has not reached the clock yet: the frozen frame's zero stays until the next
    // frame begins.
    EXPECT_EQ(world.time().deltaTime, 0.0);
    frame();
    EXPECT_DOUBLE_EQ(probe.seen, 1.0 / 30.0);
}
