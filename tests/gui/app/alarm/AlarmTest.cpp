// The wake alarm rings until it is answered: on the desktop with Stop and Snooze while the window
// is closed, in the window's alert while Bedwise is in front or the desktop cannot offer the
// actions, and as missed once the ring duration has passed. A real session bus and a notification
// server run by the test; a manual clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>

#include <memory>

#include "LocalTime.h"
#include "ScreenFixture.h"
#include "TestNotificationServer.h"
#include "WaitFor.h"
#include "app/alarm/NotificationPresenter.h"
#include "app/start/AppDelegate.h"
#include "app/window/MainWindow.h"
#include "platform/NotificationScheduler.h"

namespace bedwise::app {
namespace {

using std::chrono::minutes;
using testing::TestNotificationServer;
using testing::waitFor;

// Sorted, so the comparison does not depend on the order in which the box lists its buttons:
// "Snooze 25 mins" comes before "Stop" because "n" sorts before "t".
QStringList buttonTexts(QMessageBox* box) {
  QStringList out;
  for (QAbstractButton* b : box->buttons()) out << b->text();
  out.sort();
  return out;
}

// The match is on the whole label, minutes included, so a test that sets snooze to 25 has to ask
// for "Snooze 25 mins". With no match the result is null, and the callers hand it to
// QTest::mouseClick unchecked.
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return b;
  return nullptr;
}

// Time moves when a test moves fixture.clock: the scheduler then hands a due notification to the
// delivery handler, which passes it to the presenter. The clock starts at 6:50 and no notification
// server runs until a test calls startServer.
class AlarmTest : public ::testing::Test {
 protected:
  // The zone is pinned before the date is worked out, since the hour and minute are local time.
  // Being static, it can supply the fixture's start time in the constructor's initializer list,
  // before any member exists.
  static Date at(int hour, int minute) {
    testing::pinTimeZone("America/New_York");
    return testing::localDate(2024, 3, 5, hour, minute);
  }

  // The lambdas capture this and read inFront, soundDevice and snooze when they are called, so a
  // test can change those members later and the next question gets the new answer.
  AlarmTest()
      : fixture(at(6, 50)),
        delegate(*fixture.store, testing::ScreenFixture::kVendorId, testing::ScreenFixture::kAppId,
                 testing::ScreenFixture::kClientKey),
        window(fixture.context),
        presenter(delegate, window) {
    delegate.setWindow(&window);
    presenter.setActiveTest([this] { return inFront; });
    presenter.setSoundDeviceProbe([this] { return soundDevice; });
    presenter.setAlarmSupport(&fixture.clock, fixture.notifications.get(), [this] { return snooze; });
    // This connects the scheduler to the presenter. Without it a due notification would not reach
    // deliver, and moving the clock would ring nothing.
    fixture.notifications->setDelivery(
        [this](const platform::LocalNotification& n, platform::DeliveryKind kind) { presenter.deliver(n, kind); });
  }

