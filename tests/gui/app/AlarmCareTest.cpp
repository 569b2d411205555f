// Where the alarm stands on this computer: the person's own start at login (written at the first
// confirmed alarm and by the Settings switch, removed by it), the sound device, and the settings
// screen's card saying so. A real session bus with a notification server run by the test.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "FakePowerServices.h"
#include "LocalTime.h"
#include "ScreenFixture.h"
#include "TestNotificationServer.h"
#include "WaitFor.h"
#include "app/AlarmCare.h"
#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/NotificationPresenter.h"
#include "platform/Autostart.h"
#include "platform/NotificationScheduler.h"
#include "platform/SleepWake.h"
#include "screens/settings/SettingsViewController.h"
#include "screens/settings/ThisComputerPanel.h"

namespace bedwise::app {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using testing::FakeLogind;
using testing::FakePowerManager;
using testing::TestNotificationServer;
using testing::waitFor;

// An entry that is missing or unreadable gives a null string, so a check on its content fails in
// the ordinary way and needs no separate error path.
QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Puts a real AlarmCare on top of a fixture whose clock, scheduler, folders and sound device the
// test controls. A test makes its AlarmCare as a local, so it is gone before the members it refers
// to. Schedule changes reach it through alarmsChanged(), and what it tells the person is read back
// from the notification server.
class AlarmCareTest : public ::testing::Test {
 protected:
  // The zone is pinned before the date is built, because the expected texts name a local hour.
  // Days are added as hours: at(7, 0) plus 72 hours is 7:00 AM on 8 March, still before New York
  // changes its clocks on 10 March, so the wall-clock hour stays the same.
  static Date at(int hour, int minute) {
    testing::pinTimeZone("America/New_York");
    return testing::localDate(2024, 3, 5, hour, minute);
  }

  // The evening of 5 March at 9 PM is the starting point: at(7, 0) alone is already fourteen hours
  // past, which is why the tests add whole days to it.
  AlarmCareTest()
      : fixture(at(21, 0)),
        delegate(*fixture.store, testing::ScreenFixture::kVendorId, testing::ScreenFixture::kAppId,
                 testing::ScreenFixture::kClientKey),
        window(fixture.context),
        presenter(delegate, window) {
    // The delegate is built before the window, so it can be given the window only now.
    delegate.setWindow(&window);
    presenter.setActiveTest([] { return false; });
    presenter.setAlarmSupport(&fixture.clock, fixture.notifications.get(), [] { return 5; });
    server = std::make_unique<TestNotificationServer>();
    // A fatal assertion cannot be used in a constructor, so a server that does not start is
    // recorded as a failure and the test body still runs.
    EXPECT_TRUE(server->start());
  }

