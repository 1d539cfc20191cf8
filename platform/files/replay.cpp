/*
 * Captures the input a running game receives and later feeds it back so that the same frames run
 * again. The recorder snapshots the start state, gathers observed events in pending_ and hands
 * them to the frame writer as a frame begins, then hashes the world at intervals. The player
 * restores that snapshot, writes each frame's events into the input and the canvas, and compares
 * hashes at the same frames. Both sides rely on frameBegins coming before frameDone in a frame.
 */
#include "platform/files/replay.h"

#include <cassert>

#include "platform/sys/bit_cast.h"
#include "platform/ui/canvas.h"

namespace engine {

using Kind = InputEvent::Kind;

// Kinds share the event's general fields: Text carries its characters in name and Wheel its amount
// in value, while id is a source for axes and a finger for touches.
void applyInputEvent(World& world, const InputEvent& e) {
    Input& in = world.input();
    Canvas& ui = world.canvas();
    switch (e.kind) {
        case Kind::Axis:
            in.setAxis(e.name, e.value, e.id);
            break;
        case Kind::Button:
            in.setButton(e.name, e.down, e.id);
            break;
        case Kind::Key:
            in.setKey(e.name, e.down);
            break;
        case Kind::Touch:
            in.touch(e.id, e.position, e.phase);
            break;
        case Kind::PointerDown:
            ui.pointerDown(e.id, e.position);
            break;
        case Kind::PointerMove:
            ui.pointerMove(e.id, e.position);
            break;
        case Kind::PointerUp:
            ui.pointerUp(e.id, e.position);
            break;
        case Kind::PointerHover:
            ui.pointerHover(e.position);
            break;
        case Kind::Text:
            ui.textInput(e.name);
            break;
        case Kind::EditKey:
            ui.editKey(e.editKey);
            break;
        case Kind::Navigate:
            ui.navigate(e.navKey);
            break;
        case Kind::Wheel:
            ui.wheel(e.value);
            break;
    }
}

// ---- recording ----------------------------------------------------------------------------

ReplayRecorder::ReplayRecorder(World& world, StateHasher hash)
    : world_(world), hash_(std::move(hash)), frames_(std::make_unique<ReplayFrameWriter>()) {
    start_.random = world_.random().state();
    start_.looksRandom = world_.looksRandom().state();
    start_.clock = world_.clock();
    start_.input = world_.input().raw();
    start_.followedTouches = world_.canvas().followedTouches();
    // Queued for the UI and not yet dispatched: the first frame dispatches them.
    pending_ = world_.canvas().queued();
    world_.input().setObserver(this);
    world_.canvas().setObserver(this);
}

ReplayRecorder::~ReplayRecorder() {
    // finish() has already detached, and clearing again could drop an observer installed since.
    if (finished_) return;
    world_.input().setObserver(nullptr);
    world_.canvas().setObserver(nullptr);
}

std::size_t ReplayRecorder::frames() const { return frames_->count(); }

void ReplayRecorder::observe(const InputEvent& event) {
    // Events wait here until frameBegins moves them into a frame. After an overflow nothing
    // empties pending_ any more, so it must not grow.
    if (!overflow_) pending_.push_back(event);
}

void ReplayRecorder::frameBegins(double unscaledDeltaTime) {
    if (finished_ || overflow_) return;
    // A game beyond what a replay holds is not kept, rather than kept as a file
    // that no playback takes.
    events_ += pending_.size();
    for (const InputEvent& e : pending_) focusMoves_ += movesFocus(e) ? 1 : 0;
    // The same limits that readFrames enforces. The frame count is tested before this frame is
    // added, hence >=, while the totals already include it, hence >. The time test is negated so
    // that NaN, which fails every comparison, overflows too.
    if (frames_->count() >= kMaxReplayFrames || pending_.size() > kMaxFrameEvents ||
        events_ > kMaxReplayEvents || focusMoves_ > kMaxReplayFocusMoves ||
        !(unscaledDeltaTime >= 0.0 && unscaledDeltaTime <= Time::kLongestFrame)) {
        overflow_ = true;
        pending_.clear();
        return;
    }
    // The front end says whether touches press the UI before the first frame,
    // after the start scene was built.
    if (frames_->count() == 0) start_.touchesPress = world_.canvas().touchesPress();
    frames_->add(unscaledDeltaTime, pending_);
    pending_.clear();
}

void ReplayRecorder::frameDone() {
    if (finished_ || overflow_) return;
    // Only checkpoints keep a hash, and the end's is taken as the recording
    // finishes: the level's hash costs a good part of a headless frame.
    if (frames_->count() % kReplayCheckpointFrames == 0) checkpoints_.push_back(hash_(world_));
}

std::string ReplayRecorder::finish(const std::map<std::string, std::string>& header,
                                   const std::map<std::string, std::string>& outcome) {
    assert(!finished_ && "a recording finishes once");
    world_.input().setObserver(nullptr);
    world_.canvas().setObserver(nullptr);
    finished_ = true;
    // The state as it stands is the last frame's: the hash leaves out what that
    // frame's end removed.
    checkpoints_.push_back(hash_(world_));
    return assembleReplay(header, start_, *frames_, checkpoints_, outcome);
}

// ---- playback -----------------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(World& world, const Replay& replay, StateHasher hash)
    : world_(world), replay_(replay), hash_(std::move(hash)) {
    // replay_ is a reference, so the caller's replay must outlive the player. UI events queued at
    // the start are not restored here, because the recorder put them into the first frame.
    world_.random().restore(replay_.start.random);
    world_.looksRandom().restore(replay_.start.looksRandom);
    world_.restoreClock(replay_.start.clock);
    world_.input().restoreRaw(replay_.start.input);
    world_.canvas().restoreFollowedTouches(replay_.start.followedTouches);
}

void ReplayPlayer::frameBegins(double unscaledDeltaTime) {
    if (done()) return;
    const ReplayFrame& f = replay_.frames[next_];
    assert(bitCast<std::uint64_t>(unscaledDeltaTime) == bitCast<std::uint64_t>(f.deltaTime) &&
           "a playback runs each frame for its recorded time");
    (void)unscaledDeltaTime;
    // Set as late as the recorder read it, in the first frame and before its events.
    if (next_ == 0) world_.canvas().setTouchesPress(replay_.start.touchesPress);
    for (const InputEvent& e : f.events) applyInputEvent(world_, e);
    // From here next_ is the running frame's number counted from 1, which frameDone uses.
    ++next_;
}

void ReplayPlayer::frameDone() {
    if (next_ == 0) return;
    const std::size_t frame = next_;
    auto check = [&](std::uint64_t recorded) {
        ++checked_;
        if (hash_(world_) == recorded) {
            // Matches after the first difference leave lastMatch_ alone, so the two numbers
            // bracket where playback diverged.
            if (!firstDifference_) lastMatch_ = frame;
        } else if (!firstDifference_) {
            firstDifference_ = frame;
        }
    };
    // With an interval of N, frame 2N is compared with checkpoints[1].
    if (frame % kReplayCheckpointFrames == 0 &&
        frame / kReplayCheckpointFrames <= replay_.checkpoints.size())
        check(replay_.checkpoints[frame / kReplayCheckpointFrames - 1]);
    // If the length is a multiple of the interval, the last frame is checked twice and checked_
    // grows by two.
    if (frame == replay_.frames.size() && !replay_.checkpoints.empty())
        check(replay_.checkpoints.back());
}

}  // namespace engine
