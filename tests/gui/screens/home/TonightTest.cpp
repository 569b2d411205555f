// Tonight's bedtime and wake time: the countdown, the confirmations, the history entries they
// write and the notifications they schedule.
#include "HomeHarness.h"

namespace bedwise::testing {
namespace {

namespace key = record::key;
using screens::TimeChooser;
using wire::Value;

// A set-up record whose tonight (entry 13) already holds a bedtime of 23:00 on Monday.
void storeChosenBedtime(HomeHarness& home, int hour, int minute) {
  // The history is built up to the clock's current time, then entry 13 gets the given hour and
  // minute on Monday. Its wake entry is left as nightsOf() made it.
  Histories h = nightsOf(home.fixture.clock.now(), 7.0);
  (*h.bedtimes.asArray())[13] = Value(onMonday(hour, minute));
  auto r = home.fixture.store->makeRecord(home.fixture.className());
  // The first-launch values go in first so that the writes below replace them; the other way round
  // they would undo isSetUp and bedtimeSet.
  for (auto& [k, v] : record::firstLaunchValues()) r->writeKey(k, v);
  r->writeKey(key::isSetUp, Value(1));
  r->writeKey(key::bedtimeSet, Value(1));
  r->writeKey(key::bedtimes, h.bedtimes);
  r->writeKey(key::waketimes, h.waketimes);
  // The save is only queued here, so it is waited for before a test opens the screen on this
  // record.
  r->queueSave();
  r->waitForSaves();
}

TEST(Countdown, CountsDownToTheBedtimeOnceASecond) {
  HomeHarness home(onMonday(21, 15, 40));
  storeChosenBedtime(home, 23, 0);
  home.open();
  EXPECT_EQ(home.ui().sleepTime->text(), "11:00 PM");
  EXPECT_FALSE(home.ui().countDownLabel->isHidden());
  // From 21:15:00 to 23:00 is 105 minutes = 6300 s, although the clock stands at 21:15:40.
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 6300);  // seconds of "now" play no part
  home.advance(1);
  EXPECT_EQ(home.ui().countDownLabel->text(), "Bedtime in 1 hrs 44 mins 59 secs");
  // 3600 seconds have now passed in all, leaving 2700 s, or 45 minutes.
  home.advance(3599);
  EXPECT_EQ(home.ui().countDownLabel->text(), "Bedtime in 0 hrs 45 mins 0 secs");
}

TEST(Countdown, StopsAtZeroAndKeepsTheLastText) {
  HomeHarness home(onMonday(21, 15));
  storeChosenBedtime(home, 21, 16);
  home.open();
  ASSERT_EQ(home.screen->secondsLeftInCountdown(), 60);
  home.advance(59);
  EXPECT_EQ(home.ui().countDownLabel->text(), "Bedtime in 0 hrs 0 mins 1 secs");
  home.advance(1);
  EXPECT_EQ(home.ui().countDownLabel->text(), "Bedtime in 0 hrs 0 mins 0 secs");
  EXPECT_FALSE(home.screen->countdownTicking());
  // Ten more seconds after the stop prove that the count neither goes below zero nor starts again.
  home.advance(10);
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 0);
  EXPECT_EQ(home.ui().countDownLabel->text(), "Bedtime in 0 hrs 0 mins 0 secs");
}

