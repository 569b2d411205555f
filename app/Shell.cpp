#include "app/Shell.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "app/alarm/AlarmCare.h"
#include "app/alarm/NotificationPresenter.h"
#include "app/alarm/QuitPolicy.h"
#include "app/record/RecordLink.h"
#include "app/start/AppDelegate.h"
#include "app/start/StartupTrace.h"
#include "app/tray/Tray.h"
#include "app/window/MainWindow.h"
#include "app/window/ServiceBanner.h"
#include "platform/Autostart.h"
#include "platform/Background.h"
#include "platform/Images.h"
#include "platform/LogCategories.h"
#include "platform/NotificationScheduler.h"
#include "platform/OpenUrl.h"
#include "platform/SessionBus.h"
#include "screens/AlarmSync.h"
#include "screens/home/ViewController.h"

namespace bedwise::app {
namespace {

constexpr int kFinishStartupLatestMs = 1000;
// How long the window is built behind a launch frame that is not painted.
constexpr int kLaunchFrameLatestMs = 250;

// The window's icon, in the sizes desktops ask for.
QStringList applicationIconImages() {
  QStringList names;
  for (const int size : {16, 32, 48, 64, 128, 256}) names << QStringLiteral("bedwise-%1.png").arg(size);
  return names;
}

}  // namespace

QStringList Shell::firstFrameImages() { return MainWindow::tabBarImages() + screens::ViewController::layoutImages(); }

Shell::Shell(DeploymentSettings settings, QObject* parent, platform::Clock* clock)
    : QObject(parent), settings_(std::move(settings)), clock_(clock ? *clock : systemClock_) {
  // Unless the last start kept another: the set-up's, as the home screen's form has it.
  context_.firstHomeView = screens::ViewController::viewName(screens::ViewController::View::SetUp);
}

Shell::~Shell() {
  // The rooms hold the clock, the scheduler and the window: they go while those are alive, not
  // later with the rest of this object's children.
  delete tray_;
  delete quitPolicy_;
  delete alarmCare_;
  context_.alarmSituation = nullptr;
  delete presenter_;
  // The window's screens hold the context; they go before the store and the scheduler.
  window_.reset();
}

bool Shell::start(QString* error) {
  // The view the last start ended in, read with the kept frame.
  if (kept_.valid())
    if (QString view = kept_.get().homeView; !view.isEmpty()) context_.firstHomeView = std::move(view);
  prepare();
  window_ = std::make_unique<MainWindow>(context_);
  return finishStart(error);
}

bool Shell::startBehindLaunchFrame(QString* error) {
  keepsLaunchFrames_ = true;
  if (background_) return start(error);
  QImage frame = launchframe::forThisStart(kept_, settings_.dataDirectory, &context_.firstHomeView);
  if (frame.isNull()) return start(error);
  prepare();
  window_ = std::make_unique<MainWindow>(context_, std::move(frame));
  window_->show();
  startupTrace("launch frame shown");
  // The rest once the launch frame is on screen, or a moment later when the window is not painted
  // (placed minimized or out of sight).
  const auto finish = [this] {
    if (window_->isBuilt()) return;
    QString why;
    if (!finishStart(&why)) emit startFailed(why);
  };
  // Queued: the frame is reported before the window is built behind it.
  connect(window_.get(), &MainWindow::launchFramePainted, this, finish, Qt::QueuedConnection);
  QTimer::singleShot(kLaunchFrameLatestMs, this, finish);
  return true;
}

void Shell::prepare() {
  notifications_ = std::make_unique<platform::NotificationScheduler>(
      clock_, QDir(settings_.dataDirectory).filePath(QStringLiteral("notifications")));
  context_.clock = &clock_;
  context_.notifications = notifications_.get();
  context_.onAlarmsChanged = [this] { alarmsChanged(); };
  context_.articleAddress = settings_.articleAddress;
  context_.openUrl = [](const QUrl& url) { platform::openUrl(url); };
  context_.dataDirectory = settings_.dataDirectory;
  context_.sharedServer = !settings_.usesEmbeddedService();
  keptHomeView_ = firstFrameView_ = context_.firstHomeView;
  context_.homeViewShown = [this](const QString& view) {
    context_.firstHomeView = view;  // a home screen made again lays it out too
    keepHomeView(view);
  };
  context_.recordReplaced = [this] {
    if (window_) window_->reloadHomeScreen();
  };
  // While its record is on the way a screen shows its layout but takes no taps; a refetch leaves
  // it usable. Records that come before the first frame wait for it.
  const auto fetch = [this](QObject* screen, const screens::ScreenContext::RecordHandler& show, bool holdTaps) {
    link_->fetch(context_.getUnique(), screen, show, holdTaps,
                 [self = QPointer<Shell>(this)](std::function<void()>& display) {
                   return self && self->holdForFirstFrame(display);
                 });
  };
  context_.fetchRecord = [fetch](QObject* screen, const auto& show) { fetch(screen, show, true); };
  context_.refetchRecord = [fetch](QObject* screen, const auto& show) { fetch(screen, show, false); };
}

bool Shell::finishStart(QString* error) {
  // The window and its home screen exist before the launch; the home screen loads after it. They
  // are made while the record connection may still be opening on another thread: no screen
  // touches the store before it loads.
  window_->setKeepsFirstFrame(keepsLaunchFrames_);
  window_->build();
  startupTrace("main window");

  RecordConnection connection;
  if (opening_.valid()) {
    OpenedRecordConnection opened = opening_.get();
    if (!opened.opened) {
      *error = opened.error;
      return false;
    }
    connection = std::move(opened.connection);
  } else if (!openRecordConnection(settings_, connection, error)) {
    return false;
  }
  const std::string vendor = connection.vendorIdentifier;
  link_ = std::make_unique<RecordLink>(std::move(connection), serviceDisplayName(settings_.serverAddress));
  context_.store = &link_->store();
  context_.vendorIdentifier = vendor;
  startupTrace("record connection");
  delegate_ = std::make_unique<AppDelegate>(link_->store(), vendor, settings_.applicationId.toStdString(),
                                            settings_.clientKey.toStdString());
  delegate_->setWindow(window_.get());
  connectRooms();
  startupTrace("tray and wiring");

  // The window comes up at once with the home screen's layout, held until its record is known.
  // The home screen loads when the launch has counted the records: on a first launch the new
  // record's save is queued by then, and the home screen's fetch is answered after it, so the
  // person's set-up is made on the stored record.
  window_->homeScreen()->setEnabled(false);
  connect(delegate_.get(), &AppDelegate::launchFinished, this, [this] {
    window_->loadHomeScreen();
    startupTrace("home screen loading");
  });
  delegate_->didFinishLaunching();
  startupTrace("launch under way");
  if (!background_) window_->show();
  startupTrace("window shown");
  // What the first frame does not need waits for it; a window that is never painted (minimized at
  // start) still gets it a moment later.
  // Queued: the first frame is reported done before anything else runs.
  connect(window_.get(), &MainWindow::homeFirstPainted, this, &Shell::finishStartup, Qt::QueuedConnection);
  QTimer::singleShot(kFinishStartupLatestMs, this, &Shell::finishStartup);
  return true;
}

void Shell::connectRooms() {
  presenter_ = new NotificationPresenter(*delegate_, *window_, this);
  presenter_->setAlarmSupport(&clock_, notifications_.get(), [this] { return context_.alarmSettings.snoozeMinutes; });
  alarmCare_ = new AlarmCare({.dataDirectory = settings_.dataDirectory,
                              .autostartEntry = platform::autostart::entryPath(QStringLiteral(BEDWISE_DESKTOP_ID)),
                              .program = QCoreApplication::applicationFilePath()},
                             clock_, *notifications_, *presenter_, this);
  context_.alarmSituation = alarmCare_;
  presenter_->setSoundChoice([this] {
    return AlarmSoundChoice{context_.alarmSettings.sound, context_.alarmSettings.riseSeconds, alarmCare_->soundFile()};
  });
  notifications_->setDelivery([this](const platform::LocalNotification& n, platform::DeliveryKind kind) {
    // Bedtime alerts switched off after tonight's were scheduled: they stay silent too. The wake
    // alarm (the one with a sound) always rings.
    if (n.soundName.empty() || context_.alarmSettings.bedtimeAlerts) presenter_->deliver(n, kind);
    // One night fewer ahead: the plan's next week comes into the schedule.
    context_.alarmsChanged();
  });
  // The night ends with its alarm: stopping it in sleep mode is waking up.
  connect(presenter_, &NotificationPresenter::alarmEnded, this, [this](NotificationPresenter::AlarmEnd how) {
    if (how == NotificationPresenter::AlarmEnd::Stopped && home()) home()->alarmStopped();
  });

  // Bedwise stays resident while something is to ring, its window closed or not; quitting is
  // decided by the policy, not by the last window closing (an alert closing over a hidden window is that).
  QGuiApplication::setQuitOnLastWindowClosed(false);
  quitPolicy_ = new QuitPolicy(
      settings_.dataDirectory, background_, *notifications_, *presenter_, *window_,
      [this] { return tray_ && tray_->isVisible(); }, this);
  window_->setKeepRunningOnClose([this] { return quitPolicy_->keepRunningOnClose(); });
  connect(window_.get(), &MainWindow::hiddenToTray, quitPolicy_, &QuitPolicy::tellKeepsRunning);
  connect(window_.get(), &MainWindow::quitRequested, this, &Shell::requestQuit);

  banner_ = new ServiceBanner(serviceDisplayName(settings_.serverAddress), clock_, window_.get());
  window_->setServiceBanner(banner_);
  link_->showActivityIn(window_->activityIndicator(), banner_);

  // Back to the window: what another device changed meanwhile is shown.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && home()) home()->refreshRecord();
  });
  delegate_->followApplicationState();
}

