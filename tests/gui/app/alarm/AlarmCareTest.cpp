// Where the alarm stands on this computer: the person's own start at login (written at the first
// confirmed alarm and by the Settings switch, removed by it), the sound device, and the settings
// screen's card saying so. A real session bus with a notification server run by the test.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "FakePowerServices.h"
#include "LocalTime.h"
#include "ScreenFixture.h"
#include "TestNotificationServer.h"
#include "WaitFor.h"
#include "app/alarm/AlarmCare.h"
#include "app/alarm/NotificationPresenter.h"
#include "app/start/AppDelegate.h"
#include "app/window/MainWindow.h"
#include "platform/AlarmTone.h"
#include "platform/Autostart.h"
#include "platform/NotificationScheduler.h"
#include "platform/SleepWake.h"
#include "platform/Stepper.h"
#include "screens/settings/AlarmSoundPanel.h"
#include "screens/settings/SettingsViewController.h"
#include "screens/settings/ThisComputerPanel.h"
#include "ui_SettingsViewController.h"

namespace bedwise::app {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using testing::FakeLogind;
using testing::FakePowerManager;
using testing::TestNotificationServer;
using testing::waitFor;

// Gives an empty string when the file cannot be opened, so a caller's check on the contents fails
// plainly instead of stopping the test here.
QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Puts the presenter, a main window and a notification server around one ScreenFixture, whose
// manual clock and notification schedule they share. Moving the clock past an alarm's time makes
// the schedule hand it to the presenter, so tests ring alarms without real waiting. Each test
// makes its own AlarmCare through makeCare(), and tests that need the power manager or logind
// start those fakes before calling watch().
class AlarmCareTest : public ::testing::Test {
 protected:
  // Pins the time zone before building the date, so the result does not depend on the machine's
  // own setting. All dates are on 5 March 2024; adding hours{24} to at(7, 0) gives 7:00 the next
  // morning, because New York's clocks do not change until 10 March.
  static Date at(int hour, int minute) {
    testing::pinTimeZone("America/New_York");
    return testing::localDate(2024, 3, 5, hour, minute);
  }

  AlarmCareTest()
      : fixture(at(21, 0)),
        delegate(*fixture.store, testing::ScreenFixture::kVendorId, testing::ScreenFixture::kAppId,
                 testing::ScreenFixture::kClientKey),
        window(fixture.context),
        presenter(delegate, window) {
    delegate.setWindow(&window);
    presenter.setActiveTest([] { return false; });
    presenter.setAlarmSupport(&fixture.clock, fixture.notifications.get(), [] { return 5; });
    presenter.setSoundDeviceProbe([this] { return soundDevice; });
    // Deliveries go straight to the presenter, so an alarm that falls due when a test sets the
    // clock starts ringing through the same object the test then questions.
    fixture.notifications->setDelivery(
        [this](const platform::LocalNotification& n, platform::DeliveryKind kind) { presenter.deliver(n, kind); });
    server = std::make_unique<TestNotificationServer>();
    // An EXPECT and not an ASSERT, because a fatal assertion returns from its function and
    // GoogleTest does not allow that in a constructor.
    EXPECT_TRUE(server->start());
  }

