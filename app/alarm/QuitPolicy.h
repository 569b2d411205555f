#pragma once
// Whether Bedwise may end. It stays resident while something is to ring, its window closed or
// not; a quit that would silence a pending alarm or reminder (or one ringing) is asked first, in the
// window; closing the window the first time says that Bedwise keeps running and how to quit it.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace bedwise::platform {
class NotificationScheduler;
}

namespace bedwise::app {

class NotificationPresenter;

class QuitPolicy : public QObject {
  Q_OBJECT

 public:
  // `background`: started at login, so closing the window never quits. `trayShown` tells whether
  // the tray icon is up, for the words on how to quit.
  QuitPolicy(QString dataDirectory, bool background, platform::NotificationScheduler& scheduler,
             NotificationPresenter& presenter, QWidget& window, std::function<bool()> trayShown,
             QObject* parent = nullptr);

  // The window is being closed: true keeps Bedwise running (the window only hides); false quits.
  bool keepRunningOnClose();
  // Quits, after asking when something is to ring.
  void requestQuit();
  // Quits now, whatever is pending: the window closes for good.
  void quit();
  // Once per data directory: the window closed, Bedwise keeps running, and how to quit it.
  void tellKeepsRunning();
  // The question requestQuit() asks, while it is shown.
  QMessageBox* question() const { return question_; }

 private:
  QString dataDirectory_;
  bool background_;
  platform::NotificationScheduler& scheduler_;
  NotificationPresenter& presenter_;
  QWidget& window_;
  std::function<bool()> trayShown_;
  QPointer<QMessageBox> question_;
  bool quitting_ = false;  // quit() was called: closing the window no longer keeps Bedwise running
};

}  // namespace bedwise::app