screens::ViewController* Shell::home() const {
  return qobject_cast<screens::ViewController*>(window_ ? window_->homeScreen() : nullptr);
}

void Shell::alarmsChanged() {
  // Until a record has told the plan and the night, the alarms pending stay as they are.
  if (notifications_ && context_.alarmInputsKnown)
    screens::syncAlarms(*notifications_, context_.alarmInputs, clock_.now());
  if (alarmCare_) alarmCare_->alarmsChanged();
  if (home()) home()->displayNextAlarm();
}

bool Shell::holdForFirstFrame(std::function<void()>& display) {
  // The first frame shows the layout as soon as it can; a record that came first is filled in
  // right after it.
  if (startupFinished_ || !window_ || !window_->isVisible() || window_->homeFirstFrameShown()) return false;
  heldDisplays_.push_back(std::move(display));
  return true;
}

void Shell::keepHomeView(const QString& view) {
  wantedHomeView_ = view;
  if (writingHomeView_ || view == keptHomeView_) return;
  // One write at a time, in the background; the view asked for meanwhile is written after it.
  writingHomeView_ = true;
  platform::runInBackground(
      this, [dir = settings_.dataDirectory, view] { return launchframe::writeHomeView(dir, view) ? view : QString(); },
      [this](const QString& written) {
        writingHomeView_ = false;
        if (!written.isEmpty()) keptHomeView_ = written;
        if (wantedHomeView_ != keptHomeView_ && !written.isEmpty()) keepHomeView(wantedHomeView_);
      });
}

