// A local notification falling due: the "Alert" in front, a desktop notification behind, and a
// notification missed while Bedwise was not running, listed at the next start. The ringing wake
// alarm has tests of its own under a session bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "LocalTime.h"
#include "ScreenFixture.h"
#include "app/Shell.h"
#include "app/alarm/NotificationPresenter.h"
#include "app/start/AppDelegate.h"
#include "app/window/MainWindow.h"
#include "platform/NotificationScheduler.h"
#include "screens/home/ViewController.h"
#include "tests/support/WaitFor.h"

namespace bedwise::app {
namespace {

// Searches the whole application, so an alert left by an earlier test would be counted too. A box
// that is closed but not yet deleted is invisible and left out.
std::vector<QMessageBox*> openAlerts() {
  std::vector<QMessageBox*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) out.push_back(box);
  return out;
}

// The default date serves tests that hand the notification straight to the delegate, where no
// scheduler looks at the time. The start test passes a real one.
platform::LocalNotification wakeNotification(Date at = Date{}) {
  platform::LocalNotification n;
  n.fireDate = at;
  n.alertBody = "Wake Up Time!";
  n.alertAction = "Go To App";
  n.soundName = "alarm-clock-sound.caf";
  return n;
}

// Without a sound name this is a plain reminder, which the presenter shows without playing or
// ringing.
platform::LocalNotification bedtimeNotification() {
  platform::LocalNotification n;
  n.alertBody = "Sleep time";
  n.alertAction = "Go To App";
  return n;
}

// No clock or scheduler drives these tests: they call the delegate or the presenter directly with
// a notification already due.
class DeliveryTest : public ::testing::Test {
 protected:
  // The zone is pinned first so that 7:00 means the same moment on whichever machine the test
  // runs.
  static Date start() {
    testing::pinTimeZone("America/New_York");
    return testing::localDate(2024, 3, 5, 7, 0);
  }
  DeliveryTest()
      : fixture(start()),
        delegate(*fixture.store, testing::ScreenFixture::kVendorId, testing::ScreenFixture::kAppId,
                 testing::ScreenFixture::kClientKey),
        window(fixture.context),
        presenter(delegate, window) {
    delegate.setWindow(&window);
    // Shown from the start, so a test about a hidden window has to hide it first.
    window.show();
  }
  ~DeliveryTest() override {
    // Alerts are found among the application's top-level widgets, so one left open here would be
    // counted by the next test.
    for (QMessageBox* box : openAlerts()) box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  testing::ScreenFixture fixture;
  AppDelegate delegate;
  MainWindow window;
  NotificationPresenter presenter;
};

TEST_F(DeliveryTest, InFrontTheAlertIsTitledAlertWithTheBodyAndOneOkButton) {
  // The second argument tells the delegate that Bedwise is in front; the next test passes false
  // and expects no alert.
  delegate.didReceiveLocalNotification(wakeNotification(), true);
  const auto alerts = openAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  QMessageBox* box = alerts[0];
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Alert"));
  EXPECT_EQ(box->text(), QStringLiteral("Wake Up Time!"));
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("OK"));
  QTest::mouseClick(box->buttons()[0], Qt::LeftButton);
  // No event loop runs between these lines, so a deletion the click may have put off is carried
  // out here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(openAlerts().empty());
}

TEST_F(DeliveryTest, BehindTheDelegateShowsNothing) {
  delegate.didReceiveLocalNotification(wakeNotification(), false);
  EXPECT_TRUE(openAlerts().empty());
}

TEST_F(DeliveryTest, InFrontABedtimeNotificationShowsTheAlertWithoutSoundOrDesktop) {
  // A fixed answer replaces the real window state, so the result does not depend on whether the
  // test's window gets the focus.
  presenter.setActiveTest([] { return true; });
  QSignalSpy desktop(&presenter, &NotificationPresenter::desktopNotificationShown);
  presenter.deliver(bedtimeNotification(), platform::DeliveryKind::OnTime);
  ASSERT_EQ(openAlerts().size(), 1u);
  EXPECT_EQ(openAlerts()[0]->text(), QStringLiteral("Sleep time"));
  EXPECT_TRUE(presenter.playingSound().isEmpty());
  QTest::mouseClick(openAlerts()[0]->buttons()[0], Qt::LeftButton);
  // Gives a desktop notification sent by mistake time to be signalled before the count is taken.
  QTest::qWait(50);
  EXPECT_EQ(desktop.count(), 0);
}

TEST_F(DeliveryTest, BehindABedtimeNotificationGoesToTheDesktopWithoutADialog) {
  presenter.setActiveTest([] { return false; });
  QSignalSpy desktop(&presenter, &NotificationPresenter::desktopNotificationShown);
  presenter.deliver(bedtimeNotification(), platform::DeliveryKind::OnTime);
  EXPECT_TRUE(openAlerts().empty());
  // Over D-Bus when the desktop has a notification service, to the tray when it has none.
  ASSERT_TRUE(desktop.count() > 0 || desktop.wait(5000));
  EXPECT_EQ(desktop.at(0).at(0).toString(), QStringLiteral("Sleep time"));
}

TEST_F(DeliveryTest, GoToAppBringsTheHiddenWindowBack) {
  window.hide();
  presenter.goToApp();
  EXPECT_TRUE(window.isVisible());
}

TEST(StartTest, ANotificationDueWhileBedwiseWasNotRunningIsListedAsMissedWithoutAlertOrSound) {
  testing::pinTimeZone("America/New_York");
  QTemporaryDir home;
  DeploymentSettings settings;
  settings.dataDirectory = home.path() + QStringLiteral("/data");
  settings.articleAddress = QString::fromLatin1(kDefaultArticleAddress);
  QString error;
  ASSERT_TRUE(ensureEmbeddedCredentials(settings, &error)) << error.toStdString();
  {
    // Scheduled at 6 am on an earlier day for 7 am; Bedwise then stopped.
    platform::ManualClock then(testing::localDate(2024, 3, 4, 6, 0));
    // It writes into the folder under the data directory that the shell uses below. The block ends
    // its life before the shell starts, so the notification has to come back from disk.
    platform::NotificationScheduler scheduler(then, settings.dataDirectory + QStringLiteral("/notifications"));
    scheduler.scheduleLocalNotification(wakeNotification(testing::localDate(2024, 3, 4, 7, 0)));
  }

  // No manual clock is passed, so the shell runs on the present time and the alarm of March 2024
  // is long past due.
  Shell shell(settings);
  ASSERT_TRUE(shell.start(&error)) << error.toStdString();
  EXPECT_TRUE(shell.window()->isVisible());
  // The banner may appear after start() has returned, so it is waited for with a limit of five
  // seconds.
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return shell.window()->missedBanner()->isVisible(); }, 5000));
  QStringList listed;
  for (QLabel* label : shell.window()->missedBanner()->findChildren<QLabel*>()) listed << label->text();
  EXPECT_TRUE(listed.contains(QStringLiteral("Wake Up Time! (due 7:00 AM)"))) << listed.join('|').toStdString();
  EXPECT_TRUE(openAlerts().empty());
  EXPECT_TRUE(shell.presenter()->playingSound().isEmpty());

  // The launch of that start made the device's record, and the home screen's fetch was answered
  // after its save, so what the person sets up on this first start is kept.
  auto* homeScreen = qobject_cast<screens::ViewController*>(shell.window()->homeScreen());
  ASSERT_NE(homeScreen, nullptr);
  // The record is null until the fetch has been answered, so the checks after it would be too
  // early without this wait.
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return homeScreen->userRecord() != nullptr; }, 5000));
  EXPECT_TRUE(homeScreen->isEnabled());
  // Saves still under way are finished first, so the count that follows is final. One record means
  // the launch and the home screen share it; two would mean that the first start had made a
  // duplicate.
  EXPECT_TRUE(shell.finishSaves(5000));
  EXPECT_EQ(shell.context().store->countRecords(shell.context().getUnique()), 1);
}

}  // namespace
}  // namespace bedwise::app
