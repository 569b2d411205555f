/*
 * Takes due notifications through deliver() and shows each in the window, through the desktop's
 * notification service or as a tray message. One with a sound starts a ring: its state is kept in
 * ringing_, the sound starts, a time limit is set, and an alert or a desktop notification collects
 * the answer. Whatever ends a ring goes through endAlarm(), which clears that state before it acts
 * on the answer. D-Bus replies arrive later, so each ring has a number that its replies are
 * checked against. Testing the sound shares the player with ringing, and a ring ends a test first.
 */
#include "app/alarm/NotificationPresenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "app/start/AppDelegate.h"
#include "app/start/Modules.h"
#include "app/window/MainWindow.h"
#include "platform/Alert.h"
#include "platform/ClockText.h"
#include "platform/Images.h"
#include "platform/LogCategories.h"
#include "platform/NotificationTexts.h"
#include "record/AlarmSettings.h"
#include "time/TimeOfDay.h"

namespace bedwise::app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kGoToAppKey = QStringLiteral("go-to-app");
const QString kStopKey = QStringLiteral("stop");
const QString kSnoozeKey = QStringLiteral("snooze");
// The freedesktop notification categories have none for alarms; "x-vendor.class" is the form
// they leave for categories of one's own.
const QString kAlarmCategory = QStringLiteral("x-bedwise.alarm");
// The urgency hint travels as a single byte on D-Bus, so these are uchar and not int.
constexpr uchar kUrgencyNormal = 1;
constexpr uchar kUrgencyCritical = 2;
// The freedesktop sound naming's name for an alarm going off.
const QString kDesktopAlarmSound = QStringLiteral("alarm-clock-elapsed");

QDBusMessage notificationCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

QVariantMap commonHints(uchar urgency) {
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(BEDWISE_DESKTOP_ID));
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency));
  // Bedwise plays its own sound; the desktop's would ring over it.
  hints.insert(QStringLiteral("suppress-sound"), true);
  return hints;
}

}  // namespace

NotificationPresenter::NotificationPresenter(AppDelegate& delegate, MainWindow& window, QObject* parent)
    : QObject(parent), delegate_(delegate), window_(window) {
  connect(&delegate_, &AppDelegate::alertClosed, this, &NotificationPresenter::stopSound);
}

// The limit's callback captures `this`, so it must not outlive the presenter; a clock given to
// setAlarmSupport therefore has to be alive here while a limit is pending. Signals are blocked so
// that deleting the box does not report an answer to a half-destroyed object.
NotificationPresenter::~NotificationPresenter() {
  if (ringLimit_ && clock_) clock_->cancel(ringLimit_);
  if (alarmAlert_) {
    alarmAlert_->blockSignals(true);
    delete alarmAlert_.data();
  }
}

void NotificationPresenter::setTrayIcon(QSystemTrayIcon* tray) {
  tray_ = tray;
  if (tray_) connect(tray_, &QSystemTrayIcon::messageClicked, this, &NotificationPresenter::goToApp);
}

// Without a clock a ring has no time limit, and without both clock and scheduler a snooze ends the
// ring but schedules nothing.
void NotificationPresenter::setAlarmSupport(platform::Clock* clock, platform::NotificationScheduler* scheduler,
                                            std::function<int()> snoozeMinutes) {
  clock_ = clock;
  scheduler_ = scheduler;
  snoozeMinutes_ = std::move(snoozeMinutes);
}