  // The alarm is stopped while the window, delegate and server still exist. Objects handed to
  // deleteLater wait for a DeferredDelete event, so those events are sent here, before the members
  // are destroyed.
  ~AlarmTest() override {
    presenter.stopAlarm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The capabilities decide what the presenter can ask of this desktop; the default offers action
  // buttons. The ASSERT leaves this helper but not the calling test, which goes on after a failed
  // start.
  void startServer(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")}) {
    server = std::make_unique<TestNotificationServer>(std::move(capabilities));
    ASSERT_TRUE(server->start());
  }

  // No tag is set, so a pending entry tagged "snooze" comes from the presenter and not from this
  // helper.
  void scheduleWakeAt(Date when) {
    platform::LocalNotification wake;
    wake.fireDate = when;
    wake.alertBody = "Wake Up Time!";
    wake.alertAction = "Go To App";
    wake.soundName = "alarm-clock-sound.caf";
    fixture.notifications->scheduleLocalNotification(wake);
  }

  // What is still to fire: empty once an alarm is stopped or missed, one entry after a snooze.
  std::vector<platform::LocalNotification> pending() const {
    return fixture.notifications->scheduledLocalNotifications();
  }

  // The order of these members matters. The delegate uses the fixture's store, the window its
  // context, and the presenter both delegate and window; destruction runs in reverse, so the
  // presenter goes before what it refers to.
  testing::ScreenFixture fixture;
  AppDelegate delegate;
  MainWindow window;
  NotificationPresenter presenter;
  // Null until startServer is called, which is also how the case of a desktop without a
  // notification service is made.
  std::unique_ptr<TestNotificationServer> server;
  // The presenter's answer to whether Bedwise is in front. It is separate from the window's
  // visibility, so the tests of the window's alert set this and also call window.show().
  bool inFront = false;
  int snooze = 10;
  QString soundDevice = QStringLiteral("Test speakers");
};

TEST_F(AlarmTest, WithTheWindowClosedItRingsOnTheDesktopUntilSnoozedAndRingsAgainAfterTheSnoozeSetting) {
  startServer();
  scheduleWakeAt(at(7, 0));
  // Delivery happens inside this call, as the tests that read alarmAlert() right after it rely on.
  // The notification itself travels over the session bus, so its arrival has to be waited for.
  fixture.clock.set(at(7, 0));

  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));
  const auto first = server->notifications()[0];
  EXPECT_EQ(first.body, QStringLiteral("Wake Up Time!"));
  // The list alternates key and label, so these six strings are three actions. The key is what
  // comes back when one is pressed.
  EXPECT_EQ(first.actions, (QStringList{"default", "Go To App", "stop", "Stop", "snooze", "Snooze 10 mins"}));
  EXPECT_EQ(first.hints.value("urgency").toInt(), 2);  // critical
  EXPECT_EQ(first.hints.value("category").toString(), QStringLiteral("x-bedwise.alarm"));
  // A resident notification stays up after an action is pressed, so the presenter has to close it
  // itself; the check of closed() below covers that.
  EXPECT_TRUE(first.hints.value("resident").toBool());
  // Zero asks the server not to expire the notification by itself; -1 would leave the time to the
  // server.
  EXPECT_EQ(first.expireTimeout, 0);
  EXPECT_TRUE(presenter.isRinging());
  EXPECT_EQ(presenter.playingSound(), QStringLiteral("qrc:/sounds/alarm-clock-sound.wav"));
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(presenter.alarmAlert(), nullptr);

  // Still ringing a minute later: nothing but an answer ends it.
  fixture.clock.advance(minutes{1});
  EXPECT_TRUE(presenter.isRinging());

  // The press comes back to the presenter as a bus signal, so the end of the ringing is waited for
  // and not read at once.
  server->pressAction(first.id, QStringLiteral("snooze"));
  ASSERT_TRUE(waitFor([&] { return !presenter.isRinging(); }));
  EXPECT_TRUE(presenter.playingSound().isEmpty());
  ASSERT_TRUE(waitFor([&] { return server->closed().size() == 1; }));
  EXPECT_EQ(server->closed()[0], first.id);
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending()[0].fireDate, at(7, 11));  // pressed at 7:01, snooze 10 minutes
  EXPECT_EQ(pending()[0].alertBody, "Wake Up Time!");
  EXPECT_EQ(pending()[0].tag, "snooze");

  // Snoozed again with a changed setting: the label and the wait follow it.
  fixture.clock.set(at(7, 11));
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 2; }));
  const auto second = server->notifications()[1];
  // Looked up by key, so these two checks do not depend on the order of the actions.
  EXPECT_EQ(TestNotificationServer::actionLabels(second).value("snooze").toString(), QStringLiteral("Snooze 10 mins"));
  EXPECT_EQ(TestNotificationServer::actionLabels(second).value("stop").toString(), QStringLiteral("Stop"));
  EXPECT_TRUE(presenter.isRinging());
}