  ~AlarmCareTest() override {
    presenter.stopAlarm();
    // No event loop runs between here and the end of the members, so objects waiting for
    // deleteLater are deleted now, while the window, presenter and fixture still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Every call works on the same data directory and entry path, so a second call stands for a
  // restart of the application. The program path contains a space on purpose, to bring out the
  // quoting in the entry.
  std::unique_ptr<AlarmCare> makeCare() {
    auto care = std::make_unique<AlarmCare>(AlarmCare::Options{.dataDirectory = data.path(),
                                                               .autostartEntry = entry,
                                                               .program = QStringLiteral("/opt/Bed wise/bin/bedwise")},
                                            fixture.clock, *fixture.notifications, presenter);
    // The probe reads the member when it is asked, so a test chooses the device by assigning
    // soundDevice.
    care->setSoundDeviceProbe([this] { return soundDevice; });
    // The context gets a plain pointer and the caller keeps the ownership: the returned object has
    // to outlive the screens built on this context.
    fixture.context.alarmSituation = care.get();
    return care;
  }

  // Rounds down to whole seconds since the epoch, so 1.9 s gives 1. The result is unsigned to
  // compare directly with the times the fake power manager records; a date before the epoch would
  // wrap around.
  static qulonglong seconds(Date d) {
    return static_cast<qulonglong>(std::chrono::floor<std::chrono::seconds>(d.time_since_epoch()).count());
  }
  // Talks to the fakes: the power manager's side and logind's are both on the test's session bus.
  void watch(AlarmCare& care) {
    care.watch(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    // The answer comes over the bus some time after the call, and until then the state is Unknown.
    // A failed assertion here leaves this helper, not the calling test.
    ASSERT_TRUE(waitFor([&] { return care.wakesFromSleep() != screens::AlarmSituation::Wake::Unknown; }));
  }
  std::vector<QString> bodies() const {
    std::vector<QString> out;
    for (const auto& n : server->notifications()) out.push_back(n.body);
    return out;
  }

  // Puts the alarm in the scheduler without telling AlarmCare: the test calls alarmsChanged()
  // afterwards. The returned identifier is what cancels the alarm later.
  std::string scheduleWakeAt(Date when) {
    platform::LocalNotification wake;
    wake.fireDate = when;
    wake.alertBody = "Wake Up Time!";
    wake.soundName = "alarm-clock-sound.caf";
    wake.tag = "plan";
    return fixture.notifications->scheduleLocalNotification(wake);
  }

  // The order of the members matters: the delegate and window are built from the fixture, the
  // presenter from both of them, and destruction runs the other way round.
  testing::ScreenFixture fixture;
  AppDelegate delegate;
  MainWindow window;
  NotificationPresenter presenter;
  std::unique_ptr<TestNotificationServer> server;
  QTemporaryDir data;
  QTemporaryDir config;
  // Uses config in its initializer, so it must stay below it. Nothing here creates the autostart
  // folder, so turning the start on has to make it.
  QString entry = config.filePath(QStringLiteral("autostart/org.bedwise.Bedwise.desktop"));
  QString soundDevice = QStringLiteral("Built-in Audio Analog Stereo");
};

TEST_F(AlarmCareTest, TheEntryIsThePersonsOwnAndStartsBedwiseInTheBackground) {
  // The person's configuration folder, not the machine's.
  EXPECT_EQ(platform::autostart::entryPath(QStringLiteral("org.bedwise.Bedwise")),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/autostart/org.bedwise.Bedwise.desktop"));
  QString why;
  ASSERT_TRUE(platform::autostart::turnOn(entry, QStringLiteral("/opt/Bed wise/bin/bedwise"), {}, &why))
      << why.toStdString();
  const QString text = readAll(entry);
  // The line breaks at both ends pin the whole line. Without the quotes, the space would end the
  // program at /opt/Bed.
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Bed wise/bin/bedwise\" --background\n")))
      << text.toStdString();
  EXPECT_TRUE(platform::autostart::isOn(entry));
  const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  // The validator is a check on top: where it is not installed, the path is empty and the step is
  // skipped.
  if (!validate.isEmpty()) {
    QProcess check;
    check.start(validate, {entry});
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
  }

