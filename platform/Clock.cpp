#include "platform/Clock.h"

#include <QTimer>

namespace bedwise::platform {

SystemClock::SystemClock() = default;
SystemClock::~SystemClock() = default;

Date SystemClock::now() const { return std::chrono::floor<Millis>(std::chrono::system_clock::now()); }

Clock::TimerId SystemClock::start(Millis interval, bool repeating, std::function<void()> fn) {
  const TimerId id = next_++;
  auto timer = std::make_unique<QTimer>();
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(!repeating);
  timer->setInterval(static_cast<int>(interval.count()));
  QObject::connect(timer.get(), &QTimer::timeout, [this, id, repeating, fn = std::move(fn)]() {
    if (!repeating) {
      // The timer (and this lambda) must outlive the call: hand it to the event loop to delete.
      auto node = timers_.extract(id);
      if (!node.empty()) node.mapped().release()->deleteLater();
    }
    fn();
  });
  timer->start();
  timers_[id] = std::move(timer);
  return id;
}

Clock::TimerId SystemClock::startRepeating(Millis interval, std::function<void()> fn) {
  return start(interval, true, std::move(fn));
}

Clock::TimerId SystemClock::callLater(Millis delay, std::function<void()> fn) {
  return start(delay, false, std::move(fn));
}

void SystemClock::cancel(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // Deleting a QTimer from inside its own timeout is unsafe; let the event loop do it.
  it->second.release()->deleteLater();
  timers_.erase(it);
}

bool SystemClock::isActive(TimerId id) const { return timers_.count(id) != 0; }

ManualClock::ManualClock(Date start) : now_(start) {}

void ManualClock::set(Date t) {
  while (true) {
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= t && (due == timers_.end() || it->second.due < due->second.due)) due = it;
    if (due == timers_.end()) break;
    const TimerId id = due->first;
    now_ = std::max(now_, due->second.due);
    auto fn = due->second.fn;  // the call may cancel or replace this very timer
    if (due->second.repeating)
      due->second.due += due->second.interval;
    else
      timers_.erase(due);
    fn();
    (void)id;
  }
  now_ = std::max(now_, t);
}

void ManualClock::advance(Millis by) { set(now_ + by); }

Clock::TimerId ManualClock::startRepeating(Millis interval, std::function<void()> fn) {
  const TimerId id = next_++;
  timers_[id] = Timer{now_ + interval, interval, true, std::move(fn)};
  return id;
}

Clock::TimerId ManualClock::callLater(Millis delay, std::function<void()> fn) {
  const TimerId id = next_++;
  timers_[id] = Timer{now_ + delay, delay, false, std::move(fn)};
  return id;
}

void ManualClock::cancel(TimerId id) { timers_.erase(id); }

bool ManualClock::isActive(TimerId id) const { return timers_.count(id) != 0; }

}  // namespace bedwise::platform