TEST_F(AlarmTest, WithNoSoundDeviceTheNotificationAndTheAlertSaySoAndTheDesktopsAlarmSoundIsAskedFor) {
  soundDevice.clear();
  const QString said =
      QStringLiteral("Wake Up Time!\nNo sound: this computer has no sound device to play the alarm on.");
  // A server that plays sounds is asked for the desktop's alarm sound; one that does not gets the text alone.
  struct Case {
    QStringList capabilities;
    bool desktopSound;
  };
  for (const Case& c : {Case{{"actions", "body", "sound"}, true}, Case{{"actions", "body"}, false}}) {
    SCOPED_TRACE(c.capabilities.join(' ').toStdString());
    startServer(c.capabilities);
    // Counted from the current time because both passes share one clock: the first alarm is due at
    // 7:00, the second at 7:10. A fixed time would already be past in the second pass.
    const Date due = fixture.clock.now() + minutes{10};
    scheduleWakeAt(due);
    fixture.clock.set(due);
    ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));
    const auto shown = server->notifications()[0];
    EXPECT_EQ(shown.body, said);
    EXPECT_TRUE(presenter.ringsSilently());
    if (c.desktopSound) {
      EXPECT_EQ(shown.hints.value("sound-name").toString(), QStringLiteral("alarm-clock-elapsed"));
      // A missing hint reads as false here, so this accepts both an absent suppress-sound and one
      // set to false.
      EXPECT_FALSE(shown.hints.value("suppress-sound").toBool());
    } else {
      EXPECT_FALSE(shown.hints.contains("sound-name"));
    }
    // The alarm ends before its server goes away, and the next pass gets a new server whose list
    // starts empty, so waiting for a size of 1 holds in both passes.
    presenter.stopAlarm();
    server.reset();
  }

  // In front: the window's alert says it too.
  inFront = true;
  window.show();
  // The clock stands at 7:10 after the two passes, so this alarm is due at 7:20 and the last one,
  // ten minutes later, at 7:30.
  const Date due = fixture.clock.now() + minutes{10};
  scheduleWakeAt(due);
  fixture.clock.set(due);
  ASSERT_NE(presenter.alarmAlert(), nullptr);
  EXPECT_EQ(presenter.alarmAlert()->text(), said);

  // With a device again, the next alarm says nothing of it.
  presenter.stopAlarm();
  // The probe reads this member again for the next alarm, so no new setup of the presenter is
  // needed.
  soundDevice = QStringLiteral("Test speakers");
  scheduleWakeAt(due + minutes{10});
  fixture.clock.set(due + minutes{10});
  ASSERT_NE(presenter.alarmAlert(), nullptr);
  EXPECT_EQ(presenter.alarmAlert()->text(), QStringLiteral("Wake Up Time!"));
  EXPECT_FALSE(presenter.ringsSilently());
}

TEST_F(AlarmTest, StopOnTheDesktopSilencesItForGood) {
  startServer();
  // Created before the alarm is due, so an end signalled at any point of the test is counted.
  QSignalSpy ended(&presenter, &NotificationPresenter::alarmEnded);
  scheduleWakeAt(at(7, 0));
  fixture.clock.set(at(7, 0));
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));

  // An action of some other notification does not answer the alarm.
  server->pressAction(server->notifications()[0].id + 100, QStringLiteral("stop"));
  server->pressAction(server->notifications()[0].id, QStringLiteral("stop"));
  ASSERT_TRUE(waitFor([&] { return !presenter.isRinging(); }));
  EXPECT_TRUE(presenter.playingSound().isEmpty());
  EXPECT_TRUE(pending().empty());
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended[0][0].value<NotificationPresenter::AlarmEnd>(), NotificationPresenter::AlarmEnd::Stopped);

  // Well past the ten minutes a snooze would take. The short wait runs the event loop, so a second
  // notification would have time to reach the server before the count is checked.
  fixture.clock.advance(minutes{30});
  QTest::qWait(50);
  EXPECT_EQ(server->notifications().size(), 1u);
  EXPECT_FALSE(window.missedBanner()->isVisible());
}

