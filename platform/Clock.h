#pragma once
// All "now" and every timer of the application come from one Clock. SystemClock runs timers on the
// main thread's event loop; ManualClock is moved by tests and fires due timers without sleeping.
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "time/Date.h"

class QTimer;

namespace bedwise::platform {

using Millis = std::chrono::milliseconds;

class Clock {
 public:
  using TimerId = int;  // > 0; an unknown or finished id is ignored by cancel()

  virtual ~Clock() = default;
  virtual Date now() const = 0;
  // Calls fn every interval, the first time one interval from now, until cancelled.
  virtual TimerId startRepeating(Millis interval, std::function<void()> fn) = 0;
  // Calls fn once, delay from now.
  virtual TimerId callLater(Millis delay, std::function<void()> fn) = 0;
  virtual void cancel(TimerId id) = 0;
  virtual bool isActive(TimerId id) const = 0;
};

// Wall clock; timers are QTimers on the thread that creates them (the main thread).
class SystemClock final : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  Date now() const override;
  TimerId startRepeating(Millis interval, std::function<void()> fn) override;
  TimerId callLater(Millis delay, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  bool isActive(TimerId id) const override;

 private:
  TimerId start(Millis interval, bool repeating, std::function<void()> fn);
  std::map<TimerId, std::unique_ptr<QTimer>> timers_;
  TimerId next_ = 1;
};

// Test clock: stands still until set() or advance(); advance() fires every due timer in time order,
// moving now() to each firing moment, so a one-second timer advanced by 60 s ticks 60 times.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Date start = Date{});
  Date now() const override { return now_; }
  void set(Date t);  // moves to t, firing what falls due on the way
  void advance(Millis by);
  TimerId startRepeating(Millis interval, std::function<void()> fn) override;
  TimerId callLater(Millis delay, std::function<void()> fn) override;
  void cancel(TimerId id) override;
  bool isActive(TimerId id) const override;
  std::size_t activeTimerCount() const { return timers_.size(); }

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
};

}  // namespace bedwise::platform
