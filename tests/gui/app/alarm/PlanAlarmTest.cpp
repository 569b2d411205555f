// What rings is what the week plan and the home screen say: the whole program on its embedded
// record service, a manual clock, the window closed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "LocalTime.h"
#include "WaitFor.h"
#include "app/Shell.h"
#include "app/alarm/NotificationPresenter.h"
#include "app/window/MainWindow.h"
#include "platform/Clock.h"
#include "platform/NotificationScheduler.h"
#include "record/WeekPlan.h"
#include "screens/home/ViewController.h"
#include "screens/settings/SettingsViewController.h"
#include "ui_ViewController.h"

namespace bedwise::app {
namespace {

using screens::ViewController;

class PlanAlarmTest : public ::testing::Test {
 protected:
  static Date at(int day, int hour, int minute) {
    testing::pinTimeZone("America/New_York");
    return testing::localDate(2024, 1, day, hour, minute);  // the 15th is a Monday
  }
  void SetUp() override {
    settings.dataDirectory = dir.path() + QStringLiteral("/data");
    settings.articleAddress = QStringLiteral("https://example.org/sleep");
    QString error;
    ASSERT_TRUE(ensureEmbeddedCredentials(settings, &error)) << error.toStdString();
  }
  ViewController* home(Shell& shell) {
    auto* screen = qobject_cast<ViewController*>(shell.window()->homeScreen());
    EXPECT_TRUE(screen && testing::waitFor([screen] { return screen->isEnabled() && screen->userRecord(); }, 20000));
    return screen;
  }
  std::vector<Date> wakeAlarms(Shell& shell) {
    std::vector<Date> out;
    for (const auto& n : shell.context().notifications->scheduledLocalNotifications())
      if (!n.soundName.empty()) out.push_back(n.fireDate);
    return out;
  }

  QTemporaryDir dir;
  DeploymentSettings settings;
  platform::ManualClock clock{at(15, 20, 0)};
};

TEST_F(PlanAlarmTest, APlanNightRingsWithTheWindowClosedAndHomeSaysSo) {
  Shell shell(settings, nullptr, &clock);
  QString error;
  ASSERT_TRUE(shell.start(&error)) << error.toStdString();
  ViewController* screen = home(shell);
  ASSERT_NE(screen, nullptr);
  screen->calculatePushed();
  EXPECT_EQ(screen->ui().nextAlarmLabel->text(), "No alarm set") << "a fresh record rings nothing";
  EXPECT_TRUE(wakeAlarms(shell).empty());

  // Monday to Tuesday switched on at 10:45 pm to 6:15 am, as the week table stores it.
  auto record = screen->userRecord();
  ASSERT_TRUE(record::writeNightAlarm(*record, 1, "1045 0615 0"));
  ASSERT_TRUE(record::writeNightOn(*record, 1, true));
  record->queueSave();
  record->waitForSaves();
  shell.window()->reloadHomeScreen();
  screen = home(shell);
  ASSERT_TRUE(testing::waitFor([&] { return !wakeAlarms(shell).empty(); }));
  EXPECT_EQ(wakeAlarms(shell), (std::vector<Date>{at(16, 6, 15), at(23, 6, 15)}));
  EXPECT_EQ(screen->ui().nextAlarmLabel->text(), "Next alarm: Tue 6:15 AM");
  EXPECT_EQ(screen->ui().nextAlarmLabel->accessibleName(), "Next alarm");

  // Nothing confirmed on the home screen; the window closed; the alarm rings at its time.
  shell.window()->close();
  EXPECT_FALSE(shell.window()->isVisible());
  QSignalSpy started(shell.presenter(), &NotificationPresenter::alarmStarted);
  clock.set(at(16, 6, 15));
  ASSERT_TRUE(started.count() == 1 || started.wait(5000));
  EXPECT_TRUE(shell.presenter()->isRinging());
  shell.presenter()->stopAlarm();
  // Rung once; next week's night is still ahead.
  EXPECT_EQ(wakeAlarms(shell), (std::vector<Date>{at(23, 6, 15)}));
}

TEST_F(PlanAlarmTest, TonightsTimesOverrideThePlansNightAndTheNextEveningShowsNothingChosen) {
  Shell shell(settings, nullptr, &clock);
  QString error;
  ASSERT_TRUE(shell.start(&error)) << error.toStdString();
  ViewController* screen = home(shell);
  screen->calculatePushed();
  auto record = screen->userRecord();
  ASSERT_TRUE(record::writeNightOn(*record, 1, true));  // 11:30 pm to 7:30 am
  record->queueSave();
  record->waitForSaves();
  shell.window()->reloadHomeScreen();
  screen = home(shell);
  ASSERT_TRUE(testing::waitFor([&] { return !wakeAlarms(shell).empty(); }));

  // Tonight the person wants 7:00 instead: one alarm, at 7:00.
  screen->ui().timeChooser->selectSegment(1);
  emit screen->ui().timeChooser->timeConfirmed(1, QTime(7, 0));
  EXPECT_EQ(wakeAlarms(shell), (std::vector<Date>{at(16, 7, 0), at(23, 7, 30)}));
  EXPECT_EQ(screen->ui().nextAlarmLabel->text(), "Next alarm: Tue 7:00 AM");

  // The next evening (the night not slept in sleep mode): nothing chosen, no zero countdown, and
  // the plan's next night rings.
  shell.window()->close();
  clock.set(at(16, 7, 0));
  shell.presenter()->stopAlarm();
  clock.set(at(16, 20, 0));
  shell.showWindow();
  shell.window()->reloadHomeScreen();
  screen = home(shell);
  EXPECT_FALSE(screen->sleepModel().waketimeSet());
  EXPECT_FALSE(screen->ui().countDownLabel->isVisible());
  EXPECT_EQ(screen->ui().wakeTime->text(), "Not set yet");
  EXPECT_EQ(wakeAlarms(shell), (std::vector<Date>{at(23, 7, 30)}));
}

TEST_F(PlanAlarmTest, BedtimeAlertsOffInSettingsCancelsThePendingRemindersAtOnce) {
  Shell shell(settings, nullptr, &clock);
  QString error;
  ASSERT_TRUE(shell.start(&error)) << error.toStdString();
  ViewController* screen = home(shell);
  screen->calculatePushed();
  screen->ui().timeChooser->selectSegment(0);
  emit screen->ui().timeChooser->timeConfirmed(0, QTime(23, 0));
  auto reminders = [&] {
    int n = 0;
    for (const auto& p : shell.context().notifications->scheduledLocalNotifications()) n += p.soundName.empty();
    return n;
  };
  ASSERT_EQ(reminders(), 2);  // "Sleep time" and the early one

  shell.window()->showTab(MainWindow::Settings);
  auto* settingsScreen = qobject_cast<screens::SettingsViewController*>(shell.window()->currentScreen());
  ASSERT_TRUE(settingsScreen && testing::waitFor([settingsScreen] { return settingsScreen->isEnabled(); }, 20000));
  settingsScreen->bedtimeAlerts();  // on -> off
  settingsScreen->saveSettings();
  EXPECT_TRUE(testing::waitFor([&] { return reminders() == 0; }, 20000));
}

}  // namespace
}  // namespace bedwise::app