TEST_F(AlarmTest, InFrontTheWindowsAlertOffersStopAndSnoozeAndNothingGoesToTheDesktop) {
  startServer();
  inFront = true;
  window.show();
  // Set before the alarm rings, because both the button's label and the new time come from it:
  // 7:00 plus 25 minutes gives 7:25.
  snooze = 25;
  scheduleWakeAt(at(7, 0));
  fixture.clock.set(at(7, 0));

  QMessageBox* alert = presenter.alarmAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->windowTitle(), QStringLiteral("Alert"));
  EXPECT_EQ(alert->text(), QStringLiteral("Wake Up Time!"));
  EXPECT_EQ(buttonTexts(alert), (QStringList{"Snooze 25 mins", "Stop"}));
  EXPECT_FALSE(presenter.playingSound().isEmpty());

  QTest::mouseClick(buttonNamed(alert, QStringLiteral("Snooze 25 mins")), Qt::LeftButton);
  EXPECT_FALSE(presenter.isRinging());
  EXPECT_TRUE(presenter.playingSound().isEmpty());
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending()[0].fireDate, at(7, 25));

  fixture.clock.set(at(7, 25));
  // The snoozed alarm rings with an alert of its own, so the pointer is fetched again; the earlier
  // one belongs to the alert already answered.
  alert = presenter.alarmAlert();
  ASSERT_NE(alert, nullptr);
  QTest::mouseClick(buttonNamed(alert, QStringLiteral("Stop")), Qt::LeftButton);
  EXPECT_FALSE(presenter.isRinging());
  EXPECT_TRUE(pending().empty());
  QTest::qWait(50);
  EXPECT_TRUE(server->notifications().empty());
}

TEST_F(AlarmTest, UnansweredItStopsAfterTheRingDurationAndIsListedAsMissed) {
  startServer();
  QSignalSpy ended(&presenter, &NotificationPresenter::alarmEnded);
  scheduleWakeAt(at(7, 0));
  fixture.clock.set(at(7, 0));
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));
  // Kept so that the notification closed later can be told apart from the missed notice, which is
  // a second one.
  const uint alarmId = server->notifications()[0].id;

  // One minute short of the limit it still rings; the next minute reaches kRingDuration exactly
  // and ends it, so the limit itself counts as missed.
  fixture.clock.advance(NotificationPresenter::kRingDuration - minutes{1});
  EXPECT_TRUE(presenter.isRinging());
  fixture.clock.advance(minutes{1});
  EXPECT_FALSE(presenter.isRinging());
  EXPECT_TRUE(presenter.playingSound().isEmpty());
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended[0][0].value<NotificationPresenter::AlarmEnd>(), NotificationPresenter::AlarmEnd::Missed);
  QStringList listed;
  for (QLabel* label : window.missedBanner()->findChildren<QLabel*>()) listed << label->text();
  EXPECT_TRUE(listed.contains(QStringLiteral("Wake Up Time! (due 7:00 AM)"))) << listed.join('|').toStdString();

  // The ringing notification goes, and the desktop says it was missed.
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 2 && !server->closed().empty(); }));
  EXPECT_EQ(server->closed()[0], alarmId);
  EXPECT_EQ(server->notifications()[1].summary, QStringLiteral("Bedwise: missed"));
  EXPECT_EQ(server->notifications()[1].body, QStringLiteral("Wake Up Time! (due 7:00 AM)"));
}

