// Cooperative routines on C++20 coroutines.
//
//   Routine blink(Image* img) {
//       for (;;) {
//           img->setEnabled(!img->enabled());
//           co_await wait::seconds(0.5f);      // game time: stands still at time scale 0
//       }
//   }
//   component->startRoutine(blink(img));
//
// A routine runs at once up to its first co_await, then resumes once per
// frame, after the frame's updates, when its wait is over. Waits:
//   wait::nextFrame()          the next frame
//   wait::seconds(s)           s seconds of game time (scaled)
//   wait::realtime(s)          s seconds of real time (unscaled)
//   wait::endOfFrame()         the end of this frame, after rendering
//   wait::until(pred)          the first frame on which pred() is true
//   co_await otherRoutine()    runs a nested routine to its end
// With g++ 12, give wait::until a lambda that captures only references or
// plain values, or name the awaiter first (auto w = wait::until(f); co_await w;):
// a temporary holding a non-trivial capture in a co_await expression is
// destroyed twice by that compiler.
// A routine belongs to the component that started it and ends with it (and
// when its object is deactivated); stopAllRoutines ends them at once.
#pragma once

#include "engine/scene/coroutine.h"
#include <cstdint>
#include <functional>
#include <utility>

namespace clamber {

enum class WaitKind : uint8_t { None, NextFrame, GameTime, RealTime, EndOfFrame, Until };

struct Wait {
    WaitKind kind = WaitKind::None;
    double seconds = 0;  // relative, turned into a deadline by the scheduler
    std::function<bool()> until;
};

struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        double deadline = 0;        // of the current wait, set when it begins
        uint64_t armedFrame = 0;    // the frame the current wait began on
        coro::coroutine_handle<promise_type> child;  // nested routine being awaited
        coro::coroutine_handle<promise_type> parent;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    ~Routine() { reset(); }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // co_await on a routine runs it nested.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        void await_suspend(Handle parent) noexcept {
            parent.promise().child = child;
            child.promise().parent = parent;
        }
        void await_resume() const noexcept {}
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter{release()}; }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        h.promise().wait = std::move(wait);
    }
    void await_resume() const noexcept {}
};

namespace wait {
inline WaitAwaiter nextFrame() { return {Wait{WaitKind::NextFrame, 0, {}}}; }
inline WaitAwaiter seconds(double s) { return {Wait{WaitKind::GameTime, s, {}}}; }
inline WaitAwaiter realtime(double s) { return {Wait{WaitKind::RealTime, s, {}}}; }
inline WaitAwaiter endOfFrame() { return {Wait{WaitKind::EndOfFrame, 0, {}}}; }
inline WaitAwaiter until(std::function<bool()> pred) {
    return {Wait{WaitKind::Until, 0, std::move(pred)}};
}
}  // namespace wait

}  // namespace clamber