TEST(NothingChosen, PromptsForTheWakeTime) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  auto& ui = home.ui();
  EXPECT_EQ(ui.sleepTime->text(), "Not set yet");
  EXPECT_EQ(ui.wakeTime->text(), "Not set yet");
  EXPECT_TRUE(ui.sleepAmountLabel->isHidden());
  EXPECT_TRUE(ui.countDownLabel->isHidden());
  // Segment 1 is the wake time and segment 0 the bedtime. With neither chosen, the wake time is
  // asked for first.
  EXPECT_EQ(ui.timeChooser->sleepWakeController()->selectedSegmentIndex(), 1);
  EXPECT_EQ(ui.timeChooser->timeButton()->text(), "SET WAKE TIME");

  // The bed icon picks the bedtime segment and its prompt; the wake icon goes back.
  ui.bedIcon->click();
  EXPECT_EQ(ui.timeChooser->sleepWakeController()->selectedSegmentIndex(), 0);
  EXPECT_EQ(ui.timeChooser->timeButton()->text(), "SET BED TIME");
  // The time button gives way to the picker of the selected segment together with SET; the other
  // picker stays hidden.
  ui.timeChooser->timeButton()->click();
  EXPECT_TRUE(ui.timeChooser->timeButton()->isHidden());
  EXPECT_FALSE(ui.timeChooser->sleepTimePicker()->isHidden());
  EXPECT_TRUE(ui.timeChooser->wakeTimePicker()->isHidden());
  EXPECT_FALSE(ui.timeChooser->setButton()->isHidden());
  // Changing the segment while a picker is open closes it without confirming anything and brings
  // the time button back with the new segment's prompt.
  ui.wakeIcon->click();
  EXPECT_EQ(ui.timeChooser->timeButton()->text(), "SET WAKE TIME");
  EXPECT_FALSE(ui.timeChooser->timeButton()->isHidden());
  EXPECT_TRUE(ui.timeChooser->sleepTimePicker()->isHidden());
  EXPECT_TRUE(ui.timeChooser->setButton()->isHidden());

  // Whichever picker was made first, the keyboard goes from the open picker to SET.
  for (int segment : {TimeChooser::kWakeTime, TimeChooser::kBedtime}) {
    ui.timeChooser->selectSegment(segment);
    ui.timeChooser->timeButton()->click();
    QWidget* picker = segment == TimeChooser::kBedtime ? static_cast<QWidget*>(ui.timeChooser->sleepTimePicker())
                                                       : ui.timeChooser->wakeTimePicker();
    QWidget* next = picker->nextInFocusChain();
    // This walks the focus chain as the Tab key would, passing over the picker's own children,
    // hidden widgets and those that don't take Tab. The chain is a ring, so coming back to the
    // picker ends the loop when nothing else qualifies.
    while (next != picker &&
           (picker->isAncestorOf(next) || !next->isVisible() || !(next->focusPolicy() & Qt::TabFocus)))
      next = next->nextInFocusChain();
    EXPECT_EQ(next, ui.timeChooser->setButton()) << "segment " << segment;
    // The pickers are closed so that the next round starts with the time button visible again.
    ui.timeChooser->closePickers();
  }
}

// The bedtime confirmed is 23:00 in each row; what varies is how far off it is, and with it
// whether there is still an early reminder.
struct BedtimeCase {
  const char* name;
  int hour, minute;  // now
  bool early;        // the 30-minute reminder is scheduled
  int countdown;     // seconds
};
void PrintTo(const BedtimeCase& c, std::ostream* os) { *os << c.name; }

class ConfirmBedtimeTest : public ::testing::TestWithParam<BedtimeCase> {};