bool NotificationPresenter::isActive() const {
  if (isActive_) return isActive_();
  return window_.isVisible() && !window_.isMinimized() && window_.isActiveWindow() &&
         QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Missed is handled before the sound is looked at, so an alarm that was missed is listed and does
// not ring. Late changes only the wording: a late alarm rings like one on time.
void NotificationPresenter::deliver(const platform::LocalNotification& notification, platform::DeliveryKind kind) {
  if (kind == platform::DeliveryKind::Missed) {
    const QString text = platform::missedNotificationText(notification);
    window_.addMissedNotification(text);
    if (!isActive()) showDesktopNotification(tr("Bedwise: missed"), text, QString());
    return;
  }
  const bool late = kind == platform::DeliveryKind::Late;
  const QString text =
      late ? platform::lateNotificationText(notification) : platform::notificationText(notification.alertBody);
  // A notification with a sound is the wake alarm: it rings until answered.
  if (!notification.soundName.empty()) {
    ring(notification, text);
    return;
  }
  const bool active = isActive();
  platform::LocalNotification shown = notification;
  // Worded already; a text the translation does not know is shown as it is.
  if (late) shown.alertBody = text.toStdString();
  // The delegate is told in both cases, with `active` saying whether Bedwise was in front; the
  // desktop notification is added only when it was not.
  delegate_.didReceiveLocalNotification(shown, active);
  if (!active) {
    const QString action =
        notification.alertAction.empty() ? tr("Go To App") : platform::notificationText(notification.alertAction);
    showDesktopNotification(QStringLiteral("Bedwise"), text, action);
  }
}

// ---------------------------------------------------------------------------------------------
// The ringing alarm

int NotificationPresenter::snoozeMinutes() const {
  // Asked anew at each call, so a setting changed while the alarm rings counts for the snooze that
  // follows. Without a callback the first-launch length is used.
  return record::usableSnoozeMinutes(snoozeMinutes_ ? snoozeMinutes_() : record::AlarmSettings::kFirstLaunchSnooze);
}

QString NotificationPresenter::snoozeLabel() const { return tr("Snooze %n mins", nullptr, snoozeMinutes()); }

QString NotificationPresenter::silentAlarmText() {
  //: Added to the ringing alarm when no sound device can play it
  return tr("No sound: this computer has no sound device to play the alarm on.");
}

QString NotificationPresenter::alarmText() const {
  return silent_ ? ringingText_ + QLatin1Char('\n') + silentAlarmText() : ringingText_;
}

// The order matters. The earlier ring is ended first, because endAlarm() stops the sound and
// clears the state that the new ring is about to fill. endTest() also stops the player, so it has
// to run before the new sound starts, or it would silence the alarm.
void NotificationPresenter::ring(const platform::LocalNotification& alarm, QString text) {
  // A second alarm while one rings takes its place; the first has been heard.
  if (ringing_) endAlarm(AlarmEnd::Stopped);
  ringing_ = alarm;
  ringingText_ = std::move(text);
  const quint64 ring = ++ringCount_;
  endTest();
  const QString device = soundProbe_ ? soundProbe_() : defaultAudioOutput();
  // Both checks are needed: the player may load and accept the sound while no output device
  // exists, and a device is of no use when the sound could not be prepared or the player not
  // loaded.
  const bool playing =
      soundChoice_ ? playPrepared(soundChoice_()) : playSound(alarm.soundName, SoundPlayer::kLoopForever);
  silent_ = !playing || device.isEmpty();
  if (silent_) qCWarning(lcAlarm).noquote() << "the alarm rings without sound: no sound device";
  if (clock_) {
    ringLimit_ = clock_->callLater(kRingDuration, [this] {
      // The timer has fired, so its id is forgotten before endAlarm(), which would otherwise
      // cancel it.
      ringLimit_ = 0;
      endAlarm(AlarmEnd::Missed);
    });
  }
  emit alarmStarted(alarmText());
  if (isActive()) {
    showAlarmAlert();
  } else {
    offerAlarmOnDesktop(ring);
  }
}

// Asks the server what it can do before notifying, since the buttons and the desktop's own sound
// depend on the answer. No bus or an error reply leads to a tray message and the window, so the
// alarm can still be answered.
void NotificationPresenter::offerAlarmOnDesktop(quint64 ring) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString body = alarmText();
  if (!bus.isConnected()) {
    showTrayMessage(QStringLiteral("Bedwise"), body);
    goToApp();
    return;
  }
  // Connected before the notification is sent, so that a quick press on Stop or Snooze is not
  // lost.
  listenForActions();
  // Asynchronous throughout: a desktop without a notification service must not hold up the event
  // loop, and the answers may come from this very process (a test's server).
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notificationCall(QStringLiteral("GetCapabilities"))), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, ring, body] {
    watcher->deleteLater();
    // The alarm may have ended, or another begun, while the call was under way. If ring 1's reply
    // comes after ring 2 has started, 1 differs from a ringCount_ of 2 and the reply is dropped.
    if (ring != ringCount_ || !ringing_) return;
    QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError()) {
      showTrayMessage(QStringLiteral("Bedwise"), body);
      goToApp();
      return;
    }
    const bool actions = reply.value().contains(QStringLiteral("actions"));
    notifyAlarm(ring, reply.value());
    // Without buttons on the desktop, Stop and Snooze are in the window.
    if (!actions) goToApp();
  });
}

