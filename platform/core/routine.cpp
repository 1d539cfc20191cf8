/*
 * Connects a coroutine's promise to the shared RoutineState that World and the Routine value work
 * with. Creation stores the frame's handle there; each co_await then fills in the wait condition
 * before handing the state to World's scheduleWait, and the end or an exception sets finished. The
 * state owns the frame, while the promise points back at the state with a raw pointer.
 */
#include "platform/core/routine.h"

#include "platform/core/world.h"

namespace engine {

RoutineState::~RoutineState() { destroyFrame(); }

void RoutineState::destroyFrame() {
    if (!handle) return;
    auto h = handle;
    // Cleared first: destroy() runs the destructors of the coroutine's locals, and a nested call
    // must find no handle.
    handle = nullptr;
    h.destroy();
}

void RoutineState::cancel() {
    cancelled = true;
    if (!running) destroyFrame();
}

Routine Routine::promise_type::get_return_object() {
    auto state = std::make_shared<RoutineState>();
    state->handle = Handle::from_promise(*this);
    state->creator = creator;
    if (Component* c = creator.get()) state->creatorType = c->type().name.c_str();
    this->state = state.get();
    return Routine(std::move(state));
}

// Staying suspended here keeps the frame alive until destroyFrame(); otherwise it would free
// itself and leave a dangling handle.
std::suspend_always Routine::promise_type::final_suspend() noexcept {
    if (state) state->finished = true;
    return {};
}

void Routine::promise_type::unhandled_exception() {
    std::string site =
        std::string(state && state->creatorType ? state->creatorType : "routine") + " routine";
    std::string what = "unknown failure";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    if (World::exists()) World::current().log().guardFailure(site, what);
    if (state) state->finished = true;
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(WaitSeconds w) {
    World& world = World::current();
    state->wait = RoutineState::Wait::Seconds;
    state->wakeTime = world.time().time + w.seconds;
    state->waitFrame = world.frame();
    world.scheduleWait(*state);
    return {state};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(NextFrame) {
    World& world = World::current();
    state->wait = RoutineState::Wait::Frame;
    state->waitFrame = world.frame();
    world.scheduleWait(*state);
    return {state};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(
    std::shared_ptr<Operation> op) {
    World& world = World::current();
    state->wait = RoutineState::Wait::Operation;
    state->operation = std::move(op);
    state->waitFrame = world.frame();
    world.scheduleWait(*state);
    return {state};
}

}  // namespace engine