  // Turned off in the desktop's own start-up settings: not on, whatever Bedwise wrote.
  struct Case {
    const char* line;
    bool on;
  };
  // Each case overwrites the same file. The last one shows that the value counts and not the
  // presence of the key: Hidden=false is still on.
  for (const Case& c :
       {Case{"Hidden=true", false}, Case{"X-GNOME-Autostart-enabled=false", false}, Case{"Hidden=false", true}}) {
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[Desktop Entry]\nType=Application\nExec=bedwise --background\n") + c.line + "\n");
    // Closing writes out the buffered text before isOn reads the file by its path.
    f.close();
    EXPECT_EQ(platform::autostart::isOn(entry), c.on) << c.line;
  }
  ASSERT_TRUE(platform::autostart::turnOff(entry, &why));
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_TRUE(platform::autostart::turnOff(entry, &why)) << "none there is fine";
}

TEST_F(AlarmCareTest, TheFirstConfirmedAlarmTurnsTheStartAtLoginOnOnceAndSaysSo) {
  auto care = makeCare();
  care->alarmsChanged();
  EXPECT_FALSE(QFile::exists(entry)) << "no alarm yet";

  // 7:00 AM on 6 March, ten hours after the fixture's evening.
  scheduleWakeAt(at(7, 0) + std::chrono::hours{24});
  care->alarmsChanged();
  ASSERT_TRUE(QFile::exists(entry));
  EXPECT_TRUE(care->runsAtLogin());
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));
  EXPECT_TRUE(server->notifications()[0].body.contains(QStringLiteral("Ring alarms when Bedwise is closed")));

  // Turned off: the next alarms leave it off.
  QString why;
  ASSERT_TRUE(care->setRunsAtLogin(false, &why));
  EXPECT_FALSE(QFile::exists(entry));
  scheduleWakeAt(at(7, 0) + std::chrono::hours{48});
  care->alarmsChanged();
  EXPECT_FALSE(QFile::exists(entry));
  // The same after a restart: the choice is kept in the data directory.
  care = makeCare();
  // The new instance finds an alarm pending and no entry, the same state in which the first one
  // wrote it; the stored choice makes the difference.
  care->alarmsChanged();
  EXPECT_FALSE(QFile::exists(entry));
  // Gives an unwanted second message time to arrive, as the count would otherwise be read too
  // early to show it.
  QTest::qWait(50);
  EXPECT_EQ(server->notifications().size(), 1u);
}

TEST_F(AlarmCareTest, SettingsShowsTheSituationAndItsSwitchWritesAndRemovesTheEntry) {
  auto care = makeCare();
  fixture.createRecord();
  screens::SettingsViewController settings(fixture.context);
  settings.viewDidLoad();
  settings.show();
  screens::ThisComputerPanel* panel = settings.thisComputerPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->soundLabel()->text(), QStringLiteral("Sound: Built-in Audio Analog Stereo"));
  EXPECT_EQ(panel->loginLabel()->text(), QStringLiteral("Runs at login: no"));
  EXPECT_FALSE(panel->ringWhenClosed()->isChecked());

  // The click is delivered before the call returns, so the file and the label can be checked
  // without waiting.
  QTest::mouseClick(panel->ringWhenClosed(), Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(entry));
  EXPECT_EQ(panel->loginLabel()->text(), QStringLiteral("Runs at login: yes"));
  // The accessible name leaves out the changing yes or no, so a screen reader meets the same name
  // in both states.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->loginLabel())->text(QAccessible::Name),
            QStringLiteral("Runs at login"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->ringWhenClosed())->text(QAccessible::Description),
            QStringLiteral("ON"));

  QTest::mouseClick(panel->ringWhenClosed(), Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_EQ(panel->loginLabel()->text(), QStringLiteral("Runs at login: no"));

  // A folder that cannot be written: the switch says why and stays off.
  QFile blocker(config.filePath(QStringLiteral("autostart")));
  // The folder exists from the clicks above and has to go before a file can take its name. A file
  // in the way stops even a root user, whom folder permissions would not.
  QDir(config.filePath(QStringLiteral("autostart"))).removeRecursively();
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  QTest::mouseClick(panel->ringWhenClosed(), Qt::LeftButton);
  EXPECT_TRUE(panel->statusLabel()->isVisible());
  EXPECT_TRUE(panel->statusLabel()->text().startsWith(QStringLiteral("Bedwise could not be set to start at login")))
      << panel->statusLabel()->text().toStdString();
  EXPECT_FALSE(panel->ringWhenClosed()->isChecked());
}

