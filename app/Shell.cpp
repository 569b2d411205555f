#include "app/Shell.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "app/AlarmCare.h"
#include "app/AppDelegate.h"
#include "app/LaunchFrame.h"
#include "app/MainWindow.h"
#include "app/Modules.h"
#include "app/NotificationPresenter.h"
#include "app/RecordConnection.h"
#include "app/ServiceBanner.h"
#include "app/StartupTrace.h"
#include "platform/ActivityIndicator.h"
#include "platform/Alert.h"
#include "platform/Autostart.h"
#include "platform/ClockText.h"
#include "platform/DeviceIdentity.h"
#include "platform/Images.h"
#include "platform/LogCategories.h"
#include "platform/NotificationScheduler.h"
#include "platform/OpenUrl.h"
#include "platform/SessionBus.h"
#include "screens/AlarmSync.h"
#include "screens/DayNames.h"
#include "screens/home/ViewController.h"
#include "service/EmbeddedService.h"
#include "store/BackendClient.h"
#include "store/NetworkActivity.h"
#include "store/RecordStore.h"
#include "time/TimeOfDay.h"

namespace bedwise::app {
namespace {

constexpr int kFinishStartupLatestMs = 1000;
// How long the window is built behind a launch frame that is not painted.
constexpr int kLaunchFrameLatestMs = 250;
// In the data directory once the person has been told that closing the window leaves Bedwise running.
constexpr const char* kToldKeepsRunning = "told-keeps-running";

// The next pending wake alarm, or else the next pending notification; none when nothing is pending.
std::optional<platform::LocalNotification> nextToRing(const platform::NotificationScheduler& scheduler) {
  const auto pending = scheduler.scheduledLocalNotifications();
  for (const auto& n : pending)
    if (!n.soundName.empty()) return n;
  if (pending.empty()) return std::nullopt;
  return pending.front();
}

QString ringsAt(Date d) { return platform::clocktext::timeOfDay(d); }
QString ringsAt(const platform::LocalNotification& n) { return ringsAt(n.fireDate); }

// Built from pixmaps rather than file names: a file name makes QIcon look for icon engine plugins,
// which costs more than the window's whole first frame.
QStringList applicationIconImages() {
  QStringList names;
  for (const int size : {16, 32, 48, 64, 128, 256}) names << QStringLiteral("bedwise-%1.png").arg(size);
  return names;
}

QIcon applicationIcon() {
  QIcon icon;
  for (const QString& name : applicationIconImages()) icon.addPixmap(platform::imageNamed(name));
  return icon;
}

}  // namespace

QStringList Shell::firstFrameImages() { return MainWindow::tabBarImages() + screens::ViewController::layoutImages(); }

Shell::Shell(DeploymentSettings settings, QObject* parent, platform::Clock* clock)
    : QObject(parent), settings_(std::move(settings)), clock_(clock ? *clock : systemClock_) {}

Shell::~Shell() {
  // The alarm care and the presenter hold the clock, the scheduler and the window: they go while
  // those are alive, not later with the rest of this object's children.
  delete alarmCare_;
  alarmCare_ = nullptr;
  context_.alarmSituation = nullptr;
  delete presenter_;
  presenter_ = nullptr;
  // The window's screens hold the context; they go before the store and the scheduler.
  window_.reset();
}

bool Shell::start(QString* error) {
  prepare();
  window_ = std::make_unique<MainWindow>(context_);
  return finishStart(error);
}

bool Shell::startBehindLaunchFrame(QString* error) {
  keepsLaunchFrames_ = true;
  if (background_) return start(error);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  const QString look = launchframe::currentLook(ratio);
  QImage frame;
  if (kept_.valid()) {
    launchframe::Kept kept = kept_.get();
    if (kept.look == look) frame = std::move(kept.frame);
    frame.setDevicePixelRatio(ratio);
  } else {
    frame = launchframe::read(launchFramePath(), look, ratio);
  }
  if (frame.isNull()) return start(error);
  // A frame kept at a size this screen cannot show whole (another screen, another scale): the
  // window is sized for the screen instead.
  const QSize frameSize = (QSizeF(frame.size()) / frame.devicePixelRatio()).toSize();
  if (screen && MainWindow::firstSize(frameSize, screen->availableGeometry()) != frameSize) return start(error);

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

QString Shell::launchFramePath() const { return launchframe::pathIn(settings_.dataDirectory); }

void Shell::prepare() {
  const QDir data(settings_.dataDirectory);
  notifications_ =
      std::make_unique<platform::NotificationScheduler>(clock_, data.filePath(QStringLiteral("notifications")));
  context_.clock = &clock_;
  context_.notifications = notifications_.get();
  context_.onAlarmsChanged = [this] { alarmsChanged(); };
  context_.articleAddress = settings_.articleAddress;
  context_.openUrl = [](const QUrl& url) { platform::openUrl(url); };
  context_.dataDirectory = settings_.dataDirectory;
  context_.sharedServer = !settings_.usesEmbeddedService();
  context_.recordReplaced = [this] {
    if (window_) window_->reloadHomeScreen();
  };
  context_.fetchRecord = [this](QObject* screen, const screens::ScreenContext::RecordHandler& show) {
    fetchInBackground(screen, show, /*holdTaps=*/true);
  };
  context_.refetchRecord = [this](QObject* screen, const screens::ScreenContext::RecordHandler& show) {
    fetchInBackground(screen, show, /*holdTaps=*/false);
  };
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
  service_ = std::move(connection.service);
  client_ = std::move(connection.client);
  store_ = std::move(connection.store);
  const std::string vendor = connection.vendorIdentifier;
  context_.store = store_.get();
  context_.vendorIdentifier = vendor;
  startupTrace("record connection");
  delegate_ = std::make_unique<AppDelegate>(*store_, vendor, settings_.applicationId.toStdString(),
                                            settings_.clientKey.toStdString());
  delegate_->setWindow(window_.get());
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
  // Bedwise stays resident while something is to ring, its window closed or not; quitting is
  // decided here, not by the last window closing (an alert closing over a hidden window is that).
  QGuiApplication::setQuitOnLastWindowClosed(false);
  window_->setKeepRunningOnClose([this] { return keepRunningOnClose(); });
  connect(window_.get(), &MainWindow::hiddenToTray, this, &Shell::tellKeepsRunning);
  connect(window_.get(), &MainWindow::quitRequested, this, &Shell::requestQuit);

  banner_ = new ServiceBanner(serviceDisplayName(settings_.serverAddress), clock_, window_.get());
  window_->setServiceBanner(banner_);
  connectToService();

  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      // Back to the window: what another device changed meanwhile is shown.
      if (auto* home = qobject_cast<screens::ViewController*>(window_->homeScreen())) home->refreshRecord();
      delegate_->applicationWillEnterForeground();
      delegate_->applicationDidBecomeActive();
    } else if (state == Qt::ApplicationInactive) {
      delegate_->applicationWillResignActive();
    } else {
      delegate_->applicationDidEnterBackground();
    }
  });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delegate_->applicationWillTerminate(); });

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

  notifications_->setDelivery([this](const platform::LocalNotification& n, platform::DeliveryKind kind) {
    // Bedtime alerts switched off after tonight's were scheduled: they stay silent too. The wake
    // alarm (the one with a sound) always rings.
    if (n.soundName.empty() || context_.alarmSettings.bedtimeAlerts) presenter_->deliver(n, kind);
    // One night fewer ahead: the plan's next week comes into the schedule.
    context_.alarmsChanged();
  });
  // The night ends with its alarm: stopping it in sleep mode is waking up.
  connect(presenter_, &NotificationPresenter::alarmEnded, this, [this](NotificationPresenter::AlarmEnd how) {
    if (how != NotificationPresenter::AlarmEnd::Stopped) return;
    if (auto* home = qobject_cast<screens::ViewController*>(window_->homeScreen())) home->alarmStopped();
  });
  // What the first frame does not need waits for it; a window that is never painted (minimized at
  // start) still gets it a moment later.
  // Queued: the first frame is reported done before anything else runs.
  connect(window_.get(), &MainWindow::homeFirstPainted, this, &Shell::finishStartup, Qt::QueuedConnection);
  QTimer::singleShot(kFinishStartupLatestMs, this, &Shell::finishStartup);
  return true;
}