TEST_P(ConfirmBedtimeTest, StartsTheNightAndSchedulesItsReminders) {
  const BedtimeCase& c = GetParam();
  const Date now = onMonday(c.hour, c.minute);
  HomeHarness home(now);
  home.storeSetUpRecord(7.0);
  home.open();
  // The history is read before the confirmation so that the shift by one night can be checked
  // against it afterwards.
  const auto before = arrayOf(home.saved(), key::bedtimes);
  const Date oldTonight = dateOf(before, 13);

  home.confirmBedtime(23, 0);

  auto& ui = home.ui();
  EXPECT_EQ(ui.sleepTime->text(), "11:00 PM");
  EXPECT_EQ(ui.wakeTime->text(), "Not set yet");
  EXPECT_EQ(ui.timeChooser->timeButton()->text(), "SET WAKE TIME");
  EXPECT_EQ(ui.timeChooser->sleepWakeController()->selectedSegmentIndex(), 1);
  EXPECT_TRUE(ui.sleepAmountLabel->isHidden());
  // The seconds left until 23:00, for example 45 × 60 = 2700 at 22:15.
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), c.countdown);

  auto stored = home.saved();
  EXPECT_EQ(intOf(stored, key::bedtimeSet), 1);
  EXPECT_EQ(intOf(stored, key::waketimeSet), 0);
  const auto beds = arrayOf(stored, key::bedtimes), wakes = arrayOf(stored, key::waketimes);
  ASSERT_EQ(beds->size(), 14u);
  ASSERT_EQ(wakes->size(), 14u);
  // A new night: the history moved on by one, tonight's wake entry is a placeholder the debt skips.
  EXPECT_EQ(dateOf(beds, 13), onMonday(23, 0));
  // What was the newest night has moved down to entry 12. With the size still 14, the oldest night
  // has dropped out.
  EXPECT_EQ(dateOf(beds, 12), oldTonight);
  // The placeholder wake time lies 20 hours and one second before the bedtime, here at 02:59:59 on
  // the same Monday. A wake time ahead of its bedtime can't be a real night.
  EXPECT_DOUBLE_EQ(secondsBetween(dateOf(wakes, 13), dateOf(beds, 13)), 72001.0);

  const auto bedtime = home.pendingWithBody("Sleep time");
  ASSERT_EQ(bedtime.size(), 1u);
  EXPECT_EQ(bedtime[0].fireDate, onMonday(23, 0));
  EXPECT_EQ(bedtime[0].alertAction, "Go To App");
  EXPECT_EQ(bedtime[0].soundName, "");
  EXPECT_EQ(bedtime[0].timeZone, kZone);
  const auto early = home.pendingWithBody("Less than 30 mins until bedtime!");
  // The reminder is due half an hour before the bedtime, at 22:30 for 23:00.
  if (c.early) {
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].fireDate, onMonday(22, 30));
    EXPECT_EQ(early[0].alertAction, "Go To App");
    EXPECT_EQ(early[0].soundName, "");
  } else {
    EXPECT_TRUE(early.empty());
  }
  // No wake time has been confirmed, so the placeholder entry must not schedule an alarm.
  EXPECT_TRUE(home.pendingWithBody("Wake Up Time!").empty());
}

