// One Bedwise per data directory, and a Bedwise that keeps running with its window closed: a later
// start shows the running window and touches nothing, closing the window with an alarm pending
// says once that Bedwise keeps running, quitting then asks, and a quit chosen ends the event loop. The real program for
// the later starts, a real session bus with a test notification server.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <future>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "LocalTime.h"
#include "TestNotificationServer.h"
#include "WaitFor.h"
#include "app/Shell.h"
#include "app/alarm/NotificationPresenter.h"
#include "app/start/DeploymentSettings.h"
#include "app/start/SingleInstance.h"
#include "app/window/MainWindow.h"
#include "platform/Clock.h"
#include "platform/NotificationScheduler.h"

namespace bedwise::app {
namespace {

using testing::TestNotificationServer;
using testing::waitFor;

struct ProgramRun {
  int exitCode = -1;
  QString errors;
};

// Runs the program on the data directory and lets the event loop go on meanwhile (the running
// Bedwise answers from this process).
ProgramRun runBedwise(const QString& dataDir, const QStringList& extra = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(BEDWISE_PROGRAM), QStringList{QStringLiteral("--data-dir"), dataDir} + extra);
  ProgramRun run;
  if (!p.waitForStarted(10000)) return run;
  if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.errors = QString::fromLocal8Bit(p.readAllStandardError());
  return run;
}

// A client of the running Bedwise's socket that says only what the test makes it say.
class RawClient {
 public:
  explicit RawClient(const QString& dataDir) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath(dataDir));
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool send(const QByteArray& bytes) {
    return ::send(fd_, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
  }
  // The other end closed (the end of the stream, or a reset) and sent nothing before.
  bool closedUnanswered() {
    char c;
    ssize_t n;
    while ((n = ::recv(fd_, &c, 1, MSG_DONTWAIT)) > 0) answered_ = true;
    return !answered_ && (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK));
  }

 private:
  int fd_;
  bool connected_ = false;
  bool answered_ = false;
};

// Asks from another thread, as a later start would from its process, while this one's event loop
// lets the owner answer.
bool askWhileRunning(const QString& dataDir, const QString& request) {
  std::future<bool> answer =
      std::async(std::launch::async, [&] { return SingleInstance::ask(dataDir, request, 5000); });
  waitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  return answer.get();
}

// Tomorrow at 7:00 local time, in the pinned zone.
Date tomorrowAtSeven() {
  const QDateTime t(QDate::currentDate().addDays(1), QTime(7, 0));
  return dateFromMillis(t.toMSecsSinceEpoch());
}

class RunningBedwise : public ::testing::Test {
 protected:
  RunningBedwise() {
    testing::pinTimeZone("America/New_York");
    settings.dataDirectory = home.path() + QStringLiteral("/data");
    settings.articleAddress = QString::fromLatin1(kDefaultArticleAddress);
    QString error;
    EXPECT_TRUE(ensureEmbeddedCredentials(settings, &error)) << error.toStdString();
  }

