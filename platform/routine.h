#pragma once
// Frame-stepped routines on C++20 coroutines.
//
//   engine::Routine Blink(Lamp* lamp) {
//     for (int i = 0; i < 3; ++i) {
//       lamp->on = !lamp->on;
//       co_await engine::WaitForSeconds(0.5f);
//     }
//   }
//   engine::StartRoutine(lamp, Blink(lamp));
//
// A started routine runs at once up to its first wait. Waits other than end
// of frame and fixed update always last into a later frame; they are checked
// after the components' Update. A routine belongs to its host component and
// stops when the host is destroyed or its object becomes inactive; a routine
// started without a host runs until it ends or is stopped. Awaiting another
// Routine starts it and waits for it to finish; stopping the outer one stops
// the inner one too.
//
// Build with clang: GCC 12 destroys non-trivial temporaries of a co_await
// expression twice (a lambda with shared captures in WaitUntil(...) frees its
// captures early), which the routine tests catch.
#include "platform/coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>

#include "platform/scene.h"

namespace engine {

struct RoutineWait {
  enum class Kind { None, NextFrame, EndOfFrame, FixedUpdate, Seconds, UnscaledSeconds, Until, Child };
  Kind kind = Kind::None;
  double value = 0;                // seconds to wait, or the deadline once armed
  std::function<bool()> predicate;  // Until: resume once true
  uint64_t child = 0;              // Child: id of the routine awaited
};

struct WaitNextFrame {};
struct WaitEndOfFrame {};
struct WaitFixedUpdate {};
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(const WaitNextFrame&);
    std::suspend_always await_transform(const WaitEndOfFrame&);
    std::suspend_always await_transform(const WaitFixedUpdate&);
    std::suspend_always await_transform(const WaitForSeconds& w);
    std::suspend_always await_transform(const WaitForSecondsRealtime& w);
    std::suspend_always await_transform(const WaitUntil& w);
    std::suspend_always await_transform(const WaitWhile& w);
    std::suspend_always await_transform(Routine&& child);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  explicit operator bool() const { return static_cast<bool>(h_); }
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_{};
};

// Names one started routine; stays safe to use after the routine has ended.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

RoutineHandle StartRoutine(Component* host, Routine routine);
RoutineHandle StartRoutine(Routine routine);  // no host
void StopRoutine(RoutineHandle handle);
void StopAllRoutines(Component* host);
bool IsRoutineRunning(RoutineHandle handle);
size_t RunningRoutineCount();

}  // namespace engine