// The 22:00 row is the edge: exactly 3600 s ahead there is no early reminder, even though 22:30 is
// still to come. Two hours ahead there is one.
INSTANTIATE_TEST_SUITE_P(Evenings, ConfirmBedtimeTest,
                         ::testing::Values(BedtimeCase{"at2100", 21, 0, true, 7200},
                                           BedtimeCase{"at2215", 22, 15, false, 2700},
                                           BedtimeCase{"at2200", 22, 0, false, 3600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmWakeTime, CompletesTheNightAndSetsTheAlarmForTheMorning) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmBedtime(23, 0);
  // The second confirmation fills in the night that the bedtime started, putting a real wake time
  // over the placeholder in entry 13 without moving the history on again.
  home.confirmWakeTime(7, 0);

  auto& ui = home.ui();
  EXPECT_EQ(ui.wakeTime->text(), "7:00 AM");
  EXPECT_EQ(ui.timeChooser->timeButton()->text(), "7:00 AM");
  // The sleep amount appears once both times are set; after the bedtime alone it stays hidden.
  EXPECT_FALSE(ui.sleepAmountLabel->isHidden());
  EXPECT_EQ(ui.sleepAmountLabel->text(), "8 hrs and 0 mins");

  auto stored = home.saved();
  EXPECT_EQ(intOf(stored, key::waketimeSet), 1);
  const auto beds = arrayOf(stored, key::bedtimes), wakes = arrayOf(stored, key::waketimes);
  ASSERT_EQ(wakes->size(), 14u);
  EXPECT_EQ(dateOf(beds, 13), onMonday(23, 0));  // the same night, not another one
  EXPECT_EQ(dateOf(wakes, 13), onTuesday(7, 0));

  const auto wake = home.pendingWithBody("Wake Up Time!");
  ASSERT_EQ(wake.size(), 1u);
  // 07:00 has already passed on Monday, so the alarm belongs to Tuesday.
  EXPECT_EQ(wake[0].fireDate, onTuesday(7, 0));
  EXPECT_EQ(wake[0].soundName, "alarm-clock-sound.caf");
  EXPECT_EQ(wake[0].alertAction, "Go To App");

  // Reopened, the screen shows tonight from the history and counts the night in the debt:
  // thirteen 7-hour nights and one of 8 hours against a wanted 8.
  home.reopen();
  EXPECT_EQ(home.ui().sleepTime->text(), "11:00 PM");
  EXPECT_EQ(home.ui().wakeTime->text(), "7:00 AM");
  EXPECT_EQ(home.ui().sleepAmountLabel->text(), "8 hrs and 0 mins");
  EXPECT_FALSE(home.ui().sleepAmountLabel->isHidden());
  // Each of the 13 short nights counts 1 h × 24 / (24 − 8) = 1.5 h, and 13 × 1.5 = 19.5. The
  // 8-hour night adds nothing.
  EXPECT_FLOAT_EQ(home.screen->sleepDebtHours(), -19.5f);
}

TEST(ConfirmWakeTime, FirstStartsTheNightWithABedtimePlaceholder) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmWakeTime(6, 15);
  auto stored = home.saved();
  auto beds = arrayOf(stored, key::bedtimes), wakes = arrayOf(stored, key::waketimes);
  EXPECT_EQ(dateOf(wakes, 13), onTuesday(6, 15));
  // The mirror image of confirming the bedtime first: now the bedtime is the placeholder, 20 hours
  // and one second after the wake time, at 02:15:01 on Wednesday. Either way round, the bedtime
  // comes after its wake time.
  EXPECT_DOUBLE_EQ(secondsBetween(dateOf(wakes, 13), dateOf(beds, 13)), 72001.0);
  // The chooser moves on to whichever time is still missing, here the bedtime.
  EXPECT_EQ(home.ui().timeChooser->timeButton()->text(), "SET BED TIME");
  EXPECT_EQ(home.ui().timeChooser->sleepWakeController()->selectedSegmentIndex(), 0);

  // The real bedtime replaces the placeholder and leaves the wake time alone: 22:45 to 06:15 is 7
  // hours 30 minutes.
  home.confirmBedtime(22, 45);
  EXPECT_EQ(home.ui().sleepAmountLabel->text(), "7 hrs and 30 mins");
  stored = home.saved();
  beds = arrayOf(stored, key::bedtimes);
  wakes = arrayOf(stored, key::waketimes);
  EXPECT_EQ(dateOf(beds, 13), onMonday(22, 45));
  EXPECT_EQ(dateOf(wakes, 13), onTuesday(6, 15));
}

// Moving a time replaces its pending notifications instead of leaving the old ones to ring.
TEST(ConfirmAgain, ReplacesTonightAndItsPendingNotifications) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmBedtime(23, 0);
  home.confirmWakeTime(6, 0);
  // Entry 12 is noted once tonight exists. If confirming again started another night, the history
  // would shift and this entry would change.
  const Date twelfth = dateOf(arrayOf(home.saved(), key::bedtimes), 12);

  home.confirmBedtime(23, 30);
  home.confirmWakeTime(7, 0);

  auto stored = home.saved();
  const auto beds = arrayOf(stored, key::bedtimes), wakes = arrayOf(stored, key::waketimes);
  ASSERT_EQ(beds->size(), 14u);
  EXPECT_EQ(dateOf(beds, 13), onMonday(23, 30));
  EXPECT_EQ(dateOf(beds, 12), twelfth);
  EXPECT_EQ(dateOf(wakes, 13), onTuesday(7, 0));

  const auto bedtime = home.pendingWithBody("Sleep time");
  ASSERT_EQ(bedtime.size(), 1u);
  EXPECT_EQ(bedtime[0].fireDate, onMonday(23, 30));
  const auto early = home.pendingWithBody("Less than 30 mins until bedtime!");
  ASSERT_EQ(early.size(), 1u);
  // The reminder moves along with the bedtime, to half an hour before 23:30. That is the instant
  // of the old bedtime, so the notifications are told apart by their text.
  EXPECT_EQ(early[0].fireDate, onMonday(23, 0));
  const auto wake = home.pendingWithBody("Wake Up Time!");
  ASSERT_EQ(wake.size(), 1u);
  EXPECT_EQ(wake[0].fireDate, onTuesday(7, 0));

  // A relaunched screen finds the alarm scheduled before it and moves it too.
  home.reopen();
  // The reopened screen did not schedule this alarm itself, so it has to find the pending one to
  // replace it; otherwise two would ring, at 06:30 and 07:00.
  home.confirmWakeTime(6, 30);
  const auto moved = home.pendingWithBody("Wake Up Time!");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].fireDate, onTuesday(6, 30));
  // Moving the wake time must leave the bedtime notification in place, neither removed nor
  // doubled.
  EXPECT_EQ(home.pendingWithBody("Sleep time").size(), 1u);
}