  // A wake alarm scheduled by an earlier run.
  void scheduleAlarm(Date when) {
    platform::SystemClock clock;
    platform::NotificationScheduler scheduler(clock, notificationsDir());
    platform::LocalNotification wake;
    wake.fireDate = when;
    wake.alertBody = "Wake Up Time!";
    wake.soundName = "alarm-clock-sound.caf";
    scheduler.scheduleLocalNotification(wake);
  }
  QString notificationsDir() const { return settings.dataDirectory + QStringLiteral("/notifications"); }
  QByteArray scheduleFile() const {
    QFile f(notificationsDir() + QStringLiteral("/notifications.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir home;
  DeploymentSettings settings;
};

TEST_F(RunningBedwise, ALaterStartShowsTheRunningWindowChangesNothingAndEnds) {
  scheduleAlarm(tomorrowAtSeven());
  SingleInstance instance(settings.dataDirectory);
  QString error;
  ASSERT_EQ(instance.claim(&error), SingleInstance::Claim::Owner) << error.toStdString();
  Shell shell(settings);
  shell.setStartInBackground(true);
  instance.listen();
  QObject::connect(&instance, &SingleInstance::showRequested, &shell, &Shell::showWindow);
  QObject::connect(&instance, &SingleInstance::quitRequested, &shell, &Shell::requestQuit);
  ASSERT_TRUE(shell.start(&error)) << error.toStdString();
  EXPECT_FALSE(shell.window()->isVisible());
  const QByteArray before = scheduleFile();
  ASSERT_FALSE(before.isEmpty());

  // A login start while it runs: nothing to show.
  EXPECT_EQ(runBedwise(settings.dataDirectory, {QStringLiteral("--background")}).exitCode, 0);
  QTest::qWait(50);
  EXPECT_FALSE(shell.window()->isVisible());

  const ProgramRun second = runBedwise(settings.dataDirectory);
  EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
  EXPECT_TRUE(waitFor([&] { return shell.window()->isVisible(); }));
  EXPECT_EQ(scheduleFile(), before);
  ASSERT_EQ(shell.context().notifications->scheduledLocalNotifications().size(), 1u);

  // --quit with the alarm pending: the running one asks first.
  EXPECT_EQ(runBedwise(settings.dataDirectory, {QStringLiteral("--quit")}).exitCode, 0);
  ASSERT_TRUE(waitFor([&] { return shell.quitQuestion() != nullptr; }));
  EXPECT_EQ(shell.quitQuestion()->text(),
            QStringLiteral("The alarm at 7:00 AM will not ring while Bedwise is not running."));
  shell.quitQuestion()->close();
  EXPECT_TRUE(shell.finishSaves(5000));
}

TEST_F(RunningBedwise, TheLockAloneKeepsALaterStartOffTheData) {
  // Held by a Bedwise that does not answer (no socket): the later start still ends without touching it.
  SingleInstance holder(settings.dataDirectory);
  QString error;
  ASSERT_EQ(holder.claim(&error), SingleInstance::Claim::Owner);
  const ProgramRun second = runBedwise(settings.dataDirectory);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(second.errors.contains(QStringLiteral("already running"))) << second.errors.toStdString();
  EXPECT_FALSE(QDir(settings.dataDirectory + QStringLiteral("/service")).exists());

  SingleInstance again(settings.dataDirectory);
  EXPECT_EQ(again.claim(&error), SingleInstance::Claim::AlreadyRunning);
}

// The name on the session bus is taken after the first frame, not while listening starts; the
// desktop then activates the running Bedwise through it.
TEST_F(RunningBedwise, TakesItsBusNameWhenAskedAndTheDesktopActivatesItThere) {
  SingleInstance instance(settings.dataDirectory);
  QString error;
  ASSERT_EQ(instance.claim(&error), SingleInstance::Claim::Owner) << error.toStdString();
  instance.listen();
  QCoreApplication::processEvents();
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected());
  const QString name = QString::fromLatin1(SingleInstance::kBusName);
  EXPECT_FALSE(bus.interface()->isServiceRegistered(name).value());

  instance.takeBusName();
  EXPECT_TRUE(bus.interface()->isServiceRegistered(name).value());
  QSignalSpy shown(&instance, &SingleInstance::showRequested);
  QDBusMessage activate =
      QDBusMessage::createMethodCall(name, QString::fromLatin1(SingleInstance::kObjectPath),
                                     QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
  activate << QVariantMap();
  bus.asyncCall(activate);
  EXPECT_TRUE(waitFor([&] { return shown.count() == 1; }, 5000));

  bus.unregisterObject(QString::fromLatin1(SingleInstance::kObjectPath));
  bus.interface()->unregisterService(name);
}

TEST_F(RunningBedwise, ClientsThatSendNoRequestAreDroppedAndLaterStartsStillAnswered) {
  SingleInstance instance(settings.dataDirectory);
  QString error;
  ASSERT_EQ(instance.claim(&error), SingleInstance::Claim::Owner) << error.toStdString();
  instance.listen();
  int shown = 0;
  QObject::connect(&instance, &SingleInstance::showRequested, [&] { ++shown; });
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(SingleInstance::socketPath(settings.dataDirectory)).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "others can connect";

  // A request longer than any (its newline too late) is not taken.
  RawClient talker(settings.dataDirectory);
  ASSERT_TRUE(talker.connected());
  ASSERT_TRUE(talker.send(QByteArray(200, 'x') + '\n'));
  EXPECT_TRUE(waitFor([&] { return talker.closedUnanswered(); }, 5000));

  // More silent clients than are kept waiting do not keep a later start from an answer.
  std::vector<std::unique_ptr<RawClient>> silent;
  silent.reserve(20);
  for (int i = 0; i < 20; ++i) silent.push_back(std::make_unique<RawClient>(settings.dataDirectory));

  EXPECT_TRUE(askWhileRunning(settings.dataDirectory, QStringLiteral("show")));
  EXPECT_EQ(shown, 1);
  // Every silent one is closed in the end, and the owner still answers.
  for (const auto& s : silent) EXPECT_TRUE(waitFor([&] { return s->closedUnanswered(); }, 5000));
  EXPECT_TRUE(askWhileRunning(settings.dataDirectory, QStringLiteral("show")));
  EXPECT_EQ(shown, 2);
}

TEST_F(RunningBedwise, ClosingTheWindowWithAnAlarmPendingKeepsRunningAndSaysSoOnce) {
  TestNotificationServer server;
  ASSERT_TRUE(server.start());
  scheduleAlarm(tomorrowAtSeven());
  Shell shell(settings);
  QString error;
  ASSERT_TRUE(shell.start(&error)) << error.toStdString();
  ASSERT_TRUE(shell.window()->isVisible());

  shell.window()->close();
  EXPECT_FALSE(shell.window()->isVisible());
  ASSERT_TRUE(waitFor([&] { return server.notifications().size() == 1; }));
  EXPECT_EQ(server.notifications()[0].summary, QStringLiteral("Bedwise keeps running"));
  EXPECT_TRUE(server.notifications()[0].body.startsWith(
      QStringLiteral("Bedwise keeps running to ring the alarm at 7:00 AM. To quit it,")))
      << server.notifications()[0].body.toStdString();
  EXPECT_TRUE(server.notifications()[0].body.contains(QStringLiteral("bedwise --quit")));

  shell.showWindow();
  shell.window()->close();
  QTest::qWait(100);
  EXPECT_EQ(server.notifications().size(), 1u);

  // Quitting explicitly asks; keeping it running leaves everything as it was.
  shell.requestQuit();
  ASSERT_NE(shell.quitQuestion(), nullptr);
  EXPECT_TRUE(shell.window()->isVisible());
  for (QAbstractButton* b : shell.quitQuestion()->buttons())
    if (b->text() == QStringLiteral("Keep Running")) QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return shell.quitQuestion() == nullptr; }));
  EXPECT_EQ(shell.context().notifications->scheduledLocalNotifications().size(), 1u);
  EXPECT_TRUE(shell.finishSaves(5000));
}

