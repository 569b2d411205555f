// A night's life and the alarms it rings: the week plan's nights, the night chosen on the home
// screen overriding the plan's, nights that close themselves, and an invariant sweep over time
// zones, clock changes, confirmation orders and delays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LocalTime.h"
#include "SleepNights.h"
#include "record/AlarmPlan.h"
#include "record/Nights.h"
#include "record/SleepModel.h"
#include "record/WeekPlan.h"

namespace bedwise::testing {
namespace {

using namespace bedwise::record;

WeekPlan planOf(std::initializer_list<std::pair<int, const char*>> nightsOn) {
  WeekPlan plan;
  for (int i = 0; i < kWeekNights; ++i) plan.nights[static_cast<std::size_t>(i)].times = readPlanTimes("1130007300");
  for (const auto& [night, alarm] : nightsOn) {
    auto& n = plan.nights[static_cast<std::size_t>(night)];
    n.alarm = alarm;
    n.times = readPlanTimes(alarm);
    n.on = true;
  }
  return plan;
}

std::vector<Date> firesOf(const std::vector<PlannedNotification>& ns, NotificationKind kind) {
  std::vector<Date> out;
  for (const auto& n : ns)
    if (n.kind == kind) out.push_back(n.fireDate);
  return out;
}

// The scheduler's pending list as syncing leaves it, from what was pending before.
std::vector<PendingAlarm> synced(std::vector<PendingAlarm> pending, const AlarmInputs& in, Date now) {
  const AlarmChanges c = alarmChanges(derivedNotifications(in, now), pending, now);
  std::erase_if(pending, [&](const PendingAlarm& p) {
    return std::find(c.cancel.begin(), c.cancel.end(), p.id) != c.cancel.end() || p.fireDate <= now;
  });
  static int next = 0;
  for (const auto& n : c.schedule) pending.push_back({std::to_string(++next), n.fireDate, n.alertBody, kPlanTag});
  return pending;
}

TEST(PlanTimes, StringsReadAsTheirNightsAndOddOnesReadAsNone) {
  pinTimeZone(kZone);
  struct Case {
    const char* alarm;
    Date bed, wake;  // for the night that begins on Monday the 15th
  };
  for (const Case& c : {
           Case{"1130007300", onMonday(23, 30), onTuesday(7, 30)},
           Case{"1045 0615 0", onMonday(22, 45), onTuesday(6, 15)},
           Case{"0930 073000", onMonday(21, 30), onTuesday(7, 30)},
           Case{"0100 0900 0", onTuesday(1, 0), onTuesday(9, 0)},
           Case{"1200 0700 0", onTuesday(0, 0), onTuesday(7, 0)},   // midnight
           Case{"0100 1205 0", onTuesday(1, 0), onTuesday(12, 5)},  // a morning reading would be 23 hours
           Case{"0600 0200 0", onMonday(18, 0), onTuesday(2, 0)},
       }) {
    const auto t = readPlanTimes(c.alarm);
    ASSERT_TRUE(t) << c.alarm;
    const Date bed = planBedtime(onMonday(12, 0), *t);
    EXPECT_EQ(bed, c.bed) << c.alarm;
    EXPECT_EQ(planWakeTime(bed, *t), c.wake) << c.alarm;
  }
  for (const char* odd : {"", "113000", "99990999900", "1160007300", "ab30007300", "1130015300"})
    EXPECT_FALSE(readPlanTimes(odd)) << odd;
}

TEST(PlanTimes, NightsFollowTheirWeekdaysAcrossAClockChange) {
  pinTimeZone("Europe/Berlin");
  // Clocks go forward in the small hours of Sunday 2024-03-31. Saturday's night (6) and Sunday's (0).
  const WeekPlan plan = planOf({{6, "1130007300"}, {0, "1000 0600 0"}});
  const auto nights = planOccurrences(plan, localDate(2024, 3, 29, 12, 0), localDate(2024, 4, 6, 12, 0));
  ASSERT_EQ(nights.size(), 2u);
  EXPECT_EQ(nights[0].night, 6);
  EXPECT_EQ(nights[0].bedtime, localDate(2024, 3, 30, 23, 30));
  EXPECT_EQ(nights[0].wakeTime, localDate(2024, 3, 31, 7, 30));
  EXPECT_DOUBLE_EQ(secondsBetween(nights[0].bedtime, nights[0].wakeTime), 7 * 3600.0);  // an hour lost
  EXPECT_EQ(nights[1].night, 0);
  EXPECT_EQ(nights[1].bedtime, localDate(2024, 3, 31, 22, 0));
  EXPECT_EQ(nights[1].wakeTime, localDate(2024, 4, 1, 6, 0));
}

// The faults of a night's life, one row each: what the person does, and what must hold after.
TEST(NightLife, NightsCloseThemselvesAndAreStoredOnce) {
  // A bedtime confirmed one evening and not slept, then a wake time the next evening: no 32-hour
  // night, the stale bedtime closes its own night and the wake time starts a new one.
  {
    Person n(onMonday(20, 0));
    n.bed(onMonday(21, 0), 23, 0);
    const Confirmation c = n.wake(onTuesday(21, 0), 7, 0);
    EXPECT_TRUE(c.nightClosed);
    EXPECT_EQ(n.model.wakeTime(), onWednesday(7, 0));
    EXPECT_FALSE(n.model.bedtime());
    EXPECT_EQ(n.model.histories().bedtimes[12], onMonday(23, 0));  // kept, never paired
    EXPECT_FALSE(countedNightHours(n.model.histories().bedtimes[12], n.model.histories().waketimes[12]));
    EXPECT_FALSE(n.model.sleepAmount());
  }
  // 23:00 to 04:00 slept, then the same times confirmed on waking: the coming night, stored once.
  {
    Person n(onMonday(20, 0));
    n.bed(onMonday(22, 0), 23, 0);
    n.wake(onMonday(22, 0), 4, 0);
    ASSERT_TRUE(n.model.goToSleep(onMonday(23, 0)).started);
    n.bed(onTuesday(4, 10), 23, 0);
    n.wake(onTuesday(4, 11), 4, 0);
    EXPECT_EQ(n.model.bedtime(), onTuesday(23, 0));
    EXPECT_EQ(n.model.wakeTime(), onWednesday(4, 0));
    EXPECT_EQ(n.model.histories().bedtimes[12], onMonday(23, 0));
    EXPECT_EQ(n.model.histories().waketimes[12], onTuesday(4, 0));
    const auto alarms = firesOf(derivedNotifications({{}, n.model.chosenNight(false), {}, {}}, onTuesday(4, 11)),
                                NotificationKind::Wake);
    EXPECT_EQ(alarms, std::vector<Date>{onWednesday(4, 0)});
  }
  // Planned and slept without SLEEP NOW: the next evening's bedtime starts a new night.
  {
    Person n(onMonday(20, 0));
    n.bed(onMonday(21, 0), 23, 0);
    n.wake(onMonday(21, 0), 7, 0);
    EXPECT_FALSE(n.model.closeNightIfOver(onTuesday(6, 59)));
    EXPECT_TRUE(n.model.closeNightIfOver(onTuesday(7, 0)));  // the wake time passed
    n.bed(onTuesday(21, 0), 22, 30);
    EXPECT_EQ(n.model.histories().bedtimes[12], onMonday(23, 0));
    EXPECT_EQ(n.model.histories().waketimes[12], onTuesday(7, 0));
    EXPECT_EQ(n.model.bedtime(), onTuesday(22, 30));
    EXPECT_FALSE(n.model.wakeTime());  // not last night's
  }
  // Only a wake time, then SLEEP NOW: the moment of going to sleep is the night's bedtime.
  {
    Person n(onMonday(20, 0));
    n.wake(onMonday(22, 0), 7, 0);
    const auto sleep = n.model.goToSleep(onMonday(23, 15));
    ASSERT_TRUE(sleep.started);
    EXPECT_TRUE(sleep.bedtimesChanged);
    const auto& h = n.model.histories();
    EXPECT_DOUBLE_EQ(*countedNightHours(h.bedtimes[13], h.waketimes[13]), 7.75);
  }
}

TEST(PlanAlarms, ThePlanRingsWithHomeOverridesSkipPauseAndTheNightLived) {
  pinTimeZone(kZone);
  const WeekPlan weekdays = planOf({{1, "1130007300"}, {2, "1130007300"}, {3, "1045 0615 0"}});
  struct Case {
    const char* name;
    WeekPlan plan;
    ChosenNight chosen, lived;
    bool alerts;
    std::vector<Date> wakes, bedtimes;
  };
  WeekPlan skipped = weekdays;
  skipped.skip = onWednesday(7, 30);
  WeekPlan paused = weekdays;
  paused.pause = onTuesday(0, 0);  // paused until Monday
  const Date now = onMonday(21, 0);
  const std::vector<Date> planWakes{onTuesday(7, 30), onWednesday(7, 30), onDay(18, 6, 15)};
  for (const Case& c : {
           Case{"plan", weekdays, {}, {}, true, planWakes, {onMonday(23, 30), onTuesday(23, 30), onWednesday(22, 45)}},
           Case{"alertsOff", weekdays, {}, {}, false, planWakes, {}},
           Case{"homeBedtimeOnlyKeepsThePlansWake",
                weekdays,
                {onMonday(23, 0), {}},
                {},
                true,
                planWakes,
                {onMonday(23, 0), onTuesday(23, 30), onWednesday(22, 45)}},
           Case{"homeWakeReplacesThePlans",
                weekdays,
                {{}, onTuesday(6, 45)},
                {},
                true,
                {onTuesday(6, 45), onWednesday(7, 30), onDay(18, 6, 15)},
                {onMonday(23, 30), onTuesday(23, 30), onWednesday(22, 45)}},
           Case{"skipTakesOneNight",
                skipped,
                {},
                {},
                true,
                {onTuesday(7, 30), onDay(18, 6, 15)},
                {onMonday(23, 30), onWednesday(22, 45)}},
           Case{"pauseTakesTheDaysBeforeIt",
                paused,
                {},
                {},
                true,
                {onWednesday(7, 30), onDay(18, 6, 15)},
                {onTuesday(23, 30), onWednesday(22, 45)}},
           Case{"theNightLivedRingsNoMore",
                weekdays,
                {},
                {onMonday(22, 0), onTuesday(6, 30)},
                true,
                {onWednesday(7, 30), onDay(18, 6, 15)},
                {onTuesday(23, 30), onWednesday(22, 45)}},
       }) {
    AlarmInputs in{c.plan, c.chosen, c.lived, {}};
    in.settings.bedtimeAlerts = c.alerts;
    auto derived = derivedNotifications(in, now);
    std::erase_if(derived, [&](const auto& n) { return n.fireDate > addSeconds(now, 4 * 86400.0); });
    EXPECT_EQ(firesOf(derived, NotificationKind::Wake), c.wakes) << c.name;
    EXPECT_EQ(firesOf(derived, NotificationKind::Bedtime), c.bedtimes) << c.name;
    EXPECT_EQ(firesOf(derived, NotificationKind::EarlyBedtime).size(), c.bedtimes.size()) << c.name;
  }
  EXPECT_EQ(nextRingingPlanWake(skipped, onTuesday(8, 0)), onDay(18, 6, 15));
}

TEST(PlanAlarms, SyncingKeepsWhatMatchesCancelsWhatDoesNotAndLeavesSnoozesAlone) {
  pinTimeZone(kZone);
  const Date now = onMonday(22, 10);
  AlarmInputs in{planOf({{1, "1130007300"}}), {}, {}, {}};
  const std::vector<PendingAlarm> pending{
      {"early", onMonday(23, 0), kEarlyBedtimeBody, kPlanTag},  // the plan's, kept
      {"old", onTuesday(7, 0), kWakeBody, ""},                  // written before tags: not derived
      {"twice", onTuesday(7, 30), kWakeBody, ""},               // adopted
      {"twice2", onTuesday(7, 30), kWakeBody, kPlanTag},        // a second copy
      {"snooze", onMonday(22, 15), kWakeBody, kSnoozeTag},      // a snoozed alarm
      {"other", onMonday(22, 20), "Someone else's", ""},
  };
  const AlarmChanges c = alarmChanges(derivedNotifications(in, now), pending, now);
  EXPECT_EQ(c.cancel, (std::vector<std::string>{"old", "twice2"}));
  // The bedtime itself is added; its early reminder is pending already. (The rest is next week's.)
  ASSERT_EQ(c.schedule.size(), 4u);
  EXPECT_EQ(c.schedule[0].fireDate, onMonday(23, 30));
  // An early reminder is only added while more than 30 minutes ahead.
  in.plan = planOf({{1, "1100 073000"}});
  const AlarmChanges late = alarmChanges(derivedNotifications(in, now), {}, now);
  EXPECT_TRUE(std::none_of(late.schedule.begin(), late.schedule.end(), [&](const auto& n) {
    return n.kind == NotificationKind::EarlyBedtime && n.fireDate < onTuesday(0, 0);
  }));
}

// Every "now" every 20 minutes over three days around a clock change, in six zones; six pairs of
// times; both confirmation orders; four delays before the second; with and without the next night
// confirmed on waking. What must always hold: no night outside 0-24 hours is stored or shown,
// every chosen night has exactly one pending wake alarm ahead, no night is stored twice, and the
// history's debt is the home screen's.
TEST(NightLife, InvariantSweep) {
  struct Zone {
    const char* name;
    int y, m, d;  // the sweep's first day, a day or two before a clock change
  };
  const Zone zones[] = {{"UTC", 2024, 3, 29},
                        {"Europe/Berlin", 2024, 3, 29},
                        {"America/New_York", 2024, 11, 2},
                        {"Australia/Lord_Howe", 2024, 4, 5},
                        {"Asia/Kolkata", 2024, 3, 29},
                        {"Pacific/Chatham", 2024, 4, 5}};
  struct Pair {
    int bh, bm, wh, wm;
  };
  const Pair pairs[] = {{22, 0, 6, 0}, {23, 30, 7, 30}, {1, 0, 9, 0}, {23, 0, 4, 0}, {0, 0, 0, 0}, {23, 59, 0, 1}};
  const double delays[] = {0.0, 1800.0, 7 * 3600.0, 26 * 3600.0};
  long cases = 0, failures = 0;

  auto check = [&](const SleepModel& m, const std::vector<PendingAlarm>& pending, Date t, const char* zone,
                   const char* step) {
    auto fail = [&](const char* what) {
      if (++failures <= 10) ADD_FAILURE() << zone << " " << localDateTimeText(t) << " " << step << ": " << what;
    };
    const Histories& h = m.histories();
    std::vector<Date> counted;
    for (std::size_t i = 0; i < h.bedtimes.size(); ++i) {
      const auto hours = countedNightHours(h.bedtimes[i], h.waketimes[i]);
      if (!hours) continue;
      if (*hours < 0.0 || *hours > 24.0)
        fail(("a stored night outside 0-24 hours: " + localDateTimeText(*h.bedtimes[i]) + " to " +
              localDateTimeText(*h.waketimes[i]))
                 .c_str());
      counted.push_back(*h.bedtimes[i]);
    }
    std::sort(counted.begin(), counted.end());
    if (std::adjacent_find(counted.begin(), counted.end()) != counted.end()) fail("a night stored twice");
    if (const auto shown = m.sleepAmountFigures(); shown && (shown->hours < 0 || shown->hours > 24))
      fail("a shown night outside 0-24 hours");
    if (const auto wake = m.wakeTime(); wake && *wake > t) {
      const auto n = std::count_if(pending.begin(), pending.end(),
                                   [&](const PendingAlarm& p) { return p.alertBody == kWakeBody && p.fireDate > t; });
      if (n != 1) fail("not exactly one wake alarm pending for the chosen night");
    }
    SleepModel copy = m;
    const float home = copy.calculateSleepDebt();
    const auto nights = nightsFrom(h.bedtimes, h.waketimes, copy.wantedHours());
    if (nights.empty() || std::fabs(nights.back().runningDebt + home) > 1e-3) fail("history and home disagree");
  };

  for (const Zone& z : zones) {
    pinTimeZone(z.name);
    const Date start = localDate(z.y, z.m, z.d, 0, 0);
    for (int step = 0; step < 3 * 72; ++step) {
      const Date now = addSeconds(start, step * 1200.0);
      for (const Pair& p : pairs)
        for (bool wakeFirst : {false, true})
          for (double delay : delays)
            for (bool nextNight : {false, true}) {
              ++cases;
              SleepModel m;
              Histories hist = nightsOf(addSeconds(now, -7200.0), 7.5);
              m.load(std::move(hist.bedtimes), std::move(hist.waketimes), false, false, {}, now);
              m.setWantedHours(8.0f);
              std::vector<PendingAlarm> pending;
              auto confirm = [&](Date t, bool bed) {
                if (bed)
                  m.confirmBedtime(t, p.bh, p.bm);
                else
                  m.confirmWakeTime(t, p.wh, p.wm);
                pending = synced(pending, {{}, m.chosenNight(false), m.livedNight(false), {}}, t);
                check(m, pending, t, z.name, bed ? "bedtime" : "wake time");
              };
              const Date second = addSeconds(now, delay);
              confirm(now, !wakeFirst);
              confirm(second, wakeFirst);
              if (!nextNight || !m.wakeTime()) continue;
              // Slept, woken ten minutes after the alarm, and the same times confirmed for the next night.
              const Date woke = addSeconds(*m.wakeTime(), 600.0);
              if (!m.goToSleep(second).started) continue;
              const History before = m.histories().bedtimes;
              confirm(woke, !wakeFirst);
              confirm(addSeconds(woke, 60.0), wakeFirst);
              if (m.histories().bedtimes[12] != before[13]) {
                if (++failures <= 10) ADD_FAILURE() << z.name << ": the night slept was overwritten";
              }
            }
    }
  }
  std::printf("[ sweep    ] %ld cases, %ld failures\n", cases, failures);
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace bedwise::testing