// Going to bed a little after the bedtime's time of day: it is tonight's, already passed, and the
// alarm rings the next morning, the very instant the sleep view counts down to.
TEST(LateNight, BedtimeJustPassedStillMeansTonight) {
  // At 23:10 the next 23:00 would be Tuesday's. The screen takes the one ten minutes ago instead,
  // so the countdown stands at zero and no notification is scheduled for a moment already gone.
  HomeHarness home(onMonday(23, 10));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmBedtime(23, 0);
  EXPECT_EQ(home.ui().sleepTime->text(), "11:00 PM");
  EXPECT_EQ(home.ui().countDownLabel->text(), "Bedtime in 0 hrs 0 mins 0 secs");
  EXPECT_FALSE(home.screen->countdownTicking());
  EXPECT_TRUE(home.pendingWithBody("Sleep time").empty());
  EXPECT_TRUE(home.pendingWithBody("Less than 30 mins until bedtime!").empty());

  home.confirmWakeTime(7, 0);
  EXPECT_EQ(home.ui().sleepAmountLabel->text(), "8 hrs and 0 mins");
  const auto wake = home.pendingWithBody("Wake Up Time!");
  ASSERT_EQ(wake.size(), 1u);
  EXPECT_EQ(wake[0].fireDate, onTuesday(7, 0));
  // The date is checked as well as the time, because the label reads 11:00 PM for Monday and
  // Tuesday alike.
  EXPECT_EQ(dateOf(arrayOf(home.saved(), key::bedtimes), 13), onMonday(23, 0));

  home.ui().sleepNowButton->click();
  home.advance(1);
  // From 23:10 to 07:00 is 7 hours 50 minutes, less the one second that has passed.
  EXPECT_EQ(home.ui().countdownToWake->text(), "7 hrs 49 mins 59 secs");
}

// The same late evening with the times confirmed the other way round. The bedtime must still land
// on Monday, or it would fall after Tuesday's 07:00 wake time and the night would not be counted.
TEST(LateNight, WakeTimeFirstThenTheBedtimeCountsTheNightAsSlept) {
  HomeHarness home(onMonday(23, 10));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmWakeTime(7, 0);
  home.confirmBedtime(23, 0);
  auto stored = home.saved();
  EXPECT_EQ(dateOf(arrayOf(stored, key::bedtimes), 13), onMonday(23, 0));
  EXPECT_EQ(dateOf(arrayOf(stored, key::waketimes), 13), onTuesday(7, 0));
  home.ui().sleepNowButton->click();
  // The clock goes to the wake time itself. The night still counts its full 8 hours, from the
  // chosen 23:00 and not from the tap at 23:10.
  home.fixture.clock.set(onTuesday(7, 0));
  home.ui().wakeUpButton->click();
  // Thirteen 7-hour nights and this one of 8 against a wanted 8.
  EXPECT_FLOAT_EQ(home.screen->sleepDebtHours(), -19.5f);
  EXPECT_EQ(home.ui().debtLabel->text(), "Sleep Debt = 19 hrs 30 mins");
}

