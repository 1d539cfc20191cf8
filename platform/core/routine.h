#pragma once
/// @file Routines: C++20 coroutines that wait for game time, the next frame or an
/// operation, resumed by the frame loop after the frame's per-frame steps.
///
/// A routine function returns `engine::Routine`. Calling it makes the routine
/// but runs nothing; `Component::startRoutine` starts it: its first step runs at
/// once and the component becomes its owner. The routine ends when its owner's
/// object is removed or deactivated, and also when the component whose member
/// function made it is removed (its `this` would dangle).
///
///     engine::Routine Gun::muzzleFlash() {
///         showFlash();
///         co_await engine::waitSeconds(0.06);
///         spawnBullet();
///     }

#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/handle.h"

namespace engine {

class Component;

/// @brief Something a routine can wait for: a request, a background scene load.
/// It finishes on the main thread.
class Operation {
public:
    virtual ~Operation() = default;
    bool done() const { return done_; }

protected:
    void finish() { done_ = true; }

private:
    bool done_ = false;
};

struct WaitSeconds {
    double seconds;
};
struct NextFrame {};

/// Waits `seconds` of game time; it ends on the first frame after that much game
/// time has passed, and a wait of zero or less ends on the next frame.
inline WaitSeconds waitSeconds(double seconds) { return {seconds}; }
/// Waits for the next frame.
inline NextFrame nextFrame() { return {}; }

struct RoutineState : std::enable_shared_from_this<RoutineState> {
    enum class Wait { None, Seconds, Frame, Operation };

    std::coroutine_handle<> handle;
    Weak<Component> owner;
    Weak<Component> creator;
    const char* creatorType = nullptr;
    bool started = false;
    bool running = false;
    bool cancelled = false;
    bool finished = false;

    Wait wait = Wait::None;
    double wakeTime = 0.0;
    std::uint64_t waitFrame = 0;
    std::shared_ptr<Operation> operation;

    ~RoutineState();
    /// Destroys the coroutine frame unless it is running (then its resumer does).
    void cancel();
    void destroyFrame();
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineState* state = nullptr;
        Weak<Component> creator;
        const char* creatorType = nullptr;

        promise_type() = default;
        /// Member-function routines know the component they belong to.
        template <class Self, class... Args>
        requires std::is_base_of_v<Component, std::remove_cvref_t<Self>> promise_type(Self& self,
                                                                                      Args&&...)
            : creator(static_cast<Component*>(&self)) {}

        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept;
        void return_void() {}
        void unhandled_exception();

        struct Awaiter {
            RoutineState* state;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(WaitSeconds w);
        Awaiter await_transform(NextFrame);
        Awaiter await_transform(std::shared_ptr<Operation> op);
        template <class Op>
        requires std::is_base_of_v<Operation, Op> Awaiter
        await_transform(const std::shared_ptr<Op>& op) {
            return await_transform(std::static_pointer_cast<Operation>(op));
        }
    };

    Routine() = default;
    /// Routines are values: a copy names the same routine (a field that holds an
    /// unstarted routine can be copied with its component).
    bool valid() const { return state_ && !state_->started; }
    bool finished() const { return state_ && state_->finished; }
    const std::shared_ptr<RoutineState>& state() const { return state_; }

private:
    explicit Routine(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
    std::shared_ptr<RoutineState> state_;
};

}  // namespace engine
