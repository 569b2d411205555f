/*
 * Takes a due notification through deliver(), which picks the delegate's alert, a desktop
 * notification or the window's missed list from two facts: whether it is missed and whether the
 * application is in front. Desktop notifications go out over D-Bus and fall back to the tray when
 * there is no session bus or the call fails. Clicks from either route end in goToApp(). The sound
 * runs beside this, starting in deliver() and stopping when the delegate reports its alert closed.
 */
#include "app/NotificationPresenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <cstdio>
#include <QSystemTrayIcon>
#include <QUrl>

#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/Modules.h"
#include "platform/Images.h"
#include "time/TimeOfDay.h"

namespace bedwise::app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kGoToAppKey = QStringLiteral("go-to-app");
constexpr int kSoundRepeats = 3;  // about ten seconds of chime

}  // namespace

QString missedNotificationText(const platform::LocalNotification& n) {
  // The two-argument arg() fills both places in one pass, so a body that itself contains "%2" is
  // listed as written instead of swallowing the time.
  return QStringLiteral("%1 (due %2)")
      .arg(QString::fromStdString(n.alertBody), QString::fromStdString(timeofday::getDisplayStringFromTime(n.fireDate)));
}

NotificationPresenter::NotificationPresenter(AppDelegate& delegate, MainWindow& window, QObject* parent)
    : QObject(parent), delegate_(delegate), window_(window) {
  connect(&delegate_, &AppDelegate::alertClosed, this, &NotificationPresenter::stopSound);
}

// Defined here because the header only forward declares SoundPlayer, and the unique_ptr needs the
// full type to delete it.
NotificationPresenter::~NotificationPresenter() = default;

void NotificationPresenter::setTrayIcon(QSystemTrayIcon* tray) {
  tray_ = tray;
  if (tray_) connect(tray_, &QSystemTrayIcon::messageClicked, this, &NotificationPresenter::goToApp);
}

bool NotificationPresenter::isActive() const {
  // A test set through setActiveTest() replaces the window checks entirely; it is not combined
  // with them.
  if (isActive_) return isActive_();
  return window_.isVisible() && !window_.isMinimized() && window_.isActiveWindow() &&
         QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void NotificationPresenter::deliver(const platform::LocalNotification& notification, bool missed) {
  if (missed) {
    const QString text = missedNotificationText(notification);
    window_.addMissedNotification(text);
    // The empty action leaves the notification without buttons. The early return keeps missed
    // notifications away from the delegate and the sound.
    if (!isActive()) showDesktopNotification(QStringLiteral("Bedwise: missed"), text, QString());
    return;
  }
  // Asked once, before the delegate runs, so the delegate and the choice below act on the same
  // answer even if handling the notification changes which window is active.
  const bool active = isActive();
  delegate_.didReceiveLocalNotification(notification, active);
  if (!active) {
    const QString action = notification.alertAction.empty() ? QStringLiteral("Go To App")
                                                            : QString::fromStdString(notification.alertAction);
    showDesktopNotification(QStringLiteral("Bedwise"), QString::fromStdString(notification.alertBody), action);
  }
  if (!notification.soundName.empty()) playSound(notification.soundName);
}

void NotificationPresenter::showDesktopNotification(const QString& summary, const QString& body,
                                                    const QString& action) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    showTrayMessage(summary, body);
    return;
  }
  // Connected once, as a second connection would run the slot twice per click. If connecting fails
  // the flag stays false and the next notification tries again.
  if (!listening_) {
    listening_ = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                             SLOT(onActionInvoked(uint, QString)));
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QStringList actions;
  // The list alternates key and label: "Go To App" gives default, Go To App, go-to-app, Go To App.
  // The "default" key stands for a click on the notification itself, the other for a button.
  if (!action.isEmpty()) actions << QStringLiteral("default") << action << kGoToAppKey << action;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(BEDWISE_DESKTOP_ID));
  hints.insert(QStringLiteral("category"), QStringLiteral("x-bedwise.alarm"));
  // Bedwise plays its own sound; the desktop's would ring over it.
  hints.insert(QStringLiteral("suppress-sound"), true);
  // Order and types must match the Notify signature, hence the explicit uint and int. The 0 asks
  // for a new notification instead of replacing one, and -1 leaves the display time to the
  // desktop.
  call << QStringLiteral("Bedwise") << uint(0) << QStringLiteral(BEDWISE_DESKTOP_ID) << summary << body << actions << hints
       << int(-1);
  // Asynchronous: a desktop without a notification service must not hold up the event loop.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body] {
    // Deferred because the watcher is still emitting its signal here; the reply can still be read
    // from it below.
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

void NotificationPresenter::onActionInvoked(uint, const QString& action) {
  if (action == QLatin1String("default") || action == kGoToAppKey) goToApp();
}

void NotificationPresenter::goToApp() {
  window_.show();
  // Clears only the minimized bit, so a maximized window comes back maximized.
  window_.setWindowState((window_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window_.raise();
  window_.activateWindow();
}

void NotificationPresenter::playSound(const std::string& soundName) {
  const QString url = platform::soundFileNamed(QString::fromStdString(soundName));
  if (url.isEmpty()) return;
  // A failed load leaves sound_ empty, so the next notification with a sound tries again; the rest
  // of the delivery does not depend on it.
  if (!sound_) {
    QString why;
    sound_ = loadSoundPlayer(&why);
    if (!sound_) {
      std::fprintf(stderr, "bedwise: no sound: %s\n", qPrintable(why));
      return;
    }
  }
  sound_->play(url, kSoundRepeats);
  playing_ = url;
}

// Works before any sound was played, and keeps the loaded player for the next one.
void NotificationPresenter::stopSound() {
  if (sound_) sound_->stop();
  playing_.clear();
}

}  // namespace bedwise::app