TEST(LateNight, ABedtimeAfterAnAfternoonWakeTimeMovesTheAlarmToTheNextDay) {
  HomeHarness home(onMonday(15, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  // At 15:00 this still means 16:00 the same day, so an alarm for Monday afternoon is pending
  // before the bedtime is known.
  home.confirmWakeTime(16, 0);
  ASSERT_EQ(home.pendingWithBody("Wake Up Time!").size(), 1u);
  home.confirmBedtime(23, 0);
  EXPECT_EQ(home.ui().sleepAmountLabel->text(), "17 hrs and 0 mins");
  const auto wake = home.pendingWithBody("Wake Up Time!");
  ASSERT_EQ(wake.size(), 1u);
  // A bedtime of 23:00 on Monday can't be followed by a wake time of 16:00 that day, so the wake
  // time moves on to Tuesday, 17 hours after the bedtime. The single pending alarm shows that
  // Monday's was replaced, and the history holds the same instant.
  EXPECT_EQ(wake[0].fireDate, onTuesday(16, 0));
  EXPECT_EQ(dateOf(arrayOf(home.saved(), key::waketimes), 13), onTuesday(16, 0));
}

TEST(Relaunch, WithBothTimesSetTheSegmentAndTheTimeButtonAgree) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  // The wake time is confirmed first, so the bedtime segment was the last one used. The reopened
  // screen must not depend on that: it selects the wake segment and shows the wake time on the
  // button.
  home.confirmWakeTime(7, 0);
  home.confirmBedtime(23, 0);
  home.reopen();
  auto& ui = home.ui();
  EXPECT_EQ(ui.timeChooser->sleepWakeController()->selectedSegmentIndex(), 1);
  EXPECT_EQ(ui.timeChooser->timeButton()->text(), "7:00 AM");
  // The picker that opens has to match the selected segment too, not just the button's text.
  ui.timeChooser->timeButton()->click();
  EXPECT_FALSE(ui.timeChooser->wakeTimePicker()->isHidden());
  EXPECT_TRUE(ui.timeChooser->sleepTimePicker()->isHidden());
}

}  // namespace
}  // namespace bedwise::testing

namespace bedwise::testing {
namespace {

// A laptop that sleeps: the wall clock moves on while timers stand still.
TEST(Resume, CountdownsAutoSleepAndTheNightFollowTheWallClock) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmBedtime(23, 0);
  home.confirmWakeTime(7, 0);
  ASSERT_EQ(home.screen->secondsLeftInCountdown(), 7200);

  // Asleep for an hour: right at once, not an hour behind.
  home.fixture.clock.suspend(platform::Millis{3600 * 1000});
  // Read with no timer tick in between, so the count must already have been corrected on waking
  // from the suspension.
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 3600);
  home.advance(1);
  EXPECT_EQ(home.ui().countDownLabel->text(), "Bedtime in 0 hrs 59 mins 59 secs");

  // Asleep across the bedtime (auto sleep is on), woken at 23:10: sleep mode starts then.
  home.fixture.clock.suspend(platform::Millis{(3600 + 600 - 1) * 1000});
  EXPECT_EQ(home.shownView(), "sleep");
  // The count starts from the actual time, 23:10, and runs for the 7 hours 50 minutes left until
  // 07:00.
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 7 * 3600 + 50 * 60);
}

// Auto sleep must not start sleep mode for a bedtime when that night's wake time has passed as
// well. Twenty-two hours after 21:00 it is 19:00 on Tuesday, beyond both 23:00 and 07:00.
TEST(Resume, ANightWhoseWakeTimePassedWhileAsleepIsClosed) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmBedtime(23, 0);
  home.confirmWakeTime(7, 0);
  // The lid closed at 21:00 and opened the next evening: nothing chosen, no zero countdown.
  home.fixture.clock.suspend(platform::Millis{22LL * 3600 * 1000});
  EXPECT_EQ(home.shownView(), "home");
  // The choice is cleared in the model, in the labels and in the stored flag, so reopening the
  // screen would not bring the finished night back as tonight's.
  EXPECT_FALSE(home.screen->sleepModel().bedtimeSet());
  EXPECT_TRUE(home.ui().countDownLabel->isHidden());
  EXPECT_EQ(home.ui().sleepTime->text(), "Not set yet");
  EXPECT_EQ(record::readInt(home.saved().get(), key::waketimeSet), 0);
  // The night is kept, as the newest entry until the next night starts.
  EXPECT_EQ(record::dateAt(record::readArray(home.saved().get(), key::waketimes), 13), onTuesday(7, 0));
}

}  // namespace
}  // namespace bedwise::testing
