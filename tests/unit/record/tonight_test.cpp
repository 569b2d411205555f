// The day of tonight's times, what confirming them does to the histories and the notifications,
// and the countdowns that follow.
#include <gtest/gtest.h>

#include <algorithm>

#include "LocalTime.h"
#include "SleepNights.h"
#include "record/SleepModel.h"
#include "record/TonightTimes.h"
#include "time/TimeOfDay.h"

namespace bedwise::testing {
namespace {

using namespace bedwise::record;

// Checks how a picked hour and minute become an instant, and how confirming a bedtime and a wake
// time changes the histories, the amount of sleep, the notifications and the countdowns. The date
// functions are tested on their own first; the later tests make confirmations in sequence on one
// model, so a call starts from the state the one before left. The first confirmation of a night
// moves the histories on, later ones rewrite that night, and going to sleep closes it. The present
// moment is passed in as an argument, which keeps the expected instants fixed.
struct DayCase {
  const char* name;
  Date now;
  int hour, minute;
  Date expected;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of its raw bytes when a test fails.
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

class BedtimeDayTest : public ::testing::TestWithParam<DayCase> {};

// The window is open at its early end and closed at its late end. At 23:00 a bedtime of 17:00 lies
// both exactly six hours back and exactly eighteen ahead, and the later one, on Tuesday, must win;
// otherwise two days would fit.
TEST_P(BedtimeDayTest, IsTheOccurrenceFromSixHoursAgoToEighteenHoursAhead) {
  const DayCase& c = GetParam();
  EXPECT_EQ(bedtimeOccurrence(c.now, c.hour, c.minute), c.expected);
}

// The cases sit on both sides of the window's edges. At 00:30 on Tuesday, 23:30 is one hour back
// and so still Monday's; at 10:00 on Monday, 01:00 is nine hours back, too far, and so becomes
// Tuesday's.
INSTANTIATE_TEST_SUITE_P(
    Picks, BedtimeDayTest,
    ::testing::Values(DayCase{"laterTonight", onMonday(21, 0), 23, 0, onMonday(23, 0)},
                      DayCase{"justPassed", onMonday(23, 10), 23, 0, onMonday(23, 0)},
                      DayCase{"afterMidnightForLastEvening", onTuesday(0, 30), 23, 30, onMonday(23, 30)},
                      DayCase{"earlyMorningForTonight", onMonday(5, 0), 23, 0, onMonday(23, 0)},
                      DayCase{"morningForAfterMidnight", onMonday(10, 0), 1, 0, onTuesday(1, 0)},
                      DayCase{"exactlySixHoursAgoIsTomorrow", onMonday(23, 0), 17, 0, onTuesday(17, 0)},
                      DayCase{"exactlyEighteenHoursAhead", onMonday(5, 0), 23, 0, onMonday(23, 0)},
                      DayCase{"nowItself", onMonday(22, 0), 22, 0, onMonday(22, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickedTime, NextOccurrenceCrossesMonthEndsLeapDaysAndClockChanges) {
  // The zone has to be set before the table below is built, because localDate turns its figures
  // into instants by the zone in force.
  pinTimeZone(kZone);
  struct Case {
    Date after;
    int hour, minute;
    Date expected;
  };
  // The result lies strictly after the given moment: 21:00 picked at 21:00 is tomorrow, while at
  // 20:59:59 it is one second away. Over the spring change 23:00 to 07:00 lasts seven real hours,
  // over the autumn one nine, so the wall clock decides and not a fixed number of seconds.
  for (const Case& c : {
           Case{localDate(2024, 1, 15, 21, 0), 21, 0, localDate(2024, 1, 16, 21, 0)},  // this very minute: tomorrow
           Case{localDate(2024, 1, 15, 20, 59, 59), 21, 0, localDate(2024, 1, 15, 21, 0)},
           Case{localDate(2024, 1, 31, 23, 30), 0, 15, localDate(2024, 2, 1, 0, 15)},
           Case{localDate(2024, 2, 28, 22, 0), 6, 30, localDate(2024, 2, 29, 6, 30)},
           Case{localDate(2024, 3, 9, 23, 0), 7, 0, localDate(2024, 3, 10, 7, 0)},   // clocks go forward at 02:00
           Case{localDate(2024, 11, 2, 23, 0), 7, 0, localDate(2024, 11, 3, 7, 0)},  // and back
       })
    EXPECT_EQ(nextOccurrenceAfter(c.after, c.hour, c.minute), c.expected);
}

// A night of confirmations from a set-up history, as the person makes them.
using Night = Person;

// Returns a copy of the first match, or nothing if the confirmation schedules no notification of
// that kind. It would not reveal a second one of the same kind; tests that care about the number
// check the size of the list.
std::optional<PlannedNotification> plannedOf(const Confirmation& c, NotificationKind kind) {
  for (const auto& n : c.scheduled)
    if (n.kind == kind) return n;
  return std::nullopt;
}
// Looks at the kinds a confirmation replaces, which is a separate list from what it schedules: a
// kind can be replaced with nothing new put in its place.
bool replaces(const Confirmation& c, NotificationKind kind) {
  return std::find(c.replaced.begin(), c.replaced.end(), kind) != c.replaced.end();
}

// The order of confirming and the moment it happens decide the days; the cases people live in.
struct NightCase {
  const char* name;
  Date now;
  // Decides which of the two confirmations is made first; both are made at the same moment.
  bool wakeFirst;
  int bedHour, bedMinute, wakeHour, wakeMinute;
  Date bedtime, wakeTime;  // tonight's, after both confirmations
  const char* amount;
};
void PrintTo(const NightCase& c, std::ostream* os) { *os << c.name; }

class TonightTest : public ::testing::TestWithParam<NightCase> {};

TEST_P(TonightTest, BothOrdersGiveTheSameNightAndTheAlarmRingsAtItsWakeTime) {
  const NightCase& c = GetParam();
  // The history is set up an hour before the confirmations, so that setting up and confirming do
  // not share one instant.
  Night night(addSeconds(c.now, -3600.0));
  Confirmation last;
  if (c.wakeFirst) {
    night.wake(c.now, c.wakeHour, c.wakeMinute);
    last = night.bed(c.now, c.bedHour, c.bedMinute);
  } else {
    night.bed(c.now, c.bedHour, c.bedMinute);
    last = night.wake(c.now, c.wakeHour, c.wakeMinute);
  }
  EXPECT_EQ(night.model.bedtime(), c.bedtime);
  EXPECT_EQ(night.model.wakeTime(), c.wakeTime);
  // The model's own times and tonight's entry in the histories must agree, whichever confirmation
  // came last and even if it moved the other time.
  EXPECT_EQ(night.model.histories().bedtimes[kTonight], c.bedtime);
  EXPECT_EQ(night.model.histories().waketimes[kTonight], c.wakeTime);
  EXPECT_EQ(night.model.sleepAmount(), c.amount);
  // The night counts as slept, at its length.
  EXPECT_DOUBLE_EQ(*countedNightHours(c.bedtime, c.wakeTime), secondsBetween(c.bedtime, c.wakeTime) / 3600.0);
  // Going to sleep now counts down to the instant the alarm rings.
  ASSERT_TRUE(night.model.goToSleep(c.now).started);
  // Measured from now and not from the bedtime. At 23:10 with a wake time of 07:00 that is 28200
  // seconds, although the night itself counts as eight hours.
  EXPECT_EQ(night.model.secondsToWakeUp(c.now), static_cast<std::int32_t>(secondsBetween(c.now, c.wakeTime)));
}

// The first two cases differ in nothing but the order of confirming and must end alike. In the
// case after midnight the bedtime of 23:30 is Monday's, an hour ago, and the wake time of 07:00 on
// Tuesday gives seven and a half hours.
INSTANTIATE_TEST_SUITE_P(
    Nights, TonightTest,
    ::testing::Values(NightCase{"lateBedtimeThenWake", onMonday(23, 10), false, 23, 0, 7, 0, onMonday(23, 0),
                                onTuesday(7, 0), "8 hrs and 0 mins"},
                      NightCase{"wakeThenLateBedtime", onMonday(23, 10), true, 23, 0, 7, 0, onMonday(23, 0),
                                onTuesday(7, 0), "8 hrs and 0 mins"},
                      NightCase{"afterMidnight", onTuesday(0, 30), false, 23, 30, 7, 0, onMonday(23, 30),
                                onTuesday(7, 0), "7 hrs and 30 mins"},
                      NightCase{"evening", onMonday(21, 0), false, 23, 0, 7, 0, onMonday(23, 0), onTuesday(7, 0),
                                "8 hrs and 0 mins"},
                      NightCase{"eveningWakeFirst", onMonday(21, 0), true, 22, 45, 6, 15, onMonday(22, 45),
                                onTuesday(6, 15), "7 hrs and 30 mins"},
                      // An afternoon wake time chosen first is today's; the bedtime moves it to tomorrow afternoon.
                      NightCase{"afternoonWakeMovedByTheBedtime", onMonday(15, 0), true, 23, 0, 16, 0, onMonday(23, 0),
                                onTuesday(16, 0), "17 hrs and 0 mins"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tonight, LateBedtimeIsPassedAlreadyAndSchedulesOnlyTheAlarm) {
  Night night(onMonday(21, 0));
  const Confirmation bed = night.bed(onMonday(23, 10), 23, 0);
  EXPECT_EQ(bed.confirmed, onMonday(23, 0));
  // The bedtime is ten minutes past, so no reminder is scheduled, yet both kinds are still
  // replaced; without that, reminders from an earlier choice could ring for a time that no longer
  // holds.
  EXPECT_TRUE(bed.scheduled.empty());
  EXPECT_TRUE(replaces(bed, NotificationKind::Bedtime));
  EXPECT_TRUE(replaces(bed, NotificationKind::EarlyBedtime));
  // The plain difference would be minus 600 seconds; the countdown stops at zero.
  EXPECT_EQ(night.model.secondsToBedtime(onMonday(23, 10)), 0);

  const Confirmation wake = night.wake(onMonday(23, 10), 7, 0);
  ASSERT_EQ(wake.scheduled.size(), 1u);
  EXPECT_EQ(wake.scheduled[0].kind, NotificationKind::Wake);
  EXPECT_EQ(wake.scheduled[0].fireDate, onTuesday(7, 0));
  EXPECT_EQ(wake.scheduled[0].alertBody, "Wake Up Time!");
  EXPECT_EQ(wake.scheduled[0].soundName, "alarm-clock-sound.caf");
  // The whole list is compared, so that a wake confirmation is shown to leave the bedtime
  // reminders alone.
  EXPECT_EQ(wake.replaced, std::vector<NotificationKind>{NotificationKind::Wake});

  // SLEEP NOW at 23:10; one second later the sleep view shows 7 h 49 min 59 s.
  ASSERT_TRUE(night.model.goToSleep(onMonday(23, 10)).started);
  const auto left = night.model.secondsToWakeUp(onMonday(23, 10));
  ASSERT_TRUE(left);
  // 23:10 to 07:00 is 28200 seconds; one second later 28199 are left, which is the sum on the
  // right.
  EXPECT_EQ(*left - 1, 7 * 3600 + 49 * 60 + 59);
}

struct ReminderCase {
  const char* name;
  Date now;
  // Whether the reminder at bedtime and the one half an hour before it are expected.
  bool bedtime, early;
  std::int32_t countdown;
};
void PrintTo(const ReminderCase& c, std::ostream* os) { *os << c.name; }

class BedtimeReminderTest : public ::testing::TestWithParam<ReminderCase> {};

// The early reminder is due at 22:30 for a bedtime of 23:00. At 22:00 the bedtime is exactly an
// hour ahead and the early one is already left out; at 22:15 it is left out too, although 22:30 is
// still to come.
TEST_P(BedtimeReminderTest, EarlyReminderOnlyMoreThanAnHourAhead) {
  const ReminderCase& c = GetParam();
  Night night(addSeconds(c.now, -60.0));
  const Confirmation conf = night.bed(c.now, 23, 0);
  const auto bed = plannedOf(conf, NotificationKind::Bedtime);
  const auto early = plannedOf(conf, NotificationKind::EarlyBedtime);
  ASSERT_EQ(bed.has_value(), c.bedtime);
  if (bed) {
    EXPECT_EQ(bed->fireDate, onMonday(23, 0));
    EXPECT_EQ(bed->alertBody, "Sleep time");
    EXPECT_EQ(bed->soundName, "");
  }
  ASSERT_EQ(early.has_value(), c.early);
  if (early) {
    EXPECT_EQ(early->fireDate, onMonday(22, 30));
    EXPECT_EQ(early->alertBody, "Less than 30 mins until bedtime!");
  }
  // No wake time has been confirmed, so a bedtime alone must not bring an alarm with it.
  EXPECT_FALSE(plannedOf(conf, NotificationKind::Wake));
  EXPECT_EQ(night.model.secondsToBedtime(c.now), c.countdown);
}

// At 21:15:40 the countdown runs from 21:15:00, giving 6300 seconds and not 6260. At 23:00 itself
// the bedtime counts as reached: no reminder, and a countdown of zero.
INSTANTIATE_TEST_SUITE_P(Evenings, BedtimeReminderTest,
                         ::testing::Values(ReminderCase{"at2100", onMonday(21, 0), true, true, 7200},
                                           ReminderCase{"at2215", onMonday(22, 15), true, false, 2700},
                                           ReminderCase{"at2200", onMonday(22, 0), true, false, 3600},
                                           ReminderCase{"secondsOfNowPlayNoPart", onMonday(21, 15, 40), true, true,
                                                        6300},
                                           ReminderCase{"at2300", onMonday(23, 0), false, false, 0},
                                           ReminderCase{"at2330", onMonday(23, 30), false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tonight, ANewNightMovesTheHistoriesOnAndLaterChangesReplaceTonight) {
  Night night(onMonday(20, 0));
  // A copy, because the confirmation below changes the model's histories and the old entries are
  // needed for comparison.
  const Histories before = night.model.histories();
  const Confirmation first = night.bed(onMonday(21, 0), 23, 0);
  EXPECT_TRUE(first.bedtimesChanged);
  // The wake times change although just a bedtime was confirmed: both arrays move together, so
  // that one index stays one night.
  EXPECT_TRUE(first.waketimesChanged);
  const Histories& h = night.model.histories();
  ASSERT_EQ(h.bedtimes.size(), kNights);
  ASSERT_EQ(h.waketimes.size(), kNights);
  // What was at index 13 is now at 12, and the size is still kNights, so the oldest night has
  // dropped out to make room for tonight.
  EXPECT_EQ(h.bedtimes[12], before.bedtimes[13]);
  EXPECT_EQ(h.waketimes[12], before.waketimes[13]);
  // Tonight's wake time is a placeholder the debt leaves out until it is chosen.
  EXPECT_FALSE(countedNightHours(h.bedtimes[13], h.waketimes[13]));
  EXPECT_FALSE(night.model.wakeTime());

  night.wake(onMonday(21, 0), 6, 0);
  night.bed(onMonday(21, 5), 23, 30);
  const Confirmation again = night.wake(onMonday(21, 6), 7, 0);
  // Tonight has already begun in the histories, so a new wake time leaves the bedtimes as they are
  // and they need not be written again.
  EXPECT_FALSE(again.bedtimesChanged);
  // After four confirmations the previous night is still at index 12; a second move would have
  // pushed it to 11.
  EXPECT_EQ(night.model.histories().bedtimes[12], before.bedtimes[13]);
  EXPECT_EQ(night.model.histories().bedtimes[13], onMonday(23, 30));
  EXPECT_EQ(night.model.histories().waketimes[13], onTuesday(7, 0));

  // Asleep and awake again: the next confirmation starts another night.
  ASSERT_TRUE(night.model.goToSleep(onMonday(23, 30)).started);
  // Going to sleep clears the flag that marks tonight as begun, and that is why the next bedtime
  // moves the histories again instead of overwriting this night.
  EXPECT_FALSE(night.model.bedtimeSet());
  night.bed(onTuesday(21, 0), 22, 30);
  EXPECT_EQ(night.model.histories().bedtimes[12], onMonday(23, 30));
  EXPECT_EQ(night.model.histories().waketimes[12], onTuesday(7, 0));
}

TEST(Tonight, AMovedWakeTimeTakesItsAlarmAlong) {
  Night night(onMonday(14, 0));
  const Confirmation wake = night.wake(onMonday(15, 0), 16, 0);
  EXPECT_EQ(wake.confirmed, onMonday(16, 0));
  const Confirmation bed = night.bed(onMonday(15, 0), 23, 0);
  // A wake time at 16:00 on Monday would come before the bedtime at 23:00, so it moves to 16:00 on
  // Tuesday. Its alarm has to be replaced in the same confirmation, or it would ring that Monday
  // afternoon.
  EXPECT_TRUE(bed.wakeTimeMoved);
  EXPECT_TRUE(bed.waketimesChanged);
  EXPECT_TRUE(replaces(bed, NotificationKind::Wake));
  const auto alarm = plannedOf(bed, NotificationKind::Wake);
  ASSERT_TRUE(alarm);
  EXPECT_EQ(alarm->fireDate, onTuesday(16, 0));
  EXPECT_EQ(alarm->soundName, "alarm-clock-sound.caf");

  // A bedtime that keeps the wake time within the day leaves it and its alarm alone.
  const Confirmation earlier = night.bed(onMonday(15, 0), 22, 0);
  EXPECT_FALSE(earlier.wakeTimeMoved);
  EXPECT_FALSE(replaces(earlier, NotificationKind::Wake));
  EXPECT_EQ(night.model.wakeTime(), onTuesday(16, 0));
}

TEST(Tonight, ABedtimeLeftFromANightNotSleptIsNoAnchorForTheMorning) {
  Night night(onMonday(20, 0));
  night.bed(onMonday(21, 0), 23, 0);
  // A day later the flag is still set; the wake time goes to the coming morning, not a past one.
  const Confirmation wake = night.wake(onTuesday(21, 0), 7, 0);
  // Counted from Monday's bedtime, 07:00 would be Tuesday's, fourteen hours before now. The next
  // 07:00 after now is Wednesday's.
  EXPECT_EQ(wake.confirmed, onWednesday(7, 0));
  ASSERT_EQ(wake.scheduled.size(), 1u);
}

// Across the night the clocks go forward (2024-03-10 02:00 in New York): the alarm rings at 07:00
// local time, the night is an hour shorter, and the sleep view counts to that same instant.
TEST(Tonight, AcrossAClockChangeTheNightAndTheCountdownFollowTheInstants) {
  pinTimeZone(kZone);
  const Date now = localDate(2024, 3, 9, 22, 0);
  Night night(addSeconds(now, -3600.0));
  night.bed(now, 23, 0);
  const Confirmation wake = night.wake(now, 7, 0);
  EXPECT_EQ(wake.confirmed, localDate(2024, 3, 10, 7, 0));
  // By the clock 23:00 to 07:00 looks like eight hours, but the hour from 02:00 to 03:00 does not
  // exist that night.
  EXPECT_EQ(night.model.sleepAmount(), "7 hrs and 0 mins");
  EXPECT_EQ(night.model.secondsToBedtime(now), 3600);
  ASSERT_TRUE(night.model.goToSleep(now).started);
  EXPECT_EQ(night.model.secondsToWakeUp(now), 8 * 3600);  // 22:00 EST to 07:00 EDT

  // Confirmed wake first on the other side of the change, then a bedtime: the same instants.
  Night other(addSeconds(now, -3600.0));
  other.wake(now, 7, 0);
  const Confirmation bed = other.bed(now, 23, 0);
  // The bedtime at 23:00 precedes the wake time already chosen, so the shorter night gives no
  // cause to move it.
  EXPECT_FALSE(bed.wakeTimeMoved);
  EXPECT_EQ(other.model.wakeTime(), localDate(2024, 3, 10, 7, 0));
}

TEST(Countdown, NeverGoesBelowZeroAndIgnoresTheSecondsOfNow) {
  // The seconds of now are cut off: 23:30:20 counts as 23:30:00, and from there to 07:00 is seven
  // and a half hours, or 27000 seconds.
  EXPECT_EQ(secondsUntil(onMonday(23, 30, 20), onTuesday(7, 0)), 27000);
  EXPECT_EQ(secondsUntil(onMonday(21, 15, 40), onMonday(23, 0)), 6300);
  EXPECT_EQ(secondsUntil(onMonday(23, 0, 30), onMonday(23, 0)), 0);
  EXPECT_EQ(secondsUntil(onTuesday(9, 0), onTuesday(7, 0)), 0);
}

TEST(Load, FlagsWithoutTheirDatesCountAsUnset) {
  SleepModel model;
  const auto h = nightsOf(onMonday(21, 0), 7.0);
  // Both flags are passed as set, but the list of bedtimes is empty. The bedtime flag must then
  // read as unset, while the wake time keeps its own and is enough to start going to sleep.
  model.load({}, h.waketimes, true, true, Kept{false, true}, onMonday(21, 0));
  EXPECT_FALSE(model.bedtimeSet());
  EXPECT_TRUE(model.waketimeSet());
  EXPECT_TRUE(model.goToSleep(onMonday(21, 0)).started);
}

TEST(SetUp, AHistoryTheRecordCannotKeepStaysPlaceholders) {
  SleepModel model;
  model.load({}, {}, false, false, Kept{false, true}, onMonday(21, 0));
  model.setWantedHours(8.0f);
  model.seed(7.0f, onMonday(21, 0));
  // Fourteen nights of seven hours were seeded against eight wanted, yet the debt stays at zero
  // because the nights remain placeholders.
  EXPECT_FLOAT_EQ(model.calculateSleepDebt(), 0.0f);
  // Tonight's confirmations still count on screen.
  model.confirmBedtime(onMonday(21, 0), 23, 0);
  model.confirmWakeTime(onMonday(21, 0), 7, 0);
  EXPECT_EQ(model.sleepAmount(), "8 hrs and 0 mins");
  SleepModel kept;
  kept.setWantedHours(8.0f);
  kept.seed(7.0f, onMonday(21, 0));
  // The same seeding without the restricted load shows the difference: fourteen nights, each an
  // hour short and weighted by 24/16, make 14 * 1.5 = 21 hours, negative for sleep owed.
  EXPECT_FLOAT_EQ(kept.calculateSleepDebt(), -21.0f);
}

}  // namespace
}  // namespace bedwise::testing