  ~AlarmCareTest() override {
    // A test may end with the alarm still ringing, as the last one here does; it is stopped while
    // the clock, the schedule and the window are all still alive.
    presenter.stopAlarm();
    // No event loop runs after this, so objects waiting on deleteLater() are freed now, before the
    // members they may refer to are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Each call uses the same data directory and entry path, so a second call stands for a restart
  // of the program with its files kept. The fixture's context holds only a raw pointer to the
  // result: the caller must keep it alive for as long as a screen built from that context is in
  // use.
  std::unique_ptr<AlarmCare> makeCare() {
    auto care = std::make_unique<AlarmCare>(AlarmCare::Options{.dataDirectory = data.path(),
                                                               .autostartEntry = entry,
                                                               .program = QStringLiteral("/opt/Bed wise/bin/bedwise")},
                                            fixture.clock, *fixture.notifications, presenter);
    // The same probe as the presenter's. It reads soundDevice when called, so both see one device
    // and a test can change it by assigning the member.
    care->setSoundDeviceProbe([this] { return soundDevice; });
    fixture.context.alarmSituation = care.get();
    return care;
  }

  // Rounds down to whole seconds, the unit in which the fake power manager reports its wake-ups,
  // so that times can be compared exactly.
  static qulonglong seconds(Date d) {
    return static_cast<qulonglong>(std::chrono::floor<std::chrono::seconds>(d.time_since_epoch()).count());
  }
  // Talks to the fakes: the power manager's side and logind's are both on the test's session bus.
  void watch(AlarmCare& care) {
    care.watch(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    // The answer comes over the bus, so this waits until it is known, be it Yes or No. Start the
    // fakes first if the test needs them found. A failure here returns from this helper only; the
    // calling test goes on.
    ASSERT_TRUE(waitFor([&] { return care.wakesFromSleep() != screens::AlarmSituation::Wake::Unknown; }));
  }
  std::vector<QString> bodies() const {
    std::vector<QString> out;
    for (const auto& n : server->notifications()) out.push_back(n.body);
    return out;
  }

  // Returns the identifier that cancelLocalNotification() takes. Every alarm made here has the
  // same tag, yet several can be pending together, so a second call adds an alarm and does not
  // replace the first.
  std::string scheduleWakeAt(Date when) {
    platform::LocalNotification wake;
    wake.fireDate = when;
    wake.alertBody = "Wake Up Time!";
    wake.soundName = "alarm-clock-sound.caf";
    wake.tag = "plan";
    return fixture.notifications->scheduleLocalNotification(wake);
  }

  // Declared first because the delegate, the window and the presenter are built from it; members
  // are destroyed in reverse order, so it also outlives them.
  testing::ScreenFixture fixture;
  AppDelegate delegate;
  MainWindow window;
  NotificationPresenter presenter;
  std::unique_ptr<TestNotificationServer> server;
  QTemporaryDir data;
  QTemporaryDir config;
  // Built from config, so it must stay declared after it. The autostart folder is not made here:
  // turning the start on has to create it.
  QString entry = config.filePath(QStringLiteral("autostart/org.bedwise.Bedwise.desktop"));
  // An empty string stands for a computer with no sound device.
  QString soundDevice = QStringLiteral("Built-in Audio Analog Stereo");
};

TEST_F(AlarmCareTest, TheEntryIsThePersonsOwnAndStartsBedwiseInTheBackground) {
  // The person's configuration folder, not the machine's.
  EXPECT_EQ(platform::autostart::entryPath(QStringLiteral("org.bedwise.Bedwise")),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/autostart/org.bedwise.Bedwise.desktop"));
  QString why;
  // The path has a space in it on purpose: without quotes, the Exec line would be split into a
  // program and an argument.
  ASSERT_TRUE(platform::autostart::turnOn(entry, QStringLiteral("/opt/Bed wise/bin/bedwise"), {}, &why))
      << why.toStdString();
  const QString text = readAll(entry);
  // The newlines at both ends make this match the whole line, so a missing quote or an extra
  // argument fails the check.
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Bed wise/bin/bedwise\" --background\n")))
      << text.toStdString();
  EXPECT_TRUE(platform::autostart::isOn(entry));
  const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  // The validator is an optional tool; where it is not installed this step is passed over.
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
  for (const Case& c :
       {Case{"Hidden=true", false}, Case{"X-GNOME-Autostart-enabled=false", false}, Case{"Hidden=false", true}}) {
    // Opening for writing empties the file, so each case stands alone with just its own line after
    // the common ones. It is closed before isOn() reads it, or the text might still be in the
    // buffer.
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[Desktop Entry]\nType=Application\nExec=bedwise --background\n") + c.line + "\n");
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

  // The clock stands at 21:00 on 5 March, so 7:00 that day has passed; a day is added to get an
  // alarm still to come, at 7:00 on 6 March.
  scheduleWakeAt(at(7, 0) + std::chrono::hours{24});
  care->alarmsChanged();
  ASSERT_TRUE(QFile::exists(entry));
  EXPECT_TRUE(care->runsAtLogin());
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));
  EXPECT_TRUE(server->notifications()[0].body.contains(QStringLiteral("Ring alarms when Bedwise is closed")));

  // Turned off: the next alarms leave it off.
  QString why;
  // Turning it off must be remembered as a choice. If only the missing file were looked at, the
  // next alarm would look like the first and write the entry again.
  ASSERT_TRUE(care->setRunsAtLogin(false, &why));
  EXPECT_FALSE(QFile::exists(entry));
  scheduleWakeAt(at(7, 0) + std::chrono::hours{48});
  care->alarmsChanged();
  EXPECT_FALSE(QFile::exists(entry));
  // The same after a restart: the choice is kept in the data directory.
  care = makeCare();
  care->alarmsChanged();
  EXPECT_FALSE(QFile::exists(entry));
  // Something that should not happen cannot be waited for, so the test allows a short time for a
  // stray notification to reach the server before counting. The one from the first alarm must
  // still be the only one.
  QTest::qWait(50);
  EXPECT_EQ(server->notifications().size(), 1u);
}

