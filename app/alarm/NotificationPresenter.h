#pragma once
// What a local notification does when it falls due.
//
// The wake alarm (a notification with a sound) rings until the person answers it: the sound plays
// in a loop, and the person is offered Stop and "Snooze N mins" (N from the snooze setting) in the
// window's alert when Bedwise is in front, otherwise in a desktop notification (freedesktop
// notifications over D-Bus, urgency critical, kept on screen). A desktop whose notification server
// has no actions, or no server at all, gets the window back with the alert in it. Snooze rings the
// same alarm again after the snooze length; an alarm not answered within the ring duration stops
// and is listed as missed.
//
// Any other notification: in front the delegate's "Alert"; otherwise a desktop notification (a
// tray message where that service is missing) with the body and the action "Go To App". One whose
// time passed while Bedwise was not running, or long ago while the machine slept, is listed in the
// window as missed, without a sound. One a little late (the machine woke after its time) rings as
// usual, its text saying when it was due: "Wake Up Time! (late: was due 7:00 AM)".
//
// An alarm is never silent without saying so: when no sound device can play it (none found, or the
// sound module cannot be loaded), the desktop notification and the window's alert say so, and the
// notification asks the desktop for its own alarm sound ("sound-name" alarm-clock-elapsed) where
// its notification server plays sounds.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/alarm/AlarmSoundFiles.h"
#include "platform/Clock.h"
#include "platform/NotificationScheduler.h"

class QMessageBox;
class QSystemTrayIcon;
class QTemporaryDir;
class QTimer;

namespace bedwise::app {

class AppDelegate;
class SoundPlayer;
class MainWindow;

class NotificationPresenter : public QObject {
  Q_OBJECT

 public:
  static constexpr platform::Millis kRingDuration{5 * 60 * 1000};

  enum class AlarmEnd { Stopped, Snoozed, Missed };
  Q_ENUM(AlarmEnd)

  NotificationPresenter(AppDelegate& delegate, MainWindow& window, QObject* parent = nullptr);
  ~NotificationPresenter() override;

  void setTrayIcon(QSystemTrayIcon* tray);
  // Whether the application counts as in front; by default its window is shown and active.
  void setActiveTest(std::function<bool()> isActive) { isActive_ = std::move(isActive); }
  // The sound device the alarm plays on, empty when there is none; by default Qt Multimedia's
  // default output (app/start/Modules.h). Asked as each alarm starts.
  void setSoundDeviceProbe(std::function<QString()> probe) { soundProbe_ = std::move(probe); }
  // The sound the wake alarm rings with and how it rises, asked as each alarm starts; unset, the
  // notification's own sound at full from the start.
  void setSoundChoice(std::function<AlarmSoundChoice()> choice) { soundChoice_ = std::move(choice); }

  // Plays the alarm's sound as it rings, through its rise and a few seconds at full, unless an
  // alarm rings. Again while playing: stops.
  void testAlarm(const AlarmSoundChoice& choice);
  bool isTesting() const { return testing_; }
  // The rising part being played first, if any (for tests).
  QString playingRise() const { return playingRise_; }
  // What ringing needs: the clock for the ring duration, the scheduler a snoozed alarm goes back
  // to, and the snooze length in minutes at the moment Snooze is chosen.
  void setAlarmSupport(platform::Clock* clock, platform::NotificationScheduler* scheduler,
                       std::function<int()> snoozeMinutes);

  void deliver(const platform::LocalNotification& notification, platform::DeliveryKind kind);

  // Brings the window to the front (the "Go To App" action), with the alarm's alert if one rings.
  void goToApp();
  // The sound being played, if any (for tests and for stopping it when the alert closes).
  QString playingSound() const { return playing_; }
  void stopSound();

  // The alarm that rings now, if any.
  bool isRinging() const { return ringing_.has_value(); }
  const std::optional<platform::LocalNotification>& ringingAlarm() const { return ringing_; }
  void stopAlarm();
  void snoozeAlarm();
  // The window's alert for the ringing alarm, while it is shown.
  QMessageBox* alarmAlert() const { return alarmAlert_; }
  // "Snooze 10 mins", with the snooze length now.
  QString snoozeLabel() const;
  // Whether the ringing alarm makes no sound here (no sound device).
  bool ringsSilently() const { return silent_; }
  // What the alarm says when it cannot be heard on this computer.
  static QString silentAlarmText();

  // An informational desktop notification (normal urgency, no actions; a tray message without a
  // notification service).
  void showInformation(const QString& summary, const QString& body);

 signals:
  // A desktop notification was handed to the desktop (viaDbus) or to the tray (!viaDbus).
  void desktopNotificationShown(const QString& body, bool viaDbus);
  void alarmStarted(const QString& body);
  void alarmEnded(bedwise::app::NotificationPresenter::AlarmEnd how);
  void testEnded();

 private slots:
  void onActionInvoked(uint id, const QString& action);

 private:
  bool isActive() const;
  void listenForActions();
  void showDesktopNotification(const QString& summary, const QString& body, const QString& action);
  void showTrayMessage(const QString& summary, const QString& body);
  // False when no sound can be played (the sound module is missing).
  bool playSound(const std::string& soundName, int loops);
  bool playPrepared(const AlarmSoundChoice& choice);
  bool loadPlayer();
  void endTest();
  void ring(const platform::LocalNotification& alarm, QString text);
  void offerAlarmOnDesktop(quint64 ring);
  void notifyAlarm(quint64 ring, const QStringList& capabilities);
  // The ringing alarm's text with the warning when it is silent.
  QString alarmText() const;
  void showAlarmAlert();
  void endAlarm(AlarmEnd how);
  int snoozeMinutes() const;

  AppDelegate& delegate_;
  MainWindow& window_;
  QPointer<QSystemTrayIcon> tray_;
  std::function<bool()> isActive_;
  std::unique_ptr<SoundPlayer> sound_;  // loaded on first use: the audio stack is not needed at start
  QString playing_;
  bool listening_ = false;
  std::function<QString()> soundProbe_;
  std::function<AlarmSoundChoice()> soundChoice_;
  bool silent_ = false;  // the ringing alarm cannot be heard here
  QString playingRise_;
  bool testing_ = false;
  QTimer* testEnd_ = nullptr;
  std::unique_ptr<QTemporaryDir> soundDir_;  // the prepared sounds, removed at the end

  platform::Clock* clock_ = nullptr;
  platform::NotificationScheduler* scheduler_ = nullptr;
  std::function<int()> snoozeMinutes_;
  std::optional<platform::LocalNotification> ringing_;
  QString ringingText_;    // what the ringing alarm says: its body, or that it is late
  quint64 ringCount_ = 0;  // tells a late D-Bus reply about an earlier ring apart
  uint desktopId_ = 0;     // the ringing alarm's desktop notification, 0 = none
  platform::Clock::TimerId ringLimit_ = 0;
  QPointer<QMessageBox> alarmAlert_;
};

}  // namespace bedwise::app
