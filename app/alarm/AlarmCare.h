#pragma once
// What Bedwise does on this computer so that the alarm is heard:
// - it starts at the person's login when they want the alarms to ring with Bedwise closed (their own
//   autostart entry, written when they first confirm an alarm or turn the switch on in Settings);
// - it asks the desktop's power manager to wake the machine shortly before each pending wake alarm,
//   in step with the schedule (platform::WakeScheduler);
// - where nothing can wake the machine, it says so plainly: when the next alarm is set, and before
//   the machine sleeps (logind's PrepareForSleep, through a delay inhibitor held only while an alarm
//   is due within 24 hours);
// - it tells the settings screen where the alarm stands here (screens/AlarmSituation.h).
#include <QDBusConnection>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Clock.h"

#include "screens/AlarmSituation.h"

namespace bedwise::platform {
class NotificationScheduler;
class SleepWatch;
class WakeScheduler;
}  // namespace bedwise::platform

namespace bedwise::app {

class NotificationPresenter;

class AlarmCare : public screens::AlarmSituation {
  Q_OBJECT

 public:
  struct Options {
    QString dataDirectory;   // where the note that the entry was offered once is kept
    QString autostartEntry;  // the person's entry; platform::autostart::entryPath() in the program
    QString program;         // what the entry starts
  };

  // The machine is woken this long before the alarm, so that it rings on time.
  static constexpr std::int64_t kWakeLeadSeconds = 30;
  // The sleep inhibitor is held while an alarm is due within this.
  static constexpr platform::Millis kWatchAhead{24LL * 3600 * 1000};

  AlarmCare(Options options, platform::Clock& clock, platform::NotificationScheduler& scheduler,
            NotificationPresenter& presenter, QObject* parent = nullptr);
  ~AlarmCare() override;

  // The pending alarms changed: the first alarm the person confirms turns on the start at login,
  // once (turned off later in Settings, it stays off).
  void alarmsChanged();

  // Starts talking to the desktop (after the first frame): the power manager on `session`, logind
  // on `system` (a test bus in tests). A bus that is not connected is left alone.
  void watch(const QDBusConnection& session, const QDBusConnection& system);
  platform::WakeScheduler* wakeScheduler() const { return wake_; }
  platform::SleepWatch* sleepWatch() const { return sleep_; }

  // "Your 7:00 AM alarm can't ring while this computer sleeps. ..."
  static QString cannotWakeText(Date alarm);

  // The sound device, as told by `probe` (tests); by default Qt Multimedia's default output,
  // asked through the sound module.
  void setSoundDeviceProbe(std::function<QString()> probe);

  Wake wakesFromSleep() const override;
  QString soundDevice() const override;
  bool runsAtLogin() const override;
  bool setRunsAtLogin(bool on, QString* error) override;
  void testAlarm(int sound, int riseSeconds, const QString& soundFile) override;
  bool isTesting() const override;
  QString soundFile() const override;
  bool setSoundFile(const QString& path, QString* error) override;

 private:
  QString offeredMarker() const;
  QString soundFileNote() const;
  std::optional<Date> nextWakeAlarm() const;
  // The wake-ups, the inhibitor and the warning brought in line with the pending alarms.
  void follow();
  void beforeSleep();
  void warnIfCannotWake(Date alarm);

  Options options_;
  platform::Clock& clock_;
  platform::NotificationScheduler& scheduler_;
  NotificationPresenter& presenter_;
  std::function<QString()> soundProbe_;
  platform::WakeScheduler* wake_ = nullptr;
  platform::SleepWatch* sleep_ = nullptr;
  platform::Clock::TimerId recheck_ = 0;  // when the next alarm comes within kWatchAhead
  std::optional<Date> warnedFor_;         // the alarm the last "can't ring" notice was about
};

}  // namespace bedwise::app