TEST_F(AlarmCareTest, SettingsShowsTheSituationAndItsSwitchWritesAndRemovesTheEntry) {
  auto care = makeCare();
  fixture.createRecord();
  screens::SettingsViewController settings(fixture.context);
  settings.viewDidLoad();
  // A child widget counts as visible only once its window is shown, so the isVisible() checks on
  // the panel depend on this.
  settings.show();
  screens::ThisComputerPanel* panel = settings.thisComputerPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->soundLabel()->text(), QStringLiteral("Sound: Built-in Audio Analog Stereo"));
  EXPECT_EQ(panel->loginLabel()->text(), QStringLiteral("Runs at login: no"));
  EXPECT_FALSE(panel->ringWhenClosed()->isChecked());

  QTest::mouseClick(panel->ringWhenClosed(), Qt::LeftButton);
  // Checked straight after the click with no wait: the switch writes the entry before the click
  // returns, and the label is already up to date.
  EXPECT_TRUE(QFile::exists(entry));
  EXPECT_EQ(panel->loginLabel()->text(), QStringLiteral("Runs at login: yes"));
  // The accessible name stays the same while the label's text changes between yes and no, so a
  // screen reader can find the row by a fixed name.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->loginLabel())->text(QAccessible::Name),
            QStringLiteral("Runs at login"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->ringWhenClosed())->text(QAccessible::Description),
            QStringLiteral("ON"));

  QTest::mouseClick(panel->ringWhenClosed(), Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_EQ(panel->loginLabel()->text(), QStringLiteral("Runs at login: no"));

  // A folder that cannot be written: the switch says why and stays off.
  QFile blocker(config.filePath(QStringLiteral("autostart")));
  // The folder goes with all it holds so that a plain file can take its name. Creating an entry
  // below a file fails for every user, whereas removed write permission would not stop a test run
  // as root.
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
  // Marks the start at login as already offered, so the first alarm here does not bring the notice
  // about it.
  QFile::copy(QStringLiteral("/dev/null"), data.filePath(QStringLiteral("autostart-offered")));
  watch(*care);
  EXPECT_EQ(care->wakesFromSleep(), screens::AlarmSituation::Wake::Yes);
  // Wake-ups are asked for a fixed lead ahead of the alarm, so every expected time is the alarm's
  // own second less that lead.
  const auto lead = [](Date d) { return seconds(d) - AlarmCare::kWakeLeadSeconds; };

  const Date tomorrow = at(7, 0) + hours{24}, dayAfter = at(6, 30) + hours{48};
  const std::string first = scheduleWakeAt(tomorrow);
  scheduleWakeAt(dayAfter);
  care->alarmsChanged();
  ASSERT_TRUE(waitFor([&] { return power.pending().size() == 2; }));
  // The expected list is in time order: 7:00 on 6 March, then 6:30 on 7 March.
  EXPECT_EQ(power.pending(), (std::vector<qulonglong>{lead(tomorrow), lead(dayAfter)}));
  EXPECT_EQ(power.wakeups()[0].path, QStringLiteral("/org/bedwise/Wakeup"));
  EXPECT_EQ(power.wakeups()[0].service, QDBusConnection::sessionBus().baseService());
  // Nothing asked twice for the same alarm.
  care->alarmsChanged();
  QTest::qWait(50);
  // Counts every request made, not just those pending, so a wake-up cancelled and asked for again
  // would show up here.
  EXPECT_EQ(power.wakeups().size(), 2u);

  // Tomorrow's skipped (cancelled), a snooze added: the wake-ups follow.
  fixture.notifications->cancelLocalNotification(first);
  const Date snoozed = at(21, 10);
  scheduleWakeAt(snoozed);
  care->alarmsChanged();
  ASSERT_TRUE(waitFor([&] { return power.pending() == std::vector<qulonglong>{lead(snoozed), lead(dayAfter)}; }));
  // The scheduler's own list is waited for as well as the fake's, because the next step expects
  // that list to drop from two to one.
  ASSERT_TRUE(waitFor([&] { return care->wakeScheduler()->scheduled().size() == 2; }));

  // The power manager woke the machine for the snooze: that wake-up is done with.
  uint snoozeCookie = 0;
  // Looks the cookie up by wake-up time, since cookies are given out by the power manager and the
  // test cannot know them beforehand.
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
  // The snooze is asked for again although its wake-up was already used: the clock has not moved
  // from 21:00, so the 21:10 alarm is still pending. The cancelled alarm does not come back.
  EXPECT_EQ(again.pending(), (std::vector<qulonglong>{lead(snoozed), lead(dayAfter)}));

  // With the machine woken, nothing says the alarm cannot ring.
  QTest::qWait(50);
  for (const QString& body : bodies()) EXPECT_FALSE(body.contains(QStringLiteral("can't ring"))) << body.toStdString();
}

