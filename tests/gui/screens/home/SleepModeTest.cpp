// Sleep mode: the refusal without a wake time, going to sleep, the wake countdown, waking up and a
// relaunch while asleep.
#include "HomeHarness.h"

namespace bedwise::testing {
namespace {

namespace key = record::key;
using wire::Value;

// The prompt is bounded from both sides: it still stands after 2999 ms and is gone one millisecond
// later, at exactly three seconds.
TEST(SleepNow, WithoutAWakeTimeAsksForOneForThreeSeconds) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmBedtime(23, 0);  // a bedtime alone is not enough
  auto& button = *home.ui().sleepNowButton;
  button.click();
  EXPECT_EQ(button.text(), "SET WAKE TIME");
  EXPECT_EQ(home.shownView(), "home");
  home.fixture.clock.advance(platform::Millis{2999});
  EXPECT_EQ(button.text(), "SET WAKE TIME");
  home.fixture.clock.advance(platform::Millis{1});
  EXPECT_EQ(button.text(), "SLEEP NOW");
  // The refused tap must not leave the record marked as asleep, or the next launch would open the
  // sleep view.
  EXPECT_EQ(intOf(home.saved(), key::isSleeping), 0);
}

TEST(SleepNow, GoesToSleepCountsToTheAlarmAndWakesUp) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmWakeTime(7, 0);  // no bedtime needed
  // The odd 20 seconds show below that the countdown is reckoned from the whole minute.
  home.fixture.clock.set(onMonday(23, 30, 20));

  home.ui().sleepNowButton->click();

  EXPECT_EQ(home.shownView(), "sleep");
  // From 23:30:00 to 07:00 is 7.5 h = 27000 s; the 20 seconds already gone in the minute are left
  // out.
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 27000);
  auto* logo = home.ui().sleepBedImageView;
  EXPECT_TRUE(logo->isAnimating());
  EXPECT_EQ(logo->animationImageNames(),
            (QStringList{"Logo-white-0Z.png", "Logo-white-1Z.png", "Logo-white-2Z.png", "Logo-white-3Z.png"}));
  EXPECT_DOUBLE_EQ(logo->animationDuration(), 3.0);
  EXPECT_EQ(logo->animationRepeatCount(), 0);
  home.advance(1);
  EXPECT_EQ(home.ui().countdownToWake->text(), "7 hrs 29 mins 59 secs");
  EXPECT_EQ(home.ui().sleepTimeDisplay->text(), "11:30 PM");
  // The clock goes from 23:30:21 to 23:31:01, so the displayed time must have moved on with the
  // minute.
  home.advance(40);
  EXPECT_EQ(home.ui().sleepTimeDisplay->text(), "11:31 PM");

  auto stored = home.saved();
  EXPECT_EQ(intOf(stored, key::isSleeping), 1);
  // Going to sleep clears both "set" flags, although the countdown and the alarm for this night
  // carry on. Code that runs in sleep mode can't use these flags to tell whether a wake time
  // exists.
  EXPECT_EQ(intOf(stored, key::bedtimeSet), 0);
  EXPECT_EQ(intOf(stored, key::waketimeSet), 0);
  // The alarm stays scheduled for the morning.
  ASSERT_EQ(home.pendingWithBody("Wake Up Time!").size(), 1u);

  // Waking takes the home view back to its state with nothing chosen: both times unset, the prompt
  // on the wake time, and the countdown and sleep amount hidden.
  home.ui().wakeUpButton->click();

  EXPECT_EQ(home.shownView(), "home");
  EXPECT_FALSE(home.screen->countdownTicking());
  EXPECT_EQ(home.ui().sleepTime->text(), "Not set yet");
  EXPECT_EQ(home.ui().wakeTime->text(), "Not set yet");
  EXPECT_EQ(home.ui().timeChooser->timeButton()->text(), "SET WAKE TIME");
  EXPECT_TRUE(home.ui().countDownLabel->isHidden());
  EXPECT_TRUE(home.ui().sleepAmountLabel->isHidden());
  EXPECT_EQ(intOf(home.saved(), key::isSleeping), 0);
}

// The wake time is two minutes off and the clock runs 80 seconds past it. The count must stop at
// zero without going negative, and the sleep view stays until the wake button is pressed.
TEST(SleepNow, WakeCountdownStopsAtZeroButSleepModeGoesOn) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmWakeTime(21, 2);
  home.ui().sleepNowButton->click();
  ASSERT_EQ(home.screen->secondsLeftInCountdown(), 120);
  home.advance(200);
  EXPECT_EQ(home.ui().countdownToWake->text(), "0 hrs 0 mins 0 secs");
  EXPECT_EQ(home.shownView(), "sleep");
  EXPECT_FALSE(home.screen->countdownTicking());
}