// An alarm must be ringing, as ringing_ is read without a check; the caller has just made sure of
// it.
void NotificationPresenter::notifyAlarm(quint64 ring, const QStringList& capabilities) {
  const QString body = alarmText();
  QStringList actions;
  if (capabilities.contains(QStringLiteral("actions"))) {
    const QString goTo =
        ringing_->alertAction.empty() ? tr("Go To App") : platform::notificationText(ringing_->alertAction);
    // The list alternates key and label. "default" is the key sent when the notification itself is
    // clicked; onActionInvoked() matches the others.
    actions << QStringLiteral("default") << goTo << kStopKey << tr("Stop") << kSnoozeKey << snoozeLabel();
  }
  QVariantMap hints = commonHints(kUrgencyCritical);
  hints.insert(QStringLiteral("category"), kAlarmCategory);
  // Stays until answered, also after an action is chosen elsewhere (Bedwise closes it).
  hints.insert(QStringLiteral("resident"), true);
  // Bedwise cannot be heard: the desktop's own alarm sound, where its server plays sounds.
  if (silent_ && capabilities.contains(QStringLiteral("sound"))) {
    hints.insert(QStringLiteral("suppress-sound"), false);
    hints.insert(QStringLiteral("sound-name"), kDesktopAlarmSound);
  }
  QDBusMessage call = notificationCall(QStringLiteral("Notify"));
  // The 0 after the application's name asks for a new notification instead of replacing an
  // existing one.
  call << QStringLiteral("Bedwise") << uint(0) << QStringLiteral(BEDWISE_DESKTOP_ID) << QStringLiteral("Bedwise")
       << body << actions << hints << int(0);  // 0: never expires
  QDBusConnection bus = QDBusConnection::sessionBus();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, ring, body] {
    watcher->deleteLater();
    QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
      if (ring == ringCount_ && ringing_) {
        showTrayMessage(QStringLiteral("Bedwise"), body);
        goToApp();
      }
      return;
    }
    // The id is kept only if this ring still goes on, because endAlarm() can close only an id it
    // knows. When the ring ended before the reply, desktopId_ was still 0 then, so the
    // notification has to be closed here.
    if (ring == ringCount_ && ringing_) {
      desktopId_ = reply.value();
    } else {
      // Answered in the window before the desktop had shown it.
      QDBusConnection::sessionBus().asyncCall(notificationCall(QStringLiteral("CloseNotification")) << reply.value());
    }
    emit desktopNotificationShown(body, true);
  });
}

// Harmless to call at any time: with no ring, or with the box already open, it does nothing.
// goToApp() relies on that.
void NotificationPresenter::showAlarmAlert() {
  if (!ringing_ || alarmAlert_) return;
  alarmAlert_ = platform::showAlert(&window_, tr("Alert"), alarmText(), tr("Stop"), snoozeLabel(), [this](bool snooze) {
    if (snooze) {
      snoozeAlarm();
    } else {
      stopAlarm();
    }
  });
}