void Shell::alarmsChanged() {
  // Until a record has told the plan and the night, the alarms pending stay as they are.
  if (notifications_ && context_.alarmInputsKnown)
    screens::syncAlarms(*notifications_, context_.alarmInputs, clock_.now());
  if (alarmCare_) alarmCare_->alarmsChanged();
  if (auto* home = qobject_cast<screens::ViewController*>(window_ ? window_->homeScreen() : nullptr))
    home->displayNextAlarm();
}

bool Shell::holdsDisplays() const {
  return !startupFinished_ && window_ && window_->isVisible() && !window_->homeFirstFrameShown();
}

void Shell::finishStartup() {
  if (startupFinished_) return;
  startupFinished_ = true;
  // The first frame as it was painted, for the next start.
  if (keepsLaunchFrames_) keepLaunchFrame(window_->takeFirstFrame());
  // The window's icon follows the first frame: decoded on another thread while what was held
  // for the frame is shown.
  platform::startDecodingImages(applicationIconImages());
  for (const auto& display : std::exchange(heldDisplays_, {})) display();
  QApplication::setWindowIcon(applicationIcon());
  setUpTray();
  // The power manager and logind, once the window is up: connecting to a bus costs a wait.
  alarmCare_->watch(platform::sessionBusMayExist() ? QDBusConnection::sessionBus()
                                                   : QDBusConnection(QStringLiteral("bedwise-no-session-bus")),
                    platform::systemBusMayExist() ? QDBusConnection::systemBus()
                                                  : QDBusConnection(QStringLiteral("bedwise-no-system-bus")));
  // Missed notifications are listed in the window, so they come after it is shown.
  notifications_->deliverDue();
  emit startupFinished();
}

