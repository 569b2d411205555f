// One Bedwise per data directory, and a Bedwise that keeps running with its window closed: a later
// start shows the running window and touches nothing, closing the window with an alarm pending
// says once that Bedwise keeps running, quitting then asks. The real program for the later starts,
// a real session bus with a test notification server.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "LocalTime.h"
#include "TestNotificationServer.h"
#include "WaitFor.h"
#include "app/DeploymentSettings.h"
#include "app/MainWindow.h"
#include "app/NotificationPresenter.h"
#include "app/Shell.h"
#include "app/SingleInstance.h"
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
ProgramRun runBedwise(const QString& dataDir, QStringList extra = {}) {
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

}  // namespace
}  // namespace bedwise::app