void NotificationPresenter::stopAlarm() { endAlarm(AlarmEnd::Stopped); }

void NotificationPresenter::snoozeAlarm() { endAlarm(AlarmEnd::Snoozed); }

// The alarm is moved out and ringing_ reset before anything else, so a second call, such as one
// set off while the box closes, returns at once. Sound, limit, box and desktop notification are
// cleared for every kind of end, and only then does `how` decide what follows.
void NotificationPresenter::endAlarm(AlarmEnd how) {
  if (!ringing_) return;
  platform::LocalNotification alarm = std::move(*ringing_);
  ringing_.reset();
  silent_ = false;
  if (ringLimit_ && clock_) clock_->cancel(ringLimit_);
  ringLimit_ = 0;
  stopSound();
  if (QMessageBox* box = alarmAlert_.data()) {
    // Cleared before the box closes, so that nothing run by the closing takes it for an open
    // alert.
    alarmAlert_ = nullptr;
    box->blockSignals(true);  // closed by the program: no answer to report
    box->close();
  }
  if (desktopId_ != 0) {
    QDBusConnection::sessionBus().asyncCall(notificationCall(QStringLiteral("CloseNotification")) << desktopId_);
    desktopId_ = 0;
  }
  switch (how) {
    case AlarmEnd::Stopped: break;
    case AlarmEnd::Snoozed:
      if (scheduler_ && clock_) {
        // The same alarm goes back with its sound name, so it rings again through deliver(). Its
        // old id is cleared, as this is a new entry. With a snooze of 10 minutes it is due 10 *
        // 60,000 = 600,000 ms from now, counted from the answer and not from the original time.
        alarm.id.clear();
        alarm.tag = "snooze";
        alarm.fireDate = clock_->now() + platform::Millis{std::int64_t{snoozeMinutes()} * 60'000};
        scheduler_->scheduleLocalNotification(std::move(alarm));
      }
      break;
    case AlarmEnd::Missed: {
      const QString text = platform::missedNotificationText(alarm);
      window_.addMissedNotification(text);
      showDesktopNotification(tr("Bedwise: missed"), text, QString());
      break;
    }
  }
  // Emitted last, so listeners find isRinging() false and a snoozed alarm already handed to the
  // scheduler.
  emit alarmEnded(how);
}

// ---------------------------------------------------------------------------------------------
// Other notifications

void NotificationPresenter::listenForActions() {
  // Holds the result of the connection, so a success is not repeated, which would run the slot
  // twice per press, while a failure is tried again at the next notification.
  if (listening_) return;
  listening_ = QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                                     SLOT(onActionInvoked(uint, QString)));
}

void NotificationPresenter::showInformation(const QString& summary, const QString& body) {
  showDesktopNotification(summary, body, QString());
}

void NotificationPresenter::showDesktopNotification(const QString& summary, const QString& body,
                                                    const QString& action) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    showTrayMessage(summary, body);
    return;
  }
  listenForActions();
  QStringList actions;
  // The same label is given twice: "default" answers a click on the notification, the other key
  // makes a button. An empty action gives neither.
  if (!action.isEmpty()) actions << QStringLiteral("default") << action << kGoToAppKey << action;
  QVariantMap hints = commonHints(kUrgencyNormal);
  QDBusMessage call = notificationCall(QStringLiteral("Notify"));
  // The final -1 leaves the time on screen to the desktop, unlike the alarm's 0.
  call << QStringLiteral("Bedwise") << uint(0) << QStringLiteral(BEDWISE_DESKTOP_ID) << summary << body << actions
       << hints << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body] {
    watcher->deleteLater();
    QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
      showTrayMessage(summary, body);
    } else {
      emit desktopNotificationShown(body, true);
    }
  });
}

void NotificationPresenter::showTrayMessage(const QString& summary, const QString& body) {
  if (tray_ && tray_->isVisible()) tray_->showMessage(summary, body, QSystemTrayIcon::Information, 0);
  emit desktopNotificationShown(body, false);
}

