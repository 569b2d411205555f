#pragma once
// What a local notification does when it falls due. In front: the delegate's "Alert". Otherwise a
// desktop notification (freedesktop notifications over D-Bus; a tray message where that service is
// missing) with the body and the action "Go To App", which brings the window back. A notification
// with a sound plays it either way. One whose time passed while Bedwise was not running is listed
// in the window as missed, without a sound.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "platform/NotificationScheduler.h"

class QSystemTrayIcon;

namespace bedwise::app {

class AppDelegate;
class SoundPlayer;
class MainWindow;

class NotificationPresenter : public QObject {
  Q_OBJECT

 public:
  NotificationPresenter(AppDelegate& delegate, MainWindow& window, QObject* parent = nullptr);
  ~NotificationPresenter() override;

  void setTrayIcon(QSystemTrayIcon* tray);
  // Whether the application counts as in front; by default its window is shown and active.
  void setActiveTest(std::function<bool()> isActive) { isActive_ = std::move(isActive); }

  void deliver(const platform::LocalNotification& notification, bool missed);

  // Brings the window to the front (the "Go To App" action).
  void goToApp();
  // The sound being played, if any (for tests and for stopping it when the alert closes).
  QString playingSound() const { return playing_; }
  void stopSound();

 signals:
  // A desktop notification was handed to the desktop (viaDbus) or to the tray (!viaDbus).
  void desktopNotificationShown(const QString& body, bool viaDbus);

 private slots:
  void onActionInvoked(uint id, const QString& action);

 private:
  bool isActive() const;
  void showDesktopNotification(const QString& summary, const QString& body, const QString& action);
  void showTrayMessage(const QString& summary, const QString& body);
  void playSound(const std::string& soundName);

  AppDelegate& delegate_;
  MainWindow& window_;
  QPointer<QSystemTrayIcon> tray_;
  std::function<bool()> isActive_;
  std::unique_ptr<SoundPlayer> sound_;  // loaded on first use: the audio stack is not needed at start
  QString playing_;
  bool listening_ = false;
};

// The text a missed notification is listed with: "Wake Up Time! (due 7:00 AM)".
QString missedNotificationText(const platform::LocalNotification& notification);

}  // namespace bedwise::app