TEST_F(AlarmCareTest, WithoutAPowerManagerItSaysSoWhenTheAlarmIsSetAndBeforeTheMachineSleeps) {
  FakeLogind logind;
  ASSERT_TRUE(logind.start());
  auto care = makeCare();
  // With the start at login marked as offered, its notice is not sent, and the exact counts of
  // notifications below hold only the warning about sleep.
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
  EXPECT_EQ(logind.inhibitors()[0].mode, QStringLiteral("delay"));

  // The lid is closed: said again, then the inhibitor is let go so the machine sleeps.
  logind.prepareForSleep(true);
  // The warning is repeated here although it is given once only when the alarm is set: this is the
  // last moment the person can still act on it.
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
  // A full sleep and wake with no alarm pending. The count stays at the two earlier warnings, and
  // waking does not take the inhibitor again.
  logind.prepareForSleep(true);
  logind.prepareForSleep(false);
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
  // The first case has both a power manager and a sound device, the second has neither, so each
  // label is seen in its plain and its warning form.
  const Case cases[] = {
      {true, QStringLiteral("USB Headset"), QStringLiteral("Wakes this computer from sleep: yes"),
       QStringLiteral("Sound: USB Headset")},
      {false, QString(),
       QStringLiteral("Wakes this computer from sleep: no. The alarm rings only while this computer is awake: keep it "
                      "awake or plugged in with the lid open."),
       QStringLiteral("Sound: no sound device found. The alarm cannot be heard on this computer; connect speakers or "
                      "headphones before the night.")},
  };
  // Done once, outside the loop: both cases show the same record.
  fixture.createRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wakeText.toStdString());
    // Lives for one pass of the loop, so the first case's power manager is gone before the second
    // looks for one and must find none.
    FakePowerManager power;
    if (c.powerManager) {
      ASSERT_TRUE(power.start());
    }
    // Set before the care and the screen are made, since the labels are read without any later
    // change of device to refresh them.
    soundDevice = c.device;
    auto care = makeCare();
    // Waits for a definite answer before the screen is built, so the label is compared with yes or
    // no and not with a state still unknown.
    watch(*care);
    screens::SettingsViewController settings(fixture.context);
    settings.viewDidLoad();
    settings.show();
    screens::ThisComputerPanel* panel = settings.thisComputerPanel();
    EXPECT_EQ(panel->wakeLabel()->text(), c.wakeText);
    EXPECT_EQ(panel->soundLabel()->text(), c.soundText);
    EXPECT_EQ(panel->soundLabel()->property("warning").toBool(), c.device.isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->soundLabel())->text(QAccessible::Description), c.soundText);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->wakeLabel())->text(QAccessible::Name),
              QStringLiteral("Wakes this computer from sleep"));
  }
}