void Shell::keepLaunchFrame(QImage frame) {
  if (frame.isNull()) return;  // none taken
  const qreal ratio = frame.devicePixelRatio();
  launchFrameWrite_ = std::async(
      std::launch::async, [path = launchFramePath(), look = launchframe::currentLook(ratio), frame = std::move(frame)] {
        if (!launchframe::keep(path, look, frame))
          qCWarning(lcUi).noquote() << "cannot keep the window's first frame in" << path;
      });
}

void Shell::setUpTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
  tray_->setToolTip(QStringLiteral("Bedwise"));
  auto* menu = new QMenu(window_.get());
  QAction* show = menu->addAction(tr("Show Bedwise"));
  connect(show, &QAction::triggered, presenter_, &NotificationPresenter::goToApp);
  QAction* skip = menu->addAction(tr("Skip the next alarm"));
  connect(skip, &QAction::triggered, this, [this] {
    if (auto* home = qobject_cast<screens::ViewController*>(window_->homeScreen())) home->skipNextAlarm();
  });
  // Says which alarm it skips, as the menu opens.
  connect(menu, &QMenu::aboutToShow, this, [this, skip] {
    auto* home = qobject_cast<screens::ViewController*>(window_->homeScreen());
    const auto wake = home ? home->nextAlarmToSkip() : std::nullopt;
    skip->setEnabled(wake.has_value());
    skip->setText(wake ? tr("Skip the next alarm (%1 %2)").arg(screens::shortDayName(*wake), ringsAt(*wake))
                       : tr("Skip the next alarm"));
  });
  menu->addSeparator();
  QAction* quit = menu->addAction(tr("Quit Bedwise"));
  connect(quit, &QAction::triggered, this, &Shell::requestQuit);
  tray_->setContextMenu(menu);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) presenter_->goToApp();
  });
  tray_->show();
  presenter_->setTrayIcon(tray_);
}

bool Shell::keepRunningOnClose() {
  if (quitting_) return false;
  const bool keep = background_ || presenter_->isRinging() || !notifications_->scheduledLocalNotifications().empty();
  if (!keep) QTimer::singleShot(0, this, &Shell::quit);
  return keep;
}

void Shell::quit() {
  // QCoreApplication::quit() first closes every window and gives up when one refuses; the main
  // window must not refuse (by hiding itself for the alarms pending) once quitting is decided.
  quitting_ = true;
  QCoreApplication::quit();
}

void Shell::tellKeepsRunning() {
  const QString told = QDir(settings_.dataDirectory).filePath(QLatin1String(kToldKeepsRunning));
  if (QFile::exists(told)) return;
  QFile marker(told);
  (void)marker.open(QIODevice::WriteOnly);
  const auto next = nextToRing(*notifications_);
  QString body = !next                     ? tr("Bedwise keeps running to ring your alarms.")
                 : next->soundName.empty() ? tr("Bedwise keeps running to ring the reminder at %1.").arg(ringsAt(*next))
                                           : tr("Bedwise keeps running to ring the alarm at %1.").arg(ringsAt(*next));
  body += QLatin1Char(' ');
  body +=
      tray_ && tray_->isVisible()
          ? tr("To quit it, choose Quit Bedwise in its tray menu, press Ctrl+Q in its window, or run: bedwise --quit")
          : tr("To quit it, open Bedwise and press Ctrl+Q, or run: bedwise --quit");
  presenter_->showInformation(tr("Bedwise keeps running"), body);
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
  quit();
}

