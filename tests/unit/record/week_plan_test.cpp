// The week plan: what the record holds for the seven nights, their switches, the skip and the
// pause; the hours of sleep of a night; and the next wake time of the plan in local time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "LocalTime.h"
#include "record/SleepRecord.h"
#include "record/WeekPlan.h"
#include "tests/unit/record/FakeRecord.h"

using namespace bedwise;
using namespace bedwise::record;
using bedwise::testing::FakeRecord;
using bedwise::testing::localDate;
using bedwise::testing::pinTimeZone;
using wire::Value;

namespace {

// Checks the week plan from the stored record to the next alarm. Raw values go into a fake record
// and are read back as seven nights with switches, a skip and a pause; the writers are then tested
// on the same keys. The later tests build plans directly and ask for hours of sleep, the next wake
// time and the end of a pause. Those that turn on local time run in a fixture that pins the zone,
// and most expected wake times there are given in UTC.
Value arrayOf(std::initializer_list<Value> items) { return Value::array(items); }

TEST(WeekPlan, ReadsEachNightItsSwitchAndTheSkipAndPause) {
  FakeRecord r;
  // An entry holds the bedtime's four digits, one character between, the wake time's four digits
  // and a last character. The character between may be a space or a 0, so "1130007300" reads as
  // 1130 and 0730. The other entries are too short, not text, or have a minute out of range, and
  // the seventh night has none.
  r.writeKey(key::alarms, arrayOf({"1130007300", "1045 0615 0", "113", Value(1130), "1260007300", "0000 1200 0"}));
  // Whole numbers other than zero count as on, so 2 and 1.0 do; 0.5, text and a missing entry
  // count as off.
  r.writeKey(key::alarmsOn, arrayOf({1, 0, 2, Value("on"), Value(1.0), Value(0.5)}));
  r.writeKey(key::alarmSkip, Value(dateFromMillis(1000)));
  r.writeKey(key::alarmPause, Value(Date{}));
  const WeekPlan plan = readWeekPlan(&r);

  const bool on[] = {true, false, true, false, true, false, false};
  for (int i = 0; i < kWeekNights; ++i) EXPECT_EQ(plan.nights[i].on, on[i]) << i;
  ASSERT_TRUE(plan.nights[0].times);
  EXPECT_EQ(plan.nights[0].times->bedHour, 11);
  EXPECT_EQ(plan.nights[1].times->wakeMinute, 15);
  EXPECT_FALSE(plan.nights[2].times) << "too short";
  // Here the alarm itself is absent, since the entry is no text; an entry that is text but cannot
  // be read lacks its times instead.
  EXPECT_FALSE(plan.nights[3].alarm) << "not text";
  EXPECT_FALSE(plan.nights[4].times) << "minute 60";
  ASSERT_TRUE(plan.nights[5].times);
  EXPECT_EQ(plan.nights[5].times->bedHour, 12) << "a stored 00 reads as 12";
  EXPECT_FALSE(plan.nights[6].alarm) << "beyond the array";
  EXPECT_EQ(plan.skip, dateFromMillis(1000));
  EXPECT_FALSE(plan.pause) << "the distant past is none";

  FakeRecord bare;
  const WeekPlan none = readWeekPlan(&bare);
  for (const PlanNight& n : none.nights) EXPECT_FALSE(n.on) << "a record without switches rings nothing";
  // A null record is accepted and reads as a plan without alarms.
  EXPECT_FALSE(readWeekPlan(nullptr).nights[0].alarm);
}

TEST(WeekPlan, WritersChangeOnlyWhatTheyNameAndLeaveKeysOfAnotherType) {
  FakeRecord r;
  r.writeKey(key::alarms, arrayOf({"1130007300", "0900 0600 0"}));
  // The array has two entries and the fourth is written, so the gap and the rest are filled up to
  // seven with "1130007300", while the first two stay as they were.
  EXPECT_TRUE(writeNightAlarm(r, 3, "1045 0615 0"));
  EXPECT_TRUE(writeNightOn(r, 5, true));
  EXPECT_TRUE(writeNightOn(r, 2, true));
  EXPECT_TRUE(writeNightOn(r, 2, false));
  EXPECT_TRUE(writeEditedNight(r, 4));
  EXPECT_EQ(r.values[key::alarms], arrayOf({"1130007300", "0900 0600 0", "1130007300", "1045 0615 0", "1130007300",
                                            "1130007300", "1130007300"}));
  // No switches were stored before, so the first write creates all seven as off. Night 2 was
  // turned on and off again and ends at 0.
  EXPECT_EQ(r.values[key::alarmsOn], arrayOf({0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(r.values[key::alarmNo], Value(4));
  // The nights run from 0 to 6; an index outside is refused with false.
  EXPECT_FALSE(writeNightOn(r, 7, true));
  EXPECT_FALSE(writeNightAlarm(r, -1, "x"));

  const Date d = dateFromMillis(1'700'000'000'000);
  EXPECT_TRUE(writeSkip(r, d));
  EXPECT_TRUE(writePause(r, d));
  EXPECT_EQ(readWeekPlan(&r).skip, d);
  EXPECT_EQ(readWeekPlan(&r).pause, d);
  // Writing no date clears the value, and reading it back gives none.
  EXPECT_TRUE(writeSkip(r, std::nullopt));
  EXPECT_TRUE(writePause(r, std::nullopt));
  EXPECT_FALSE(readWeekPlan(&r).skip);
  EXPECT_FALSE(readWeekPlan(&r).pause);

  FakeRecord odd;
  odd.writeKey(key::alarms, Value("1130007300"));
  odd.writeKey(key::alarmsOn, Value(1));
  odd.writeKey(key::alarmSkip, Value("tomorrow"));
  odd.writeKey(key::alarmPause, Value(3));
  odd.writeKey(key::alarmNo, Value("Sunday"));
  // A full copy of the values, so that the comparison at the end also catches a key changed by a
  // writer that reported failure.
  const auto before = odd.values;
  EXPECT_FALSE(writeNightAlarm(odd, 0, "1045 0615 0"));
  EXPECT_FALSE(writeNightOn(odd, 0, true));
  EXPECT_FALSE(writeSkip(odd, d));
  EXPECT_FALSE(writePause(odd, d));
  EXPECT_FALSE(writeEditedNight(odd, 1));
  EXPECT_EQ(odd.values, before);
}

struct HoursCase {
  const char* alarm;
  int hours;
};

// The figures carry no am or pm. Bedtimes of 6 to 11 are taken as evening, 12 and 1 as after
// midnight, and the wake time as morning unless the night would grow too long: 17 hours becomes 5,
// while 12 hours stay. Minutes left over are dropped.
TEST(WeekPlan, HoursOfSleepReadTheNightAsARealNight) {
  const HoursCase cases[] = {
      {"1130007300", 8},   // 11:30pm to 07:30am
      {"1045 0615 0", 7},  // 10:45pm to 06:15am: 7 h 30, truncated
      {"1200 0730 0", 7},  // bedtime 00:00 after midnight
      {"0100 0730 0", 6},  // bedtime 01:00 after midnight
      {"0600 0100 0", 7},  // 6pm to 1am
      {"0600 1100 0", 5},  // 6pm to 11am would be 17 hours: 11pm
      {"1100 1205 0", 1},  // a wake figure 12 is just after midnight
      {"0930 0930 0", 12},
  };
  for (const HoursCase& c : cases) {
    const auto times = readPlanTimes(c.alarm);
    ASSERT_TRUE(times) << c.alarm;
    EXPECT_EQ(plannedSleepHours(*times), c.hours) << c.alarm;
  }
}

// Local time is Europe/Berlin for the rest of the file; the zone before is restored afterwards.
class WeekPlanInBerlin : public ::testing::Test {
 protected:
  void SetUp() override {
    // TZ must be read before the zone is pinned, or the value to restore would be lost.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    pinTimeZone("Europe/Berlin");
  }
  // A variable that was not set is removed again and not set to empty text, which is a different
  // state for the C library.
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    // Changing the variable is not enough; tzset makes the C library take up the restored zone.
    tzset();
  }

 private:
  // Empty if TZ was not set when the test began.
  std::optional<std::string> saved_;
};

// An instant given in UTC, independent of the zone under test.
Date utc(int year, int month, int day, int hour, int minute) {
  // timegm reads the fields as UTC, where mktime would use the local zone. The year counts from
  // 1900 and the month from 0, hence the subtractions.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return dateFromMillis(static_cast<std::int64_t>(timegm(&tm)) * 1000);
}

// The seven nights start with a readable alarm and the switch off; the listed ones get their own
// alarm and are turned on. A search that ignored the switches would therefore find a wake time
// even in the case with no night on.
WeekPlan planOf(std::initializer_list<std::pair<int, const char*>> onNights) {
  WeekPlan plan;
  for (PlanNight& n : plan.nights) {
    n.alarm = "1130007300";
    n.times = readPlanTimes(*n.alarm);
  }
  for (const auto& [night, alarm] : onNights) {
    PlanNight& n = plan.nights[static_cast<std::size_t>(night)];
    n.alarm = alarm;
    n.times = readPlanTimes(alarm);
    n.on = true;
  }
  return plan;
}

struct WakeCase {
  const char* name;
  WeekPlan plan;
  int nowYear, nowMonth, nowDay, nowHour;  // local time in Berlin
  std::optional<Date> wake;                // in UTC
};

// Night 0 runs from Sunday to Monday. At 03:00 on Wednesday the wake time of night 2, begun on
// Tuesday, is still ahead, so the search has to take in the night before; at 20:00 it has passed
// and the same night a week later is meant.
TEST_F(WeekPlanInBerlin, NextPlannedWakeIsTheFirstWakeTimeOfANightThatIsOn) {
  // 10 January 2024 is a Wednesday: the Wednesday-to-Thursday night is night 3.
  const WakeCase cases[] = {
      {"NoNightOn", planOf({}), 2024, 1, 10, 20, std::nullopt},
      {"Unreadable", planOf({{3, "113"}}), 2024, 1, 10, 20, std::nullopt},
      {"TonightsNight", planOf({{3, "1130007300"}}), 2024, 1, 10, 20, utc(2024, 1, 11, 6, 30)},
      {"EarliestOfSeveral", planOf({{0, "1130007300"}, {5, "1130 0600 0"}}), 2024, 1, 10, 20, utc(2024, 1, 13, 5, 0)},
      {"ThisMorningHasPassed", planOf({{2, "1130007300"}}), 2024, 1, 10, 20, utc(2024, 1, 17, 6, 30)},
      {"LastNightsWakeStillAhead", planOf({{2, "1130007300"}}), 2024, 1, 10, 3, utc(2024, 1, 10, 6, 30)},
      {"BedtimeAfterMidnight", planOf({{2, "0200 1000 0"}}), 2024, 1, 10, 3, utc(2024, 1, 10, 9, 0)},
      {"AfternoonReading", planOf({{3, "0600 1100 0"}}), 2024, 1, 10, 20, utc(2024, 1, 10, 22, 0)},
      {"AcrossTheYearsEnd", planOf({{0, "1130007300"}}), 2023, 12, 31, 22, utc(2024, 1, 1, 6, 30)},
      // Clocks go forward on Sunday 31 March 2024 at 02:00; 02:30 does not exist and is 03:30.
      {"SpringNightOfTheChange", planOf({{6, "1130 0230 0"}}), 2024, 3, 30, 20, utc(2024, 3, 31, 1, 30)},
      {"SpringAfterTheChange", planOf({{0, "1130007300"}}), 2024, 3, 30, 20, utc(2024, 4, 1, 5, 30)},
      {"SpringSaturday", planOf({{6, "1130007300"}}), 2024, 3, 30, 20, utc(2024, 3, 31, 5, 30)},
      // Clocks go back on Sunday 27 October 2024 at 03:00.
      {"AutumnNightOfTheChange", planOf({{6, "1130007300"}}), 2024, 10, 26, 20, utc(2024, 10, 27, 6, 30)},
      {"AutumnWeekBefore", planOf({{4, "1130007300"}}), 2024, 10, 26, 20, utc(2024, 11, 1, 6, 30)},
  };
  for (const WakeCase& c : cases) {
    // Now is given in Berlin time and the expected wake in UTC. 07:30 is 06:30 UTC in winter and
    // 05:30 after the spring change, so an alarm shifted by an hour would show.
    const Date now = localDate(c.nowYear, c.nowMonth, c.nowDay, c.nowHour, 0);
    EXPECT_EQ(nextPlannedWake(c.plan, now), c.wake) << c.name;
  }
}

TEST_F(WeekPlanInBerlin, SkipAndPauseCountUntilTheirInstant) {
  WeekPlan plan = planOf({{3, "1130007300"}, {4, "1130007300"}});
  const Date now = localDate(2024, 1, 10, 20, 0);
  EXPECT_EQ(wakeToSkip(plan, now), localDate(2024, 1, 11, 7, 30));

  // Paused through Thursday: Thursday morning's alarm would not ring, so the one skipped is
  // Friday morning's.
  plan.pause = pauseEndOf({2024, 1, 11});
  EXPECT_EQ(plan.pause, localDate(2024, 1, 12, 0, 0));
  EXPECT_EQ(activePause(plan, now), plan.pause);
  EXPECT_EQ(wakeToSkip(plan, now), localDate(2024, 1, 12, 7, 30));
  // The end does not belong to the pause: at midnight exactly it is over.
  EXPECT_FALSE(activePause(plan, localDate(2024, 1, 12, 0, 0)));

  plan.skip = localDate(2024, 1, 11, 7, 30);
  EXPECT_EQ(pendingSkip(plan, now), plan.skip);
  // A skip is no longer pending at the very instant of the alarm it names.
  EXPECT_FALSE(pendingSkip(plan, localDate(2024, 1, 11, 7, 30)));
}

TEST_F(WeekPlanInBerlin, PauseEndsAtTheMidnightAfterItsLastDay) {
  // Days and ends match by index. Sunday 31 March lasts 23 hours, from 23:00 UTC on the 30th to
  // 22:00 UTC on the 31st, so adding 24 hours to its start would miss the midnight.
  const LocalDay days[] = {{2024, 12, 24}, {2024, 12, 31}, {2024, 3, 30}, {2024, 3, 31}, {2024, 10, 26}, {2024, 2, 29}};
  const Date ends[] = {localDate(2024, 12, 25, 0, 0), localDate(2025, 1, 1, 0, 0), utc(2024, 3, 30, 23, 0),
                       utc(2024, 3, 31, 22, 0),       utc(2024, 10, 26, 22, 0),    localDate(2024, 3, 1, 0, 0)};
  for (std::size_t i = 0; i < std::size(days); ++i) {
    EXPECT_EQ(pauseEndOf(days[i]), ends[i]) << i;
    // The way back must give the same last day, also over the end of a year, a leap day and a
    // clock change.
    EXPECT_EQ(lastPausedDay(ends[i]), days[i]) << i;
  }
}

}  // namespace