void NotificationPresenter::onActionInvoked(uint id, const QString& action) {
  // Stop and Snooze count only for the notification of the current ring. desktopId_ is 0 until the
  // desktop has replied, so 0 must not match. A late press on an ended alarm's Stop falls through
  // and matches nothing below.
  if (ringing_ && id == desktopId_ && id != 0) {
    if (action == kStopKey) return stopAlarm();
    if (action == kSnoozeKey) return snoozeAlarm();
  }
  if (action == QLatin1String("default") || action == kGoToAppKey) goToApp();
}

void NotificationPresenter::goToApp() {
  window_.show();
  window_.setWindowState((window_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window_.raise();
  window_.activateWindow();
  // Comes after the window is shown and raised, since the alert belongs to it and would have no
  // visible parent before.
  showAlarmAlert();
}

// Loads the player once and keeps it. A failure is not remembered, so the next sound tries again.
bool NotificationPresenter::loadPlayer() {
  if (sound_) return true;
  QString why;
  sound_ = loadSoundPlayer(&why);
  if (!sound_) qCWarning(lcAlarm).noquote() << "no sound:" << why;
  return sound_ != nullptr;
}

bool NotificationPresenter::playSound(const std::string& soundName, int loops) {
  const QString url = platform::soundFileNamed(QString::fromStdString(soundName));
  if (url.isEmpty() || !loadPlayer()) return false;
  sound_->play(url, loops);
  playing_ = url;
  return true;
}

// The directory is made on first use and kept for later rings and tests, so a sound already
// written there can be used again. A problem with the chosen file is only logged, because the
// chime has taken its place; false means that no sound was started.
bool NotificationPresenter::playPrepared(const AlarmSoundChoice& choice) {
  if (!soundDir_) soundDir_ = std::make_unique<QTemporaryDir>();
  const PreparedAlarmSound prepared = prepareAlarmSound(choice, soundDir_->isValid() ? soundDir_->path() : QString());
  if (!prepared.problem.isEmpty())
    qCWarning(lcAlarm).noquote() << "the alarm's sound file is not played:" << prepared.problem;
  if (prepared.loop.isEmpty() || !loadPlayer()) return false;
  if (prepared.rising.isEmpty()) {
    sound_->play(prepared.loop, SoundPlayer::kLoopForever);
  } else {
    sound_->playRising(prepared.rising, prepared.loop);
  }
  playing_ = prepared.loop;
  playingRise_ = prepared.rising;
  return true;
}

// The player stays loaded, ready for the next sound. Calling this with nothing playing is fine.
void NotificationPresenter::stopSound() {
  if (sound_) sound_->stop();
  playing_.clear();
  playingRise_.clear();
}

// A ringing alarm has priority and the request is ignored. When the sound cannot start, testing_
// stays false and no testEnded follows. With a usable rise of 30 seconds the test lasts (30 + 5) *
// 1000 = 35,000 ms.
void NotificationPresenter::testAlarm(const AlarmSoundChoice& choice) {
  if (ringing_) return;
  if (testing_) {
    endTest();
    return;
  }
  if (!playPrepared(choice)) return;
  testing_ = true;
  if (!testEnd_) {
    testEnd_ = new QTimer(this);
    testEnd_->setSingleShot(true);
    connect(testEnd_, &QTimer::timeout, this, &NotificationPresenter::endTest);
  }
  // Through the rise, then five seconds at full.
  testEnd_->start((record::usableRiseSeconds(choice.riseSeconds) + 5) * 1000);
}

// Reached from the timer, from a second press and from ring(). The guard keeps it from stopping a
// sound that is not a test's, and makes testEnded come once per test.
void NotificationPresenter::endTest() {
  if (!testing_) return;
  testing_ = false;
  if (testEnd_) testEnd_->stop();
  stopSound();
  emit testEnded();
}

}  // namespace bedwise::app
