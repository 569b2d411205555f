#pragma once
// Puts Bedwise together from its rooms, in the order the launch needs them: the record link
// (app/record), the window (app/window), the alarm (app/alarm) and the tray (app/tray); the start
// itself (app/start) runs from main.cpp.
#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/record/RecordConnection.h"
#include "app/start/DeploymentSettings.h"
#include "app/start/LaunchFrame.h"
#include "platform/Clock.h"
#include "screens/ScreenContext.h"

namespace bedwise::platform {
class NotificationScheduler;
}
namespace bedwise::screens {
class ViewController;
}

namespace bedwise::app {

class AlarmCare;
class AppDelegate;
class MainWindow;
class NotificationPresenter;
class QuitPolicy;
class RecordLink;
class ServiceBanner;
class Tray;

class Shell : public QObject {
  Q_OBJECT

 public:
  // The pictures the first frame shows: the tab bar's and the home screen's layout's. Each is
  // bundled as pixels beside its PNG, so the first frame decodes none.
  static QStringList firstFrameImages();

  // `clock`: every timer and "now" of the application; the system clock when none is given.
  explicit Shell(DeploymentSettings settings, QObject* parent = nullptr, platform::Clock* clock = nullptr);
  ~Shell() override;

  // The record connection being opened on another thread (openRecordConnectionInBackground);
  // start() takes it instead of opening one.
  void setOpening(std::future<OpenedRecordConnection> opening) { opening_ = std::move(opening); }

  // Builds everything, runs the launch, loads the home screen and shows the window (unless started
  // in the background). False with a reason when the record service cannot be opened.
  bool start(QString* error);
  // As start(), but the window is shown at once as the first frame of the last start, kept in the
  // data directory (app/start/LaunchFrame.h), when there is one for the present look; the rest is built
  // behind it once it is painted, and a failure then is reported by startFailed(). The window's
  // first frame is kept for the next start.
  bool startBehindLaunchFrame(QString* error);
  // The kept frame, being read on another thread (launchframe::readKept); startBehindLaunchFrame()
  // takes it instead of reading it.
  void setKeptLaunchFrame(std::future<launchframe::Kept> kept) { kept_ = std::move(kept); }

  // Started at login or by the user service: the window stays closed until asked for, and closing
  // it never quits.
  void setStartInBackground(bool background) { background_ = background; }

  // Shows the window (a later start, the desktop's activation).
  void showWindow();
  // Quits; with alarms or reminders pending it first asks, in the window.
  void requestQuit();
  // The session ends or the terminal asks (SIGTERM, SIGINT, SIGHUP): quits at once, as Quit does.
  void quitOnSignal(int signal);
  // The question requestQuit() asks, while it is shown.
  QMessageBox* quitQuestion() const;

  // Waits up to `limitMs` for the saves still running, so the last change reaches the service.
  // False when some were still running at the limit; lostChanges() then says what is lost.
  bool finishSaves(int limitMs);
  QString lostChanges() const;
  // What the saves still queued or under way would have stored, in the person's words; empty when
  // nothing is pending.
  QString unsavedChangesText() const;

  MainWindow* window() const { return window_.get(); }
  AppDelegate* delegate() const { return delegate_.get(); }
  NotificationPresenter* presenter() const { return presenter_; }
  AlarmCare* alarmCare() const { return alarmCare_; }
  ServiceBanner* serviceBanner() const { return banner_; }
  screens::ScreenContext& context() { return context_; }
  const DeploymentSettings& settings() const { return settings_; }

 signals:
  // Once, after the window's first frame (or a moment after the start when it is not shown): what
  // the first frame does not need runs from here.
  void startupFinished();
  // startBehindLaunchFrame() could not finish: the record service cannot be opened.
  void startFailed(const QString& error);

 private:
  // The context and the notification scheduler; then the window, then finishStart().
  void prepare();
  bool finishStart(QString* error);
  // The delegate, the presenter and the alarm care, the quit policy and the banner, wired.
  void connectRooms();
  // After the first frame: window icon, tray, due and missed notifications.
  void finishStartup();
  // The pending notifications brought in line with the schedule (screens::syncAlarms), and the
  // home screen's next alarm with them.
  void alarmsChanged();
  // Holds a record's display until the first frame is on screen; false when none is held.
  bool holdForFirstFrame(std::function<void()>& display);
  screens::ViewController* home() const;

  DeploymentSettings settings_;
  platform::SystemClock systemClock_;
  platform::Clock& clock_;
  std::unique_ptr<RecordLink> link_;
  std::unique_ptr<platform::NotificationScheduler> notifications_;
  screens::ScreenContext context_;
  std::unique_ptr<AppDelegate> delegate_;
  std::unique_ptr<MainWindow> window_;
  NotificationPresenter* presenter_ = nullptr;
  AlarmCare* alarmCare_ = nullptr;
  QuitPolicy* quitPolicy_ = nullptr;
  Tray* tray_ = nullptr;
  ServiceBanner* banner_ = nullptr;
  bool background_ = false;
  bool startupFinished_ = false;
  std::future<OpenedRecordConnection> opening_;
  // Records that arrived before the first frame, shown once it is on screen.
  std::vector<std::function<void()>> heldDisplays_;
  bool keepsLaunchFrames_ = false;
  std::future<launchframe::Kept> kept_;
  std::future<void> launchFrameWrite_;
  // The home screen's view as kept in the data directory for the next start, and as last shown.
  void keepHomeView(const QString& view);
  QString keptHomeView_;
  QString firstFrameView_;  // the view the first frame laid out
  QString wantedHomeView_;
  bool writingHomeView_ = false;
};

}  // namespace bedwise::app
