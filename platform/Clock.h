#pragma once
// All "now" and every timer of the application come from one Clock. SystemClock runs timers on the
// main thread's event loop; ManualClock is moved by tests and fires due timers without sleeping.
//
// Timers count monotonic time, which stands still while the machine sleeps and does not follow a
// change of the wall clock; now() is the wall clock. When the two move apart (a resume from
// suspend, the clock set, another time zone) the clock's jump listeners are told.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "time/Date.h"

class QTimer;

namespace bedwise::platform {

using Millis = std::chrono::milliseconds;

class Clock {
 public:
  using TimerId = int;     // > 0; an unknown or finished id is ignored by cancel()
  using ListenerId = int;  // > 0; an unknown id is ignored by removeWallClockJumpListener()

  virtual ~Clock() = default;
  virtual Date now() const = 0;
  // Calls fn every interval, the first time one interval from now, until cancelled.
  virtual TimerId startRepeating(Millis interval, std::function<void()> fn) = 0;
  // Calls fn once, delay from now.
  virtual TimerId callLater(Millis delay, std::function<void()> fn) = 0;
  virtual void cancel(TimerId id) = 0;
  virtual bool isActive(TimerId id) const = 0;
  // Called on the main thread after the wall clock moved apart from the monotonic one (a resume
  // from suspend, a clock or time-zone change). A listener may add or remove listeners.
  virtual ListenerId onWallClockJump(std::function<void()> fn) = 0;
  virtual void removeWallClockJumpListener(ListenerId id) = 0;
};

// The jump listeners of a clock, called in the order they were added.
class JumpListeners {
 public:
  Clock::ListenerId add(std::function<void()> fn);
  void remove(Clock::ListenerId id) { listeners_.erase(id); }
  bool empty() const { return listeners_.empty(); }
  // Each listener present when called, unless an earlier one removed it meanwhile.
  void callAll();

 private:
  std::map<Clock::ListenerId, std::function<void()>> listeners_;
  Clock::ListenerId next_ = 1;
};

// What tells a jump of the wall clock from the ticks of a steady check: the monotonic and the wall
// time elapsed since the last check differ by more than kTolerance, or the local time zone (its
// name or its offset from UTC) changed.
class WallClockWatch {
 public:
  static constexpr Millis kTolerance{2000};
  struct Reading {
    std::int64_t monotonicMs;  // since any fixed moment
    std::int64_t wallMs;       // since the epoch
    std::string zoneId;
    int utcOffsetSeconds;
  };
  // True when the clock jumped since the last reading; the first reading only sets the base.
  bool jumped(const Reading& now);

 private:
  bool started_ = false;
  Reading last_{};
};

// Wall clock; timers are QTimers on the thread that creates them (the main thread). Jumps are
// looked for once the first listener is added: every kJumpCheck (a coarse timer) the elapsed
// monotonic and wall times and the local time zone are compared (WallClockWatch), and where
// the system bus has logind, its PrepareForSleep(false) at a resume is a jump too.
class SystemClock final : public Clock {
 public:
  static constexpr Millis kJumpCheck{2000};

  // jumpCheck: how often the check runs (shorter in tests).
  explicit SystemClock(Millis jumpCheck = kJumpCheck);
  ~SystemClock() override;
  Date now() const override;
  TimerId startRepeating(Millis interval, std::function<void()> fn) override;
  TimerId callLater(Millis delay, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  bool isActive(TimerId id) const override;
  ListenerId onWallClockJump(std::function<void()> fn) override;
  void removeWallClockJumpListener(ListenerId id) override;

 private:
  class JumpCheck;
  TimerId start(Millis interval, bool repeating, std::function<void()> fn);
  std::map<TimerId, std::unique_ptr<QTimer>> timers_;
  TimerId next_ = 1;
  Millis jumpCheckInterval_;
  JumpListeners jumpListeners_;
  std::unique_ptr<JumpCheck> jumpCheck_;  // made with the first listener
};

// Test clock: stands still until set() or advance(); advance() fires every due timer in time order,
// moving now() to each firing moment, so a one-second timer advanced by 60 s ticks 60 times.
// suspend() and jumpTo() move the wall clock alone, as a sleeping machine and a clock change do.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Date start = Date{});
  Date now() const override { return now_; }
  void set(Date t);  // moves to t, firing what falls due on the way
  void advance(Millis by);
  // The wall clock moves on by `by` while timers stand still: every pending timer's due time moves
  // by `by` too and nothing fires. Then the jump listeners are called.
  void suspend(Millis by);
  // The wall clock is set to t, forwards or backwards; timers keep their remaining wait. Then the
  // jump listeners are called.
  void jumpTo(Date t);
  TimerId startRepeating(Millis interval, std::function<void()> fn) override;
  TimerId callLater(Millis delay, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  bool isActive(TimerId id) const override;
  std::size_t activeTimerCount() const { return timers_.size(); }
  ListenerId onWallClockJump(std::function<void()> fn) override { return jumpListeners_.add(std::move(fn)); }
  void removeWallClockJumpListener(ListenerId id) override { jumpListeners_.remove(id); }

 private:
  struct Timer {
    Date due;
    Millis interval;
    bool repeating;
    std::function<void()> fn;
  };
  Date now_;
  std::map<TimerId, Timer> timers_;
  TimerId next_ = 1;
  JumpListeners jumpListeners_;
};

}  // namespace bedwise::platform