TEST(Relaunch, WhileAsleepOpensTheSleepViewCountingToTheStoredWakeTime) {
  HomeHarness home(onMonday(23, 30, 20));
  // Entry 13 is tonight, and both its times are replaced before the record is stored. The
  // bedtimeSet and waketimeSet flags are not raised here, just as going to sleep leaves them, so
  // the countdown has to come from the history.
  Histories h = nightsOf(onMonday(21, 0), 7.0);
  (*h.bedtimes.asArray())[13] = Value(onMonday(23, 0));
  (*h.waketimes.asArray())[13] = Value(onTuesday(7, 0));
  home.storeRecord({{key::isSetUp, Value(1)},
                    {key::isSleeping, Value(1)},
                    {key::bedtimes, h.bedtimes},
                    {key::waketimes, h.waketimes}});
  home.open();
  EXPECT_EQ(home.shownView(), "sleep");
  // The same 27000 s as when sleep mode is started by the button at this time, so a relaunch
  // neither restarts nor shifts the count.
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 27000);
  home.advance(1);
  EXPECT_EQ(home.ui().countdownToWake->text(), "7 hrs 29 mins 59 secs");
  EXPECT_EQ(home.ui().sleepTimeDisplay->text(), "11:30 PM");

  home.ui().wakeUpButton->click();
  EXPECT_EQ(home.shownView(), "home");
  EXPECT_EQ(intOf(home.saved(), key::isSleeping), 0);
}

}  // namespace
}  // namespace bedwise::testing

#include "record/SleepLog.h"

namespace bedwise::testing {
namespace {

// Each night goes into the sleep log as it closes: what was planned and what happened.
TEST(SleepLog, NightsAreLoggedAsTheyCloseWithWhatHappened) {
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0);
  home.open();
  home.confirmBedtime(23, 0);
  home.confirmWakeTime(7, 0);
  // Setting the clock from 21:00 to 23:10 passes the bedtime on the way, and no button is pressed.
  home.fixture.clock.set(onMonday(23, 10));  // auto sleep started sleep mode at 23:00
  ASSERT_EQ(home.shownView(), "sleep");
  // Ten minutes before the planned 07:00, so that the planned and the actual wake time can be told
  // apart below.
  home.fixture.clock.set(onTuesday(6, 50));
  home.ui().wakeUpButton->click();

  // The next night is planned and never slept in sleep mode (auto sleep off): it closes when its
  // wake time passes.
  home.fixture.context.alarmSettings.autoSleep = false;
  // It is now Tuesday 06:50, so 22:30 means Tuesday evening and 06:30 means Wednesday morning.
  home.confirmBedtime(22, 30);
  home.confirmWakeTime(6, 30);
  // This moves past Wednesday's wake time with no further tap, which is what closes the second
  // night.
  home.fixture.clock.set(onWednesday(21, 0));

  const auto log = record::readLog(home.saved().get());
  // size() is unsigned, so with fewer than two nights the index size() − 2 would wrap round; the
  // assertion stops the test first.
  ASSERT_GE(log.size(), 2u);
  const record::LoggedNight& slept = log[log.size() - 2];
  EXPECT_EQ(slept.plannedBedtime, onMonday(23, 0));
  EXPECT_EQ(slept.plannedWakeTime, onTuesday(7, 0));
  // The actual bedtime is 23:00, when sleep mode began, not 23:10, where the clock was set to.
  EXPECT_EQ(slept.actualBedtime, onMonday(23, 0));
  EXPECT_EQ(slept.actualWakeTime, onTuesday(6, 50));
  EXPECT_EQ(slept.end, record::NightEnd::Awake);
  const record::LoggedNight& planned = log.back();
  EXPECT_EQ(planned.plannedBedtime, onTuesday(22, 30));
  EXPECT_EQ(planned.plannedWakeTime, onWednesday(6, 30));
  // A night that never entered sleep mode has no actual bedtime at all, rather than a copy of the
  // planned one.
  EXPECT_FALSE(planned.actualBedtime);
  EXPECT_EQ(planned.end, record::NightEnd::WakeTimePassed);
  // Both are kept in the fourteen as well, each once.
  EXPECT_EQ(record::dateAt(record::readArray(home.saved().get(), key::bedtimes), 12), onMonday(23, 0));
  EXPECT_EQ(record::dateAt(record::readArray(home.saved().get(), key::bedtimes), 13), onTuesday(22, 30));
}

}  // namespace
}  // namespace bedwise::testing