// The machine slept through the alarm: woken a little after it, the alarm rings and says when it
// was due; woken long after it, the alarm is only listed as missed, without a sound.
TEST_F(AlarmTest, AfterASuspendALateAlarmRingsSayingWhenItWasDueAndALongMissedOneIsOnlyListed) {
  startServer();
  scheduleWakeAt(at(7, 0));
  fixture.clock.suspend(minutes{20});  // asleep from 6:50 to 7:10

  // Due at 7:00 and woken at 7:10, the alarm is ten minutes late and still rings. The second one
  // below is due at 8:00 and met at 9:10, 70 minutes late, and is listed without ringing.
  ASSERT_TRUE(presenter.isRinging());
  EXPECT_FALSE(presenter.playingSound().isEmpty());
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));
  EXPECT_EQ(server->notifications()[0].body, QStringLiteral("Wake Up Time! (late: was due 7:00 AM)"));
  // inFront is still false, so no alert was opened at delivery; going to the app is what brings it
  // up for an alarm that is already ringing.
  presenter.goToApp();
  ASSERT_NE(presenter.alarmAlert(), nullptr);
  EXPECT_EQ(presenter.alarmAlert()->text(), QStringLiteral("Wake Up Time! (late: was due 7:00 AM)"));
  // Snoozed, it rings again as the alarm it is, not as a late one.
  QTest::mouseClick(buttonNamed(presenter.alarmAlert(), QStringLiteral("Snooze 10 mins")), Qt::LeftButton);
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending()[0].alertBody, "Wake Up Time!");
  EXPECT_EQ(pending()[0].tag, "snooze");
  // This snooze is due at 7:20, inside the two hours of sleep that follow. Left in place it would
  // fall due along with the 8:00 alarm and disturb the counts below.
  fixture.notifications->cancelLocalNotification(pending()[0].id);
  window.hide();

  scheduleWakeAt(at(8, 0));
  fixture.clock.suspend(minutes{120});  // asleep from 7:10 to 9:10
  EXPECT_FALSE(presenter.isRinging());
  EXPECT_TRUE(presenter.playingSound().isEmpty());
  QStringList listed;
  for (QLabel* label : window.missedBanner()->findChildren<QLabel*>()) listed << label->text();
  EXPECT_TRUE(listed.contains(QStringLiteral("Wake Up Time! (due 8:00 AM)"))) << listed.join('|').toStdString();
  ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 2; }));
  EXPECT_EQ(server->notifications()[1].summary, QStringLiteral("Bedwise: missed"));
  EXPECT_EQ(server->notifications()[1].body, QStringLiteral("Wake Up Time! (due 8:00 AM)"));
  // A missed alarm leaves the schedule too, so it cannot come up again.
  EXPECT_TRUE(pending().empty());
}

// A desktop that cannot show Stop and Snooze: the window comes back with its alert.
class AlarmWithoutDesktopActions : public AlarmTest, public ::testing::WithParamInterface<bool> {};

// With true a server runs but does not offer "actions"; with false no server is started at all.
// Both have to end with the alert in the window, although inFront stays false.
TEST_P(AlarmWithoutDesktopActions, TheWindowComesBackWithStopAndSnooze) {
  const bool serverWithoutActions = GetParam();
  if (serverWithoutActions) startServer({QStringLiteral("body")});
  scheduleWakeAt(at(7, 0));
  fixture.clock.set(at(7, 0));

  // Waited for, unlike the alert of a window in front, which is expected as soon as the clock has
  // moved.
  ASSERT_TRUE(waitFor([&] { return presenter.alarmAlert() != nullptr; }));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(buttonTexts(presenter.alarmAlert()), (QStringList{"Snooze 10 mins", "Stop"}));
  // The desktop still gets the urgent notification, but without buttons it could not show; the
  // answer is given in the window.
  if (serverWithoutActions) {
    ASSERT_TRUE(waitFor([&] { return server->notifications().size() == 1; }));
    EXPECT_TRUE(server->notifications()[0].actions.isEmpty());
    EXPECT_EQ(server->notifications()[0].hints.value("urgency").toInt(), 2);
  }
  QTest::mouseClick(buttonNamed(presenter.alarmAlert(), QStringLiteral("Stop")), Qt::LeftButton);
  EXPECT_FALSE(presenter.isRinging());
}

// The lambda turns the parameter into the last part of the test's name, so a failure shows which
// desktop it was instead of an index.
INSTANTIATE_TEST_SUITE_P(Desktops, AlarmWithoutDesktopActions, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ServerWithoutActions" : "NoServer"; });

}  // namespace
}  // namespace bedwise::app