// Closing the window leaves Bedwise running where it has a reason to (an alarm pending, a start in
// the background); quitting ends the event loop all the same, the alarm's question answered Quit.
struct QuitCase {
  const char* name;
  bool alarmPending;
  bool background;
};

class QuitEndsIt : public RunningBedwise, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitEndsIt, AfterTheWindowWasClosedAndKeptRunning) {
  if (GetParam().alarmPending) scheduleAlarm(tomorrowAtSeven());
  Shell shell(settings);
  shell.setStartInBackground(GetParam().background);
  QString error;
  ASSERT_TRUE(shell.start(&error)) << error.toStdString();
  QSignalSpy hidden(shell.window(), &MainWindow::hiddenToTray);

  bool keptRunning = false;
  bool asked = false;
  QTimer::singleShot(0, &shell, [&] {
    shell.showWindow();
    shell.window()->close();
    // Queued behind whatever the close set off: had the close ended the loop, this would not run.
    QTimer::singleShot(0, &shell, [&] {
      keptRunning = !shell.window()->isVisible();
      shell.requestQuit();
      if (QMessageBox* question = shell.quitQuestion()) {
        asked = true;
        for (QAbstractButton* b : question->buttons())
          if (b->text() == QStringLiteral("Quit")) QTest::mouseClick(b, Qt::LeftButton);
      }
    });
  });
  // A watchdog only: a loop that does not end fails the test instead of hanging it.
  bool stillRunning = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    stillRunning = true;
    QCoreApplication::exit(1);
  });
  watchdog.start(60000);
  const int status = QCoreApplication::exec();

  EXPECT_FALSE(stillRunning) << "the event loop went on after Quit";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(keptRunning);
  EXPECT_EQ(asked, GetParam().alarmPending);
  EXPECT_EQ(hidden.count(), 1) << "only the close hides the window; the quit closes it";
  EXPECT_FALSE(shell.window()->isVisible());
  EXPECT_EQ(shell.context().notifications->scheduledLocalNotifications().size(), GetParam().alarmPending ? 1u : 0u);
  EXPECT_TRUE(shell.finishSaves(5000));
}

INSTANTIATE_TEST_SUITE_P(Starts, QuitEndsIt,
                         ::testing::Values(QuitCase{"AlarmPending", true, false},
                                           QuitCase{"InTheBackground", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bedwise::app