void Shell::requestQuit() {
  if (!presenter_) {
    // Still behind the launch frame: asked once the window can ask.
    connect(this, &Shell::startupFinished, this, &Shell::requestQuit, Qt::SingleShotConnection);
    return;
  }
  const auto next = nextToRing(*notifications_);
  if (!next && !presenter_->isRinging()) {
    quit();
    return;
  }
  presenter_->goToApp();
  if (quitQuestion_) {
    quitQuestion_->raise();
    return;
  }
  const QString message = presenter_->isRinging() ? tr("The alarm is ringing. Quitting stops it.")
                          : next->soundName.empty()
                              ? tr("The reminder at %1 will not ring while Bedwise is not running.").arg(ringsAt(*next))
                              : tr("The alarm at %1 will not ring while Bedwise is not running.").arg(ringsAt(*next));
  quitQuestion_ = platform::showAlert(
      window_.get(), tr("Quit Bedwise?"), message, tr("Keep Running"), tr("Quit"),
      [this](bool answered) {
        if (answered) quit();
      },
      /*answerIsDefault=*/false);
}

void Shell::fetchInBackground(QObject* screen, const screens::ScreenContext::RecordHandler& show, bool holdTaps) {
  // While its record is on the way the screen shows its layout but takes no taps: a choice made on
  // it now would be overwritten when the record arrives.
  // A screen may ask again before an earlier answer is in (a save's fresh copy, a switch of
  // device): it takes taps again when the last of its fetches has been answered.
  static constexpr char kPending[] = "bedwiseFetchesUnderWay";
  QPointer<QObject> guard(screen);
  QPointer<QWidget> widget(holdTaps ? qobject_cast<QWidget*>(screen) : nullptr);
  if (widget) {
    widget->setProperty(kPending, widget->property(kPending).toInt() + 1);
    widget->setEnabled(false);
  }
  QPointer<Shell> self(this);
  store_->fetchFirstRecordInBackground(context_.getUnique(),
                                       [self, guard, widget, show](const std::shared_ptr<store::StoredObject>& record) {
                                         const auto display = [guard, widget, show, record] {
                                           if (!guard) return;
                                           if (widget) {
                                             const int pending = widget->property(kPending).toInt() - 1;
                                             widget->setProperty(kPending, pending);
                                             if (pending <= 0) widget->setEnabled(true);
                                           }
                                           show(record);
                                         };
                                         // From a store thread to the UI thread, through the application object, which
                                         // outlives it.
                                         QMetaObject::invokeMethod(
                                             QCoreApplication::instance(),
                                             [self, display] {
                                               // The first frame shows the layout as soon as it can; a record that came
                                               // first is filled in right after it.
                                               if (self && self->holdsDisplays()) {
                                                 self->heldDisplays_.push_back(display);
                                                 return;
                                               }
                                               display();
                                             },
                                             Qt::QueuedConnection);
                                       });
}

void Shell::connectToService() {
  QPointer<ServiceBanner> banner(banner_);
  QPointer<platform::ActivityIndicator> indicator(window_->activityIndicator());
  const auto onUiThread = [](std::function<void()> call) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
  };
  client_->activity().setObserver([banner, indicator, onUiThread](bool visible) {
    onUiThread([banner, indicator, visible] {
      if (indicator) indicator->setActive(visible);
      if (banner) banner->activityChanged(visible);
    });
  });
  client_->setServiceObserver([banner, onUiThread](store::ServiceNotice notice) {
    onUiThread([banner, notice = std::move(notice)]() mutable {
      if (notice.kind == store::ServiceNotice::Kind::Overwrote) {
        // The keys, "wantHrs, snooze", in the words of the screens that set them.
        std::set<std::string> keys;
        for (const auto& key : QString::fromStdString(notice.detail).split(QStringLiteral(", ")))
          keys.insert(key.toStdString());
        notice.detail = keysInWords(keys).join(QStringLiteral(", ")).toStdString();
      }
      if (banner) banner->notice(notice);
    });
  });
}

