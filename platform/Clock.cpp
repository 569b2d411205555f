#include "platform/Clock.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimeZone>
#include <QTimer>

#include <cstdlib>
#include <vector>

#include "platform/SessionBus.h"

namespace bedwise::platform {

Clock::ListenerId JumpListeners::add(std::function<void()> fn) {
  const Clock::ListenerId id = next_++;
  listeners_[id] = std::move(fn);
  return id;
}

void JumpListeners::callAll() {
  std::vector<Clock::ListenerId> ids;
  ids.reserve(listeners_.size());
  for (const auto& [id, fn] : listeners_) ids.push_back(id);
  for (const Clock::ListenerId id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    auto fn = it->second;  // the call may remove this very listener
    fn();
  }
}

bool WallClockWatch::jumped(const Reading& now) {
  if (!started_) {
    started_ = true;
    last_ = now;
    return false;
  }
  const std::int64_t drift = (now.wallMs - last_.wallMs) - (now.monotonicMs - last_.monotonicMs);
  const bool zoneChanged = now.zoneId != last_.zoneId || now.utcOffsetSeconds != last_.utcOffsetSeconds;
  last_ = now;
  return std::llabs(drift) > kTolerance.count() || zoneChanged;
}

namespace {

// logind's word that the machine is going to sleep (true) or has woken (false).
class SleepSignal : public QObject {
  Q_OBJECT

 public:
  explicit SleepSignal(std::function<void()> woke) : woke_(std::move(woke)) {}

 public slots:
  void prepareForSleep(bool sleeping) {
    if (!sleeping) woke_();
  }

 private:
  std::function<void()> woke_;
};

}  // namespace

class SystemClock::JumpCheck {
 public:
  JumpCheck(JumpListeners& listeners, Millis interval)
      : listeners_(listeners), sleepSignal_([this] {
          (void)watch_.jumped(reading());  // the next check starts from here
          listeners_.callAll();
        }) {
    monotonic_.start();
    // To the second: cheap for the system to wake for. A test's short check keeps its interval.
    timer_.setTimerType(interval >= Millis{1000} ? Qt::VeryCoarseTimer : Qt::CoarseTimer);
    timer_.setInterval(static_cast<int>(interval.count()));
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { check(); });
  }

  void start() {
    if (timer_.isActive()) return;
    watch_ = WallClockWatch{};
    (void)watch_.jumped(reading());
    timer_.start();
  }
  void stop() { timer_.stop(); }

 private:
  WallClockWatch::Reading reading() const {
    const QDateTime wall = QDateTime::currentDateTimeUtc();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return {monotonic_.elapsed(), wall.toMSecsSinceEpoch(), zone.id().toStdString(), zone.offsetFromUtc(wall)};
  }

  void check() {
    // Looked for at the first check, not when the first listener comes (at start-up); without a
    // system bus there is nothing to connect to and nothing to say.
    if (!busTried_) {
      busTried_ = true;
      listenToLogind();
    }
    if (watch_.jumped(reading())) listeners_.callAll();
  }

  void listenToLogind() {
    if (!systemBusMayExist()) return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), &sleepSignal_,
                SLOT(prepareForSleep(bool)));
  }

  JumpListeners& listeners_;
  SleepSignal sleepSignal_;
  QTimer timer_;
  QElapsedTimer monotonic_;
  WallClockWatch watch_;
  bool busTried_ = false;
};

SystemClock::SystemClock(Millis jumpCheck) : jumpCheckInterval_(jumpCheck) {}
SystemClock::~SystemClock() = default;

Date SystemClock::now() const { return std::chrono::floor<Millis>(std::chrono::system_clock::now()); }

Clock::TimerId SystemClock::start(Millis interval, bool repeating, std::function<void()> fn) {
  const TimerId id = next_++;
  auto timer = std::make_unique<QTimer>();
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(!repeating);
  timer->setInterval(static_cast<int>(interval.count()));
  QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, repeating, fn = std::move(fn)]() {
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

Clock::ListenerId SystemClock::onWallClockJump(std::function<void()> fn) {
  const ListenerId id = jumpListeners_.add(std::move(fn));
  if (!jumpCheck_) jumpCheck_ = std::make_unique<JumpCheck>(jumpListeners_, jumpCheckInterval_);
  jumpCheck_->start();
  return id;
}

void SystemClock::removeWallClockJumpListener(ListenerId id) {
  jumpListeners_.remove(id);
  // Stopped, not deleted: this may be a listener's call from within the check.
  if (jumpListeners_.empty() && jumpCheck_) jumpCheck_->stop();
}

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

void ManualClock::suspend(Millis by) { jumpTo(now_ + by); }

void ManualClock::jumpTo(Date t) {
  const Millis shift = std::chrono::duration_cast<Millis>(t - now_);
  for (auto& [id, timer] : timers_) timer.due += shift;
  now_ = t;
  jumpListeners_.callAll();
}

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

#include "Clock.moc"