TEST_F(AlarmCareTest, ThePowerManagerWakesTheMachineBeforeEachAlarmInStepWithTheSchedule) {
  FakePowerManager power;
  ASSERT_TRUE(power.start());
  auto care = makeCare();
  // An empty marker file stands for an offer already made, so the first alarm neither writes the
  // entry nor announces it.
  QFile::copy(QStringLiteral("/dev/null"), data.filePath(QStringLiteral("autostart-offered")));
  watch(*care);
  EXPECT_EQ(care->wakesFromSleep(), screens::AlarmSituation::Wake::Yes);
  const auto lead = [](Date d) { return seconds(d) - AlarmCare::kWakeLeadSeconds; };

  const Date tomorrow = at(7, 0) + hours{24}, dayAfter = at(6, 30) + hours{48};
  const std::string first = scheduleWakeAt(tomorrow);
  scheduleWakeAt(dayAfter);
  care->alarmsChanged();
  ASSERT_TRUE(waitFor([&] { return power.pending().size() == 2; }));
  // The expected order is by time. It shows again below, where the snooze is scheduled last but
  // comes first.
  EXPECT_EQ(power.pending(), (std::vector<qulonglong>{lead(tomorrow), lead(dayAfter)}));
  EXPECT_EQ(power.wakeups()[0].path, QStringLiteral("/org/bedwise/Wakeup"));
  EXPECT_EQ(power.wakeups()[0].service, QDBusConnection::sessionBus().baseService());
  // Nothing asked twice for the same alarm.
  care->alarmsChanged();
  QTest::qWait(50);
  EXPECT_EQ(power.wakeups().size(), 2u);

  // Tomorrow's skipped (cancelled), a snooze added: the wake-ups follow.
  fixture.notifications->cancelLocalNotification(first);
  const Date snoozed = at(21, 10);
  scheduleWakeAt(snoozed);
  care->alarmsChanged();
  ASSERT_TRUE(waitFor([&] { return power.pending() == std::vector<qulonglong>{lead(snoozed), lead(dayAfter)}; }));
  // The fake's list and AlarmCare's own can settle at different moments; both must agree before
  // the fake reports a wake-up.
  ASSERT_TRUE(waitFor([&] { return care->wakeScheduler()->scheduled().size() == 2; }));

  // The power manager woke the machine for the snooze: that wake-up is done with.
  uint snoozeCookie = 0;
  // Looked up by time, because the list also holds requests that are no longer pending, such as
  // the cancelled one.
  for (const auto& w : power.wakeups())
    if (w.at == lead(snoozed)) snoozeCookie = w.cookie;
  power.wake(snoozeCookie);
  ASSERT_TRUE(waitFor([&] { return care->wakeScheduler()->scheduled().size() == 1; }));

  // The power manager restarted (it forgets everything): the alarms pending are asked for again.
  power.stop();
  ASSERT_TRUE(waitFor([&] { return care->wakesFromSleep() == screens::AlarmSituation::Wake::No; }));
  FakePowerManager again;
  ASSERT_TRUE(again.start());
  ASSERT_TRUE(waitFor([&] { return care->wakesFromSleep() == screens::AlarmSituation::Wake::Yes; }));
  ASSERT_TRUE(waitFor([&] { return again.pending().size() == 2; }));
  // The snooze is asked for again although its wake-up was used: the test's clock still stands at
  // 9 PM, so the 9:10 alarm is yet to come.
  EXPECT_EQ(again.pending(), (std::vector<qulonglong>{lead(snoozed), lead(dayAfter)}));

  // With the machine woken, nothing says the alarm cannot ring.
  QTest::qWait(50);
  for (const QString& body : bodies()) EXPECT_FALSE(body.contains(QStringLiteral("can't ring"))) << body.toStdString();
}