QStringList Shell::keysInWords(const std::set<std::string>& keys) {
  // The record's keys in the words of the screens that set them.
  static const std::map<std::string, const char*> names{
      {"wantHrs", QT_TR_NOOP("wanted sleep")},
      {"wantMins", QT_TR_NOOP("wanted sleep")},
      {"sleepDebt", QT_TR_NOOP("sleep debt")},
      {"bedtimes", QT_TR_NOOP("sleep history")},
      {"waketimes", QT_TR_NOOP("sleep history")},
      {"bedtimeSet", QT_TR_NOOP("tonight's times")},
      {"waketimeSet", QT_TR_NOOP("tonight's times")},
      {"isSleeping", QT_TR_NOOP("sleep mode")},
      {"isSetUp", QT_TR_NOOP("set-up")},
      {"alarms", QT_TR_NOOP("week alarms")},
      {"alarmNo", QT_TR_NOOP("week alarms")},
      {"autoSleep", QT_TR_NOOP("settings")},
      {"bedtimeAlerts", QT_TR_NOOP("settings")},
      {"snooze", QT_TR_NOOP("settings")},
      {"alarmSound", QT_TR_NOOP("settings")},
      {"alarmRise", QT_TR_NOOP("settings")},
  };
  QStringList what;
  for (const std::string& key : keys) {
    auto it = names.find(key);
    const QString name = it == names.end() ? QString::fromStdString(key) : tr(it->second);
    if (!what.contains(name)) what << name;
  }
  return what;
}

QString Shell::unsavedChangesText() const {
  if (!store_) return {};
  const bool kept = store_->flushJournal();
  std::set<std::string> keys = store_->unsavedKeys();
  keys.merge(store_->journaledKeys());
  const QStringList what = keysInWords(keys);
  if (what.isEmpty()) return {};
  if (kept) {
    //: %1 is the record service ("the record service at example.org"), %2 a list: "wanted sleep, settings"
    return tr("These changes have not reached %1 yet: %2. They are kept on this device and saved when Bedwise next "
              "reaches it.")
        .arg(serviceDisplayName(settings_.serverAddress), what.join(QStringLiteral(", ")));
  }
  //: %1 is the record service ("the record service at example.org"), %2 a list: "wanted sleep, settings"
  return tr("Bedwise quit before these changes reached %1, so they are lost: %2.")
      .arg(serviceDisplayName(settings_.serverAddress), what.join(QStringLiteral(", ")));
}

bool Shell::finishSaves(int limitMs) {
  QElapsedTimer waited;
  waited.start();
  if (launchFrameWrite_.valid()) launchFrameWrite_.wait_for(std::chrono::milliseconds(limitMs));
  limitMs = std::max(0, limitMs - static_cast<int>(waited.elapsed()));
  if (!store_) return true;
  if (delegate_ && !delegate_->launchHasFinished()) {
    // A quit right after the start (or at the first frame): the count may still be on its way, and
    // on a first launch the device's record is made when it arrives. Let it, within the limit; a
    // launch that does not finish in time makes the record at the next start instead.
    QEventLoop loop;
    connect(delegate_.get(), &AppDelegate::launchFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!delegate_->launchHasFinished()) loop.exec();
    limitMs = std::max(0, limitMs - static_cast<int>(waited.elapsed()));
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  store::RecordStore* store = store_.get();
  std::thread([store, done] {
    store->waitForAllSaves();
    done->set_value();
  }).detach();
  const bool allSaved = finished.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready;
  // What the service has not acknowledged (a save that failed, one still under way) is in the
  // journal, written out before the process leaves; it goes out at the next start.
  const bool journaled = store_->flushJournal();
  const QString unsent = unsavedChangesText();
  if (allSaved && unsent.isEmpty()) return true;
  if (journaled && !unsent.isEmpty()) {
    qCInfo(lcStore).noquote() << unsent;
  } else if (!journaled) {
    lostChanges_ = unsent;
    qCWarning(lcStore).noquote() << "a save had not finished after" << limitMs << "ms."
                                 << (lostChanges_.isEmpty() ? QStringLiteral("Quitting without it.") : lostChanges_);
  }
  if (allSaved) return true;
  // A save is stuck (a slow network): the waiting thread still uses the store, which must outlive it.
  (void)store_.release();
  (void)service_.release();
  return false;
}

}  // namespace bedwise::app