void Shell::finishStartup() {
  if (startupFinished_) return;
  startupFinished_ = true;
  // The first frame as it was painted, for the next start.
  if (keepsLaunchFrames_)
    launchFrameWrite_ = launchframe::keepInBackground(launchframe::pathIn(settings_.dataDirectory),
                                                      window_->takeFirstFrame(), firstFrameView_);
  // The window's icon follows the first frame: decoded on another thread while what was held
  // for the frame is shown.
  platform::startDecodingImages(applicationIconImages());
  for (const auto& display : std::exchange(heldDisplays_, {})) display();
  QApplication::setWindowIcon(platform::iconFromImages(applicationIconImages()));
  tray_ = Tray::create(
      *window_, [this] { return home(); }, this);
  if (tray_) {
    connect(tray_, &Tray::showRequested, presenter_, &NotificationPresenter::goToApp);
    connect(tray_, &Tray::quitRequested, this, &Shell::requestQuit);
    presenter_->setTrayIcon(tray_->icon());
  }
  // The power manager and logind, once the window is up: connecting to a bus costs a wait.
  alarmCare_->watch(platform::sessionBusMayExist() ? QDBusConnection::sessionBus()
                                                   : QDBusConnection(QStringLiteral("bedwise-no-session-bus")),
                    platform::systemBusMayExist() ? QDBusConnection::systemBus()
                                                  : QDBusConnection(QStringLiteral("bedwise-no-system-bus")));
  // Missed notifications are listed in the window, so they come after it is shown.
  notifications_->deliverDue();
  emit startupFinished();
}

void Shell::showWindow() {
  // Still behind the launch frame: the window is up already.
  if (!presenter_) {
    if (window_) window_->raise();
    return;
  }
  presenter_->goToApp();
}

void Shell::quitOnSignal(int signal) {
  qCInfo(lcUi) << "quitting on signal" << signal;
  quitPolicy_ ? quitPolicy_->quit() : QCoreApplication::quit();
}

void Shell::requestQuit() {
  if (!quitPolicy_) {
    // Still behind the launch frame: asked once the window can ask.
    connect(this, &Shell::startupFinished, this, &Shell::requestQuit, Qt::SingleShotConnection);
    return;
  }
  quitPolicy_->requestQuit();
}

QMessageBox* Shell::quitQuestion() const { return quitPolicy_ ? quitPolicy_->question() : nullptr; }

QString Shell::unsavedChangesText() const { return link_ ? link_->unsavedChangesText() : QString(); }

QString Shell::lostChanges() const { return link_ ? link_->lostChanges() : QString(); }

bool Shell::finishSaves(int limitMs) {
  QElapsedTimer waited;
  waited.start();
  if (launchFrameWrite_.valid()) launchFrameWrite_.wait_for(std::chrono::milliseconds(limitMs));
  if (!link_) return true;
  if (delegate_) delegate_->waitForLaunch(std::max(0, limitMs - static_cast<int>(waited.elapsed())));
  return link_->finishSaves(std::max(0, limitMs - static_cast<int>(waited.elapsed())));
}

}  // namespace bedwise::app