TEST_F(AlarmCareTest, SettingsChoosesTheSoundAndItsRiseTheTestPlaysItAndTheAlarmRingsWithIt) {
  auto care = makeCare();
  fixture.createRecord();
  auto settings = std::make_unique<screens::SettingsViewController>(fixture.context);
  settings->viewDidLoad();
  settings->show();
  screens::AlarmSoundPanel* panel = settings->alarmSoundPanel();
  EXPECT_EQ(panel->soundChoice()->currentText(), QStringLiteral("Chime"));
  EXPECT_EQ(panel->riseLabel()->text(), QStringLiteral("30 s"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->riseLabel())->text(QAccessible::Name),
            QStringLiteral("Alarm rise time"));

  // Bells rising over 40 seconds, chosen as a person does: each change saved at once.
  panel->soundChoice()->setCurrentIndex(2);
  // Qt emits activated() only when a person picks an item, not when code sets the index, so the
  // test sends it by hand. Index 2 is also the value stored for Bells.
  emit panel->soundChoice()->activated(2);
  panel->riseStepper()->incrementButton()->click();
  panel->riseStepper()->incrementButton()->click();
  // Two presses take the rise from 30 to 40 seconds, so one press is worth 5.
  EXPECT_EQ(panel->riseLabel()->text(), QStringLiteral("40 s"));
  // The record is fetched from the store next, so pending saves must finish first or the old
  // values could be read.
  settings->waitForSaves();
  const auto stored = fixture.store->fetchFirstRecord(fixture.className());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->readKey("alarmSound"), wire::Value(2));
  EXPECT_EQ(stored->readKey("alarmRise"), wire::Value(40));
  // The context is checked as well as the store: the new choice must apply in the running program,
  // not just after the record is next loaded.
  EXPECT_EQ(fixture.context.alarmSettings.sound, record::AlarmSettings::Bells);
  EXPECT_EQ(fixture.context.alarmSettings.riseSeconds, 40);

  // Test alarm plays the rising part, then the sound at full; pressed again, it stops.
  QTest::mouseClick(panel->testButton(), Qt::LeftButton);
  EXPECT_TRUE(presenter.isTesting());
  // The rise length is part of the file's name, so this shows that the 40 seconds just chosen were
  // used and not the 30 from the start.
  EXPECT_TRUE(presenter.playingRise().endsWith(QStringLiteral("/bells-rising-40.wav")))
      << presenter.playingRise().toStdString();
  EXPECT_TRUE(presenter.playingSound().endsWith(QStringLiteral("/bells.wav")));
  EXPECT_EQ(panel->testButton()->text(), QStringLiteral("Stop the test"));
  QTest::mouseClick(panel->testButton(), Qt::LeftButton);
  EXPECT_FALSE(presenter.isTesting());
  EXPECT_TRUE(presenter.playingSound().isEmpty());
  EXPECT_EQ(panel->testButton()->text(), QStringLiteral("&Test alarm"));

  // A sound file: refused with the reason when the alarm cannot play it, kept on this computer when it can.
  panel->soundChoice()->setCurrentIndex(3);
  // Selecting the fourth choice by index is enough to show the file row; activated() is not sent
  // this time.
  ASSERT_TRUE(panel->fileLabel()->isVisible());
  EXPECT_EQ(panel->fileLabel()->text(), QStringLiteral("No file chosen yet: the chime rings."));
  const QString notSound = data.filePath(QStringLiteral("notes.wav"));
  QFile text(notSound);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  // The name ends in .wav but the contents are plain text, so the refusal must come from reading
  // the file, not from its extension.
  text.write("just words");
  text.close();
  panel->chooseFile(notSound);
  EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("This file cannot be the alarm: not a WAV file."));
  EXPECT_TRUE(care->soundFile().isEmpty());
  const QString song = data.filePath(QStringLiteral("morning.wav"));
  QFile wav(song);
  ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
  // Bytes of a real WAV file made by the program's own tone code, so the test needs no sound file
  // of its own.
  wav.write(QByteArray::fromStdString(platform::tone::wavBytes(platform::tone::beeps())));
  wav.close();
  panel->chooseFile(song);
  EXPECT_FALSE(panel->statusLabel()->isVisible());
  EXPECT_EQ(panel->fileLabel()->text(), QStringLiteral("morning.wav"));
  // The label shows the file name alone, while the full path is what is kept and later handed to
  // the presenter.
  EXPECT_EQ(care->soundFile(), song);

  // The alarm rings with the chosen file, at full from the start with no rise.
  presenter.setSoundChoice([&] { return AlarmSoundChoice{record::AlarmSettings::SoundFile, 0, care->soundFile()}; });
  scheduleWakeAt(at(21, 5));
  // Reaching the alarm's time delivers it within this call, which is why ringing is checked next
  // without a wait.
  fixture.clock.set(at(21, 5));
  ASSERT_TRUE(presenter.isRinging());
  // The chosen file plays under a fixed name and not as morning.wav, so the check looks for that
  // name.
  EXPECT_TRUE(presenter.playingSound().endsWith(QStringLiteral("/sound-file.wav")));
  EXPECT_TRUE(presenter.playingRise().isEmpty());
  // The first alarm must be silenced before the next is due, or isRinging() would be true whether
  // or not the second one rang.
  presenter.stopAlarm();
  // The file gone by the night: the chime rings, rising as chosen.
  QFile::remove(song);
  // The choice still asks for a sound file; only the file itself has gone. A rise of 20 is given,
  // unlike the 0 above, to show that the rise is kept when the sound falls back.
  presenter.setSoundChoice([&] { return AlarmSoundChoice{record::AlarmSettings::SoundFile, 20, care->soundFile()}; });
  scheduleWakeAt(at(21, 10));
  fixture.clock.set(at(21, 10));
  ASSERT_TRUE(presenter.isRinging());
  // The chime is built into the program as a Qt resource, so it can play whatever has happened to
  // files on disk.
  EXPECT_EQ(presenter.playingSound(), QStringLiteral("qrc:/sounds/alarm-clock-sound.wav"));
  EXPECT_TRUE(presenter.playingRise().endsWith(QStringLiteral("/chime-rising-20.wav")));
}

}  // namespace
}  // namespace bedwise::app
