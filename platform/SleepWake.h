#pragma once
// The machine's sleep, as far as an alarm cares:
//   SleepWatch     logind's PrepareForSleep, with a delay inhibitor held only while wanted (an alarm
//                  due within a day), so that what is to be said before the machine sleeps is said
//   WakeScheduler  the desktop power manager's wake-up scheduling on the session bus
//                  (org.kde.Solid.PowerManagement's scheduleWakeup / clearWakeup, KDE Plasma's
//                  PowerDevil), kept in step with a list of instants
// Both take the bus they talk on, so tests run them against fakes on a bus of their own. Every call
// is asynchronous: a bus or a service that does not answer holds up nothing.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSet>

#include <cstdint>
#include <map>
#include <vector>

namespace bedwise::platform {

class SleepWatch : public QObject {
  Q_OBJECT

 public:
  // How long the inhibitor is kept after aboutToSleep(), for the notice to reach the desktop.
  static constexpr int kNoticeTimeMs = 500;

  // `bus` is logind's (the system bus); not connected, nothing is watched.
  explicit SleepWatch(QDBusConnection bus, QObject* parent = nullptr);
  ~SleepWatch() override;

  // Holds a "delay" sleep inhibitor while wanted, releases it when not.
  void setHoldWanted(bool wanted);
  bool holdsInhibitor() const { return inhibitor_.isValid(); }

 signals:
  // The machine is about to sleep; the inhibitor (if held) is released kNoticeTimeMs later.
  void aboutToSleep();
  void woke();
  void inhibitorChanged(bool held);

 private slots:
  void prepareForSleep(bool start);

 private:
  void take();
  void release();

  QDBusConnection bus_;
  bool wanted_ = false;
  bool taking_ = false;
  bool sleeping_ = false;
  bool toldNoInhibitor_ = false;
  QDBusUnixFileDescriptor inhibitor_;
};

class WakeScheduler : public QObject {
  Q_OBJECT

 public:
  enum class State { Unknown, Available, Missing };
  // Where the power manager calls back when it woke the machine.
  static constexpr const char* kCallbackPath = "/org/bedwise/Wakeup";

  explicit WakeScheduler(QDBusConnection bus, QObject* parent = nullptr);
  ~WakeScheduler() override;

  State state() const { return state_; }
  // The instants (seconds since the epoch) to wake the machine at. Those already scheduled stay,
  // those no longer given are cleared, new ones are scheduled; past ones are left out.
  void setWakeTimes(const std::vector<std::int64_t>& seconds, std::int64_t now);
  // Scheduled and confirmed by the power manager.
  std::vector<std::int64_t> scheduled() const;

 signals:
  void stateChanged();

 public slots:
  // Called by the power manager on waking the machine for a wake-up of ours.
  Q_SCRIPTABLE void wakeupCallback(int cookie);

 private:
  void check();
  void setState(State state);
  void sync();

  QDBusConnection bus_;
  State state_ = State::Unknown;
  QSet<std::int64_t> wanted_;
  std::map<std::int64_t, uint> cookies_;  // scheduled instant -> the power manager's cookie
  QSet<std::int64_t> asking_;             // scheduleWakeup calls not answered yet
  quint64 generation_ = 0;                // tells answers from before the service went away apart
};

}  // namespace bedwise::platform