TEST_F(AlarmCareTest, WithoutAPowerManagerItSaysSoWhenTheAlarmIsSetAndBeforeTheMachineSleeps) {
  FakeLogind logind;
  ASSERT_TRUE(logind.start());
  auto care = makeCare();
  // Without the marker the first alarm would also bring the start at login message, and the counts
  // below would be one too high.
  QFile::copy(QStringLiteral("/dev/null"), data.filePath(QStringLiteral("autostart-offered")));
  watch(*care);
  EXPECT_EQ(care->wakesFromSleep(), screens::AlarmSituation::Wake::No);
  const QString cantRing = QStringLiteral(
      "Your 7:00 AM alarm can't ring while this computer sleeps. Keep it awake or plugged in with the lid open.");

  // Three days off: no inhibitor yet, but the person is told as the alarm is set.
  const std::string far = scheduleWakeAt(at(7, 0) + hours{72});
  care->alarmsChanged();
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));
  EXPECT_EQ(server->notifications()[0].body, cantRing);
  QTest::qWait(50);
  EXPECT_TRUE(logind.inhibitors().empty());
  // Once only for the same alarm.
  care->alarmsChanged();
  QTest::qWait(50);
  EXPECT_EQ(server->notifications().size(), 1u);

  // Within a day of it: a delay inhibitor on sleep.
  fixture.clock.set(at(7, 0) + hours{48} + minutes{1});
  ASSERT_TRUE(waitFor([&] { return logind.held() == 1; }));
  EXPECT_EQ(logind.inhibitors()[0].what, QStringLiteral("sleep"));
  // A delay lock holds sleep back for a limited time, long enough for the message; a block lock
  // would keep the machine awake.
  EXPECT_EQ(logind.inhibitors()[0].mode, QStringLiteral("delay"));

  // The lid is closed: said again, then the inhibitor is let go so the machine sleeps.
  logind.prepareForSleep(true);
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 2; }));
  EXPECT_EQ(server->notifications()[1].body, cantRing);
  ASSERT_TRUE(waitFor([&] { return logind.held() == 0; }));
  // Woken: held again for the next sleep.
  logind.prepareForSleep(false);
  ASSERT_TRUE(waitFor([&] { return logind.held() == 1; }));

  // No alarm left: nothing held, nothing said before sleep.
  fixture.notifications->cancelLocalNotification(far);
  care->alarmsChanged();
  ASSERT_TRUE(waitFor([&] { return logind.held() == 0; }));
  logind.prepareForSleep(true);
  logind.prepareForSleep(false);
  // Both counts below are about things that must not happen, so the signals get time to be handled
  // first.
  QTest::qWait(100);
  EXPECT_EQ(server->notifications().size(), 2u);
  EXPECT_EQ(logind.held(), 0);
}

TEST_F(AlarmCareTest, SettingsWarnsBeforeTheNightWhenTheAlarmCannotWakeTheMachineOrBeHeard) {
  struct Case {
    bool powerManager;
    QString device;
    QString wakeText, soundText;
  };
  const Case cases[] = {
      {true, QStringLiteral("USB Headset"), QStringLiteral("Wakes this computer from sleep: yes"),
       QStringLiteral("Sound: USB Headset")},
      {false, QString(),
       QStringLiteral("Wakes this computer from sleep: no. The alarm rings only while this computer is awake: keep it "
                      "awake or plugged in with the lid open."),
       QStringLiteral("Sound: no sound device found. The alarm cannot be heard on this computer; connect speakers or "
                      "headphones before the night.")},
  };
  fixture.createRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wakeText.toStdString());
    // Made anew in each pass. The second case never starts it and relies on the first pass's one
    // having left the bus.
    FakePowerManager power;
    if (c.powerManager) {
      ASSERT_TRUE(power.start());
    }
    // Set before the AlarmCare and the screen are made, so both start from this device; an empty
    // name means there is none.
    soundDevice = c.device;
    auto care = makeCare();
    watch(*care);
    screens::SettingsViewController settings(fixture.context);
    settings.viewDidLoad();
    settings.show();
    screens::ThisComputerPanel* panel = settings.thisComputerPanel();
    EXPECT_EQ(panel->wakeLabel()->text(), c.wakeText);
    EXPECT_EQ(panel->soundLabel()->text(), c.soundText);
    // The warning mark goes with the missing device alone, so the headset case must not carry it.
    EXPECT_EQ(panel->soundLabel()->property("warning").toBool(), c.device.isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->soundLabel())->text(QAccessible::Description), c.soundText);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->wakeLabel())->text(QAccessible::Name),
              QStringLiteral("Wakes this computer from sleep"));
  }
}

}  // namespace
}  // namespace bedwise::app
