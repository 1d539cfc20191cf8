// Replays: the file keeps a game exactly and refuses one that is damaged or of
// another layout; a recording played back in a fresh world goes through the
// same frames, with every checkpoint hash matching, and a changed input shows
// as the first checkpoint that differs.
#include "platform/files/replay.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"

using namespace engine;
using Kind = InputEvent::Kind;

namespace {

// ---- the file ---------------------------------------------------------------------------

Replay sample() {
    // Fills the parts of a replay with values that differ from one another, so that a field
    // dropped, swapped or narrowed in the file shows when the two are compared.
    Replay r;
    r.header = {{"game-version", "test 1"}, {"setting.two-players", "1"}};
    r.start.random = {0x1234567890abcdefull, 123456};
    // Has more digits than a float can hold, so a time stored in single precision would not come
    // back equal.
    r.start.clock.time.time = 12.345678901234;
    r.start.clock.time.unscaledTime = 20.5;
    r.start.clock.time.deltaTime = 1.0 / 30.0;
    r.start.clock.time.unscaledDeltaTime = 1.0 / 30.0;
    r.start.clock.time.timeScale = 1.0f;
    r.start.clock.time.frameCount = 612;
    r.start.clock.fixedAccumulator = 0.0133;
    r.start.input.axes["Horizontal"] = {{1, -1.0f}, {100, 0.25f}};
    r.start.input.buttons["Jump"] = {{{1, true}, {300, false}}, 1, 0};
    r.start.input.keys["D"] = {{{0, true}}, 0, 1};
    r.start.input.touches[2] = {{401.5f, 99.25f}, TouchPhase::Moved, true};
    // Begun and ended before the latch: it begins at the next one.
    r.start.input.touches[4] = {{12.0f, 30.0f}, TouchPhase::Ended, true, true};
    r.start.followedTouches[2] = {400.0f, 100.0f};
    r.start.touchesPress = true;
    // One event for each of the device and control inputs, with negative, fractional and non-ASCII
    // values among them.
    std::vector<InputEvent> all = {
        InputEvent::axis("Horizontal 2", -0.4f, 12),
        InputEvent::button("Reload", true, 300),
        InputEvent::key("F", false),
        InputEvent::touch(1, {102.0f, 80.0f}, TouchPhase::Ended),
        InputEvent::pointer(Kind::PointerDown, 0, {770.0f, 455.5f}),
        InputEvent::pointer(Kind::PointerMove, 0, {771.25f, 455.0f}),
        InputEvent::pointer(Kind::PointerUp, 0, {771.25f, 455.0f}),
        InputEvent::text("héllo"),
        InputEvent::edit(EditKey::BackTab),
        InputEvent::pointer(Kind::PointerHover, 0, {300.5f, 200.0f}),
        InputEvent::navigate(NavKey::Back),
        InputEvent::wheel(-1.5f),
    };
    // Fixed headless times, window times in whole microseconds, odd times, and
    // long stretches without input.
    for (int i = 0; i < 1000; ++i) {
        // Three stretches: 400 frames of 1/30 s, then 300 of whole microseconds, then 300 of a
        // quarter second. Frame 400, for example, takes 16000 + 14800 % 900 = 16400 microseconds,
        // or 0.0164 s.
        double dt = i < 400 ? 1.0 / 30.0 : i < 700 ? double(16000 + (i * 37) % 900) / 1e6 : 0.25;
        // A frame that takes no time at all, in the middle of the stretch of varied ones.
        if (i == 650) dt = 0.0;
        r.frames.push_back({dt, {}});
        // Every 97th frame holds the whole list and every 13th a moving touch, so there are frames
        // with none, one, many and, at frame 0, both.
        if (i % 97 == 0) r.frames.back().events = all;
        if (i % 13 == 0)
            r.frames.back().events.push_back(
                InputEvent::touch(2, {float(i), 480.0f - float(i) / 3.0f}, TouchPhase::Moved));
    }
    // A replay has one hash for each full 300 frames and one for the end: 1000 / 300 + 1 = 4. The
    // last has every bit set, to try the full width.
    r.checkpoints = {1, 2, 3, 0xffffffffffffffffull};
    r.outcome = {{"score", "1234"}, {"game-time", "33.3"}};
    return r;
}

TEST(ReplayFile, KeepsEveryPartExactly) {
    Replay r = sample();
    std::string error;
    // The decoder's reason is shown if it refuses, which says more than a bare failure.
    auto back = decodeReplay(encodeReplay(r), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, r);
}

TEST(ReplayFile, AFrameWithoutInputTakesAFewBytes) {
    Replay r;
    r.checkpoints = {7, 7, 7, 7};
    // Measures what the frames alone cost, by taking away the size of the same replay without
    // them. 900 frames need four hashes and no frames need one, so the three extra hashes of 8
    // bytes are taken off as well. It holds r by reference and so sees the frames assigned below.
    auto framesBytes = [&] {
        Replay empty = r;
        empty.frames.clear();
        empty.checkpoints = {7};
        return encodeReplay(r).size() - encodeReplay(empty).size() - 3 * 8;
    };
    // Headless: the same time each frame, so a run of them is one count.
    r.frames.assign(900, {1.0 / 30.0, {}});
    EXPECT_LE(framesBytes(), 16u);
    // In the window every frame takes its own time, a little off the last.
    r.frames.clear();
    // Whole microseconds that jump about: frame 1 takes 33333 + 7919 % 4000 = 37252, or 0.037252
    // s. No two neighbours are equal, so runs cannot help.
    for (int i = 0; i < 900; ++i) r.frames.push_back({double(33333 + (i * 7919) % 4000) / 1e6, {}});
    // At most three bytes a frame, with 8 to spare for the whole.
    EXPECT_LE(framesBytes(), 900u * 3 + 8);
}

TEST(ReplayFile, RefusesWhatIsNotAGoodReplayAndSaysWhy) {
    const std::string good = encodeReplay(sample());
    // Another layout version, with a checksum that matches.
    std::string newer = good.substr(0, good.size() - 8);
    // The byte straight after the 16 of the magic holds the layout version. The old checksum was
    // cut off above and a new one is added below, so the version is the one thing wrong.
    newer[16] = char(kReplayFormatVersion + 1);
    std::uint64_t h = StateHash().add(newer).value();
    // The checksum is written lowest byte first, as the decoder reads it.
    for (int i = 0; i < 8; ++i) newer.push_back(char(h >> (8 * i)));
    std::string flipped = good;
    // Flips a single bit in the middle of the file.
    flipped[good.size() / 2] ^= 0x10;
    // Each reason is the whole message, compared word for word. The bytes of the save file are
    // given with their length, since a string built from the bare literal would stop at its first
    // zero byte.
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"empty", "", "it is not a replay file"},
        {"a save file", std::string("\x00\x01\x00\x00\x00\xff\xff\xff\xff", 9),
         "it is not a replay file"},
        {"magic only", good.substr(0, 16), "it is damaged: it ends early"},
        {"cut short", good.substr(0, good.size() - 100),
         "it is damaged: its checksum does not match (cut short or changed)"},
        {"one byte short", good.substr(0, good.size() - 1),
         "it is damaged: its checksum does not match (cut short or changed)"},
        {"a flipped bit", flipped,
         "it is damaged: its checksum does not match (cut short or changed)"},
        {"a later version", newer,
         fmt::format("it has layout version {}; this game reads version {}",
                     kReplayFormatVersion + 1, kReplayFormatVersion)},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeReplay(c.bytes, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

TEST(ReplayFile, RefusesNonsenseBehindAGoodChecksum) {
    // Damage that a checksum cannot see (a writer's fault, say) is still caught.
    auto sealed = [](std::string body) {
        std::uint64_t h = StateHash().add(body).value();
        for (int i = 0; i < 8; ++i) body.push_back(char(h >> (8 * i)));
        return body;
    };
    const std::string good = encodeReplay(sample());
    const std::string body = good.substr(0, good.size() - 8);
    std::string error;
    EXPECT_FALSE(decodeReplay(sealed(body + "x"), &error));
    EXPECT_EQ(error, "it is damaged: it has bytes past its end");
    // Where the cut falls decides which part is found broken, so only the start of the message is
    // checked: rfind at position 0 asks whether the text begins so.
    EXPECT_FALSE(decodeReplay(sealed(body.substr(0, body.size() - 30)), &error));
    EXPECT_EQ(error.rfind("it is damaged: ", 0), 0u) << error;
    Replay r = sample();
    // Leaves three hashes where 1000 frames need four. The encoder writes it as it is, and the
    // decoder must refuse it.
    r.checkpoints.pop_back();
    std::string few = encodeReplay(r);
    EXPECT_FALSE(decodeReplay(few, &error));
    EXPECT_EQ(error, "it is damaged: it has 3 state hashes for 1000 frames");
}

TEST(ReplayFile, RefusesWhatNoRealGameHoldsAndTakesWhatOneDoes) {
    // Each bound is what the game writes at most: a file at it plays, one past
    // it is damaged, however well its checksum matches.
    using Change = std::function<void(Replay&)>;
    // Makes a change that gives a replay n equal frames, each with the same number of events, and
    // as many hashes as they need, so that a case breaks its own bound and no other. The lambda
    // copies its arguments because it runs long after this call has returned.
    const auto frames = [](std::size_t n, double dt, std::size_t events,
                           const InputEvent& e) -> Change {
        return [=](Replay& r) {
            r.frames.assign(n, {dt, std::vector<InputEvent>(events, e)});
            // One hash for each full interval and one for the end; without this the count of
            // hashes would be refused first.
            r.checkpoints.assign(n / kReplayCheckpointFrames + 1, 7);
        };
    };
    const InputEvent touch = InputEvent::touch(1, {10.0f, 20.0f}, TouchPhase::Moved);
    const InputEvent nav = InputEvent::navigate(NavKey::Down);
    const InputEvent tab = InputEvent::edit(EditKey::Tab);
    // As many full frames as reach the limit for a whole replay. The case with one event more
    // relies on the limit being a multiple of kMaxFrameEvents: with a remainder, one more event
    // would still fit.
    const std::size_t fullFrames = kMaxReplayEvents / kMaxFrameEvents;
    // The same for focus moves, which have their own limit. Arrow keys and Tab both count, so the
    // case past it fills up with one and goes over with the other.
    const std::size_t focusFrames = kMaxReplayFocusMoves / kMaxFrameEvents;
    struct Case {
        const char* what;
        Change change;
        std::string reason;  ///< empty: it is taken
    };
    // Most cases come in pairs, the limit itself and the smallest step past it. For a frame's
    // length nextafter gives the very next double, so the limit is shown to be inclusive to the
    // last bit.
    const Case cases[] = {
        {"the most frames", frames(kMaxReplayFrames, 1.0 / 30, 0, touch), ""},
        {"a frame more", frames(kMaxReplayFrames + 1, 1.0 / 30, 0, touch),
         fmt::format("it claims {} frames, more than any game", kMaxReplayFrames + 1)},
        {"the longest frames", frames(10, Time::kLongestFrame, 0, touch), ""},
        {"a frame longer", frames(10, std::nextafter(Time::kLongestFrame, 1.0), 0, touch),
         "a frame lasts longer than any"},
        {"frames of 1e300 s", frames(10, 1e300, 0, touch), "a frame lasts longer than any"},
        {"the most input of a frame", frames(3, 0.02, kMaxFrameEvents, touch), ""},
        {"one event more", frames(3, 0.02, kMaxFrameEvents + 1, touch),
         "a frame holds more input than devices write in one"},
        {"the most input of a replay", frames(fullFrames, 0.02, kMaxFrameEvents, touch), ""},
        {"one event more in all",
         [&](Replay& r) {
             // Builds the full replay with the helper above and applies it at once, then adds one
             // frame with one event.
             frames(fullFrames, 0.02, kMaxFrameEvents, touch)(r);
             r.frames.push_back({0.02, {touch}});
             r.checkpoints.assign(r.frames.size() / kReplayCheckpointFrames + 1, 7);
         },
         "it holds more input than any game"},
        {"the most focus moves", frames(focusFrames, 0.02, kMaxFrameEvents, nav), ""},
        {"one more, by Tab",
         [&](Replay& r) {
             frames(focusFrames, 0.02, kMaxFrameEvents, nav)(r);
             r.frames.push_back({0.02, {tab}});
             r.checkpoints.assign(r.frames.size() / kReplayCheckpointFrames + 1, 7);
         },
         "it moves the controls' focus more often than any game"},
        {"the most numbers drawn before",
         [](Replay& r) { r.start.random.drawn = r.start.looksRandom.drawn = kMaxDrawnBefore; }, ""},
        {"more numbers drawn", [](Replay& r) { r.start.random.drawn = kMaxDrawnBefore + 1; },
         "it claims more random numbers than a game draws"},
        {"more looks drawn", [](Replay& r) { r.start.looksRandom.drawn = kMaxDrawnBefore + 1; },
         "it claims more random numbers than a game draws"},
        {"time running fast", [](Replay& r) { r.start.clock.time.timeScale = 1e30f; },
         "its clock is no game's"},
        {"a game time that is no time",
         [](Replay& r) { r.start.clock.time.time = std::numeric_limits<double>::quiet_NaN(); },
         "its clock is no game's"},
        {"a last frame too long", [](Replay& r) { r.start.clock.time.unscaledDeltaTime = 5.0; },
         "its clock is no game's"},
        {"a header value too long",
         [](Replay& r) { r.header["game-version"] = std::string(kMaxEntryText + 1, 'v'); },
         "a text is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new sample, so the changes do not add up.
        Replay r = sample();
        c.change(r);
        std::string error;
        std::optional<Replay> back = decodeReplay(encodeReplay(r), &error);
        // An empty reason marks a file that must be taken; the others must be refused for the
        // reason named, not merely refused.
        if (c.reason.empty()) {
            EXPECT_TRUE(back) << error;
        } else {
            EXPECT_FALSE(back);
            EXPECT_EQ(error, "it is damaged: " + c.reason);
        }
    }
}

// ---- recording and playback ----------------------------------------------------------------

/// Moves with the input, draws random numbers and presses a button by touch, so
/// that any input, time or random number played back differently shows.
class Walker : public Behaviour {
    VARNHOLT_COMPONENT(Walker, Behaviour)
    int jumps = 0;
    int clicks = 0;
    int keys = 0;
    int touches = 0;
    float drift = 0.0f;
    void clicked() { ++clicks; }
    static void describe(Describer<Walker>& d) { d.method("clicked", &Walker::clicked); }
    // Draws one random number each frame and another for each jump, so a single jump missed or
    // added shifts every later draw, and the position drifts away for good.
    void update() override {
        Input& in = world().input();
        float dt = float(world().time().deltaTime);
        glm::vec3 p = transform().localPosition;
        // At full deflection a frame of 1/30 s moves it by 5 / 30, about 0.167.
        p.x += in.axis("Horizontal") * dt * 5.0f;
        if (in.buttonDown("Jump")) {
            ++jumps;
            p.y += world().random().range(0.5f, 1.5f);
        }
        // Switches between normal and half speed, so a key played back at the wrong frame changes
        // the game time from then on.
        if (in.keyDown("F")) {
            ++keys;
            world().setTimeScale(world().timeScale() == 1.0f ? 0.5f : 1.0f);
        }
        // One is added so that a touch in the phase numbered 0 counts too.
        for (const Touch& t : in.touches()) touches += int(t.phase) + 1;
        drift += world().random().range(0.0f, 1.0f) * dt;
        p.z = drift;
        transform().localPosition = p;
    }
    // Presses the button on every 14th frame and lets go on the sevenths between: down at 14, up
    // at 21, down at 28.
    void lateUpdate() override {
        // Input written during a frame, as the bot writes it, is the next frame's.
        if (world().frame() % 7 == 0)
            world().input().setButton("Jump", world().frame() % 14 == 0, 300);
    }
};

// Takes in what the inputs, random numbers and time can change; drift is covered by the position's
// z. The cast is there because find() is not const, and nothing is changed through it. The scene
// must hold a Walker, as the result of find() is used unchecked.
std::uint64_t hashWalker(const World& w) {
    const GameObject* o = const_cast<World&>(w).find("Walker");
    const Walker& k = o->require<Walker>();
    return StateHash()
        .add(o->transform().localPosition)
        .add(k.jumps)
        .add(k.clicks)
        .add(k.keys)
        .add(k.touches)
        .add(w.time().time)
        .value();
}

// Recording and playback build the level with this same function, so any difference between them
// comes from the inputs and not from the scene.
void buildLevel(World& w) {
    auto& walker = w.createObject("Walker").addComponent<Walker>();
    auto& button = w.createObject("Button").addComponent<Button>();
    button.size = {100.0f, 100.0f};
    button.setScreenPosition({400.0f, 240.0f});
    button.bind(walker, "clicked");
}

/// The game's side of a replay: records the level, or plays one back into it.
struct Service : ReplayTap {
    World& world;
    // Chooses the side: null records, anything else plays that replay back. It is not owned and
    // must outlive the service.
    const Replay* playback = nullptr;
    std::unique_ptr<ReplayRecorder> recorder;
    std::unique_ptr<ReplayPlayer> player;
    // Attached before any scene is switched to, or the building of the level would go by unseen.
    explicit Service(World& w, const Replay* r = nullptr) : world(w), playback(r) {
        world.attachReplay(this);
    }
    // Detaches itself, so the world must still be alive: declare the service after its world.
    ~Service() override { world.detachReplay(this); }
    void sceneBuilding(const std::string& scene) override {
        // Other scenes, such as the menu, go by with neither recorder nor player, so the replay
        // begins with the level.
        if (scene != "Level") return;
        if (playback)
            player = std::make_unique<ReplayPlayer>(world, *playback, hashWalker);
        else
            recorder = std::make_unique<ReplayRecorder>(world, hashWalker);
    }
    // Both pointers are null until the level is built, and at most one is ever set.
    void frameBegins(double dt) override {
        if (recorder) recorder->frameBegins(dt);
        if (player) player->frameBegins(dt);
    }
    void frameDone() override {
        if (recorder) recorder->frameDone();
        if (player) player->frameDone();
    }
};

struct Outcome {
    glm::vec3 position;
    int jumps, clicks, keys, touches;
    double time;
    // Compares every member exactly, floats included: a playback that is merely close counts as
    // different.
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(World& w) {
    GameObject& o = *w.find("Walker");
    const Walker& k = o.require<Walker>();
    return {o.transform().localPosition, k.jumps, k.clicks, k.keys, k.touches, w.time().time};
}

double frameTime(int i) { return i % 5 == 0 ? 0.0163 + 0.0001 * (i % 3) : 1.0 / 30.0; }

/// A game: some frames of a menu with input held into the level, then 700
/// frames of the level with every kind of input, in frames of varying length.
Replay record(Outcome& outcome) {
    World w;
    w.log().setEcho(false);
    w.registerScene("Menu", [](World&) {});
    w.registerScene("Level", buildLevel);
    // Lets touches press the canvas's controls, which the clicks below need. Playback does not set
    // it, so it has to come back from the replay's start.
    w.canvas().setTouchesPress(true);
    Service service(w);
    w.switchSceneNow("Menu");
    w.random().seed(99);
    // Moves the generator on before the level, so a replay has to restore how far it had got and
    // not just its seed.
    for (int i = 0; i < 17; ++i) w.random().rangeInt(0, 5);  // the menu's draws
    // The axis, the key and the touch are still held when the level begins, so they have to be
    // part of the replay's starting state.
    w.input().setAxis("Horizontal", 1.0f, 1);
    w.input().setKey("F", true);
    w.input().touch(3, {10.0f, 10.0f}, TouchPhase::Began);
    for (int i = 0; i < 40; ++i) w.runFrame(frameTime(i));
    // The level starts at half speed, a clock setting that playback must also take from the
    // replay.
    w.setTimeScale(0.5f);
    w.loadScene("Level");
    // The frame that makes the switch; the recorder exists from its end.
    w.runFrame(1.0 / 30.0);
    EXPECT_TRUE(service.recorder);
    w.input().setKey("F", false);  // between the switch and the level's first frame
    for (int i = 0; i < 700; ++i) {
        // The axis changes every 50 frames: to 0 at frame 10, to -1 at 60 and to 1 at 110.
        if (i % 50 == 10) w.input().setAxis("Horizontal", float(i % 3) - 1.0f, 1);
        // Down at frame 5, up at 65, down at 125, so the speed changes on every second of these.
        if (i % 60 == 5) w.input().setKey("F", i % 120 == 5);
        // The touch begins on the button and ends two frames later, a few units away but still on
        // it, so it makes a click.
        if (i % 90 == 30) w.input().touch(1, {400.0f, 240.0f}, TouchPhase::Began);
        if (i % 90 == 32) w.input().touch(1, {405.0f, 245.0f}, TouchPhase::Ended);
        // The mouse as the window routes it: straight to the UI dispatch.
        if (i % 90 == 60) w.canvas().pointerDown(0, {395.0f, 238.0f});
        if (i % 90 == 61) w.canvas().pointerMove(0, {398.0f, 236.0f});
        if (i % 90 == 62) w.canvas().pointerUp(0, {398.0f, 236.0f});
        w.runFrame(frameTime(i));
    }
    outcome = outcomeOf(w);
    // Just the level's frames are counted; the menu's 40 and the one that switched are not.
    EXPECT_EQ(service.recorder->frames(), 700u);
    std::string error;
    // The recording goes through the file's own bytes, so playback uses what a file holds and not
    // the recorder's memory.
    auto replay = decodeReplay(service.recorder->finish({{"game", "walker"}}, {}), &error);
    EXPECT_TRUE(replay) << error;
    // An empty replay lets the caller go on to fail its own check of the hash count instead of
    // reading a missing value.
    return replay ? *replay : Replay{};
}

struct Played {
    Outcome outcome;
    // A firstDifference of 0 means that every checkpoint matched; otherwise these are frame
    // numbers, counted from 1, while checked is a count of hashes.
    std::size_t firstDifference, lastMatch, checked;
};

Played play(const Replay& replay) {
    // The world is left at its defaults: no seed, held input, time scale or touch setting is
    // given, so all of it must come from the replay.
    World w;
    w.log().setEcho(false);
    w.registerScene("Level", buildLevel);
    Service service(w, &replay);
    w.switchSceneNow("Level");
    // The player is made while the level is being built, so this pointer is null until the switch
    // above has run.
    ReplayPlayer& player = *service.player;
    while (!player.done()) w.runFrame(player.nextDeltaTime());
    return {outcomeOf(w), player.firstDifference(), player.lastMatch(), player.checked()};
}

TEST(ReplayPlayback, GoesThroughTheSameFramesInAFreshWorld) {
    Outcome original{};
    Replay replay = record(original);
    // Makes sure the recording holds real play. If nothing had been pressed, a player that ignored
    // the input would pass as well.
    EXPECT_GT(original.jumps, 5);
    EXPECT_GT(original.clicks, 10);
    EXPECT_GT(original.keys, 2);
    ASSERT_EQ(replay.checkpoints.size(), 3u);  // frames 300 and 600, and the end
    EXPECT_EQ(decodeReplay(encodeReplay(replay), nullptr), replay);

    Played played = play(replay);
    // All three checkpoints were reached and none differed, and the end state is equal to the last
    // bit.
    EXPECT_EQ(played.firstDifference, 0u);
    EXPECT_EQ(played.checked, 3u);
    EXPECT_EQ(played.outcome, original);
}

TEST(ReplayPlayback, NamesTheFirstCheckpointThatDiffers) {
    Outcome original{};
    Replay replay = record(original);
    // A jump held from frame 450 on: the state differs from there.
    replay.frames[449].events.push_back(InputEvent::button("Jump", true, 5));
    // frames[449] is the 450th frame, as frames are numbered from 1 and the vector from 0.
    Played played = play(replay);
    // The change falls between two checkpoints: the one at 300 still matches and the next, at 600,
    // is the first that can show it.
    EXPECT_EQ(played.firstDifference, 600u);
    EXPECT_EQ(played.lastMatch, 300u);
    EXPECT_NE(played.outcome, original);
}

TEST(ReplayRecording, AGameBeyondWhatAReplayHoldsIsNotKept) {
    // Rather than a file that no playback would take.
    struct Case {
        // Each case writes its input, if any, and then runs one frame of length dt, which is the
        // one that goes past a limit.
        const char* what;
        std::function<void(World&)> write;
        double dt;
    };
    const Case cases[] = {
        {"one frame's input past the most",
         [](World& w) {
             // Less than or equal, so it writes one event more than a frame may hold.
             for (std::size_t i = 0; i <= kMaxFrameEvents; ++i)
                 w.input().touch(1, {float(i % 800), 20.0f}, TouchPhase::Moved);
         },
         1.0 / 30},
        {"a frame longer than any", [](World&) {}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.log().setEcho(false);
        w.registerScene("Level", buildLevel);
        Service service(w);
        w.switchSceneNow("Level");
        // Five ordinary frames first, to show that the recording was whole until the frame under
        // test.
        for (int i = 0; i < 5; ++i) w.runFrame(1.0 / 30);
        ASSERT_TRUE(service.recorder && service.recorder->complete());
        c.write(w);
        w.runFrame(c.dt);
        // An ordinary frame after the bad one: it must not be recorded, since a replay with a gap
        // would play a different game.
        w.runFrame(1.0 / 30);
        EXPECT_FALSE(service.recorder->complete());
        // Stays at the five good frames; neither the frame past the limit nor the one after it is
        // counted.
        EXPECT_EQ(service.recorder->frames(), 5u) << "nothing after it is recorded";
    }
}

}  // namespace
