#pragma once
// The alarms Bedwise rings, derived from one place: the week plan's nights that are on, the night
// chosen on the home screen (which overrides the plan's night it falls on, time by time) and the
// alarm settings. The pending notifications are then brought in line with what is derived here,
// so a change anywhere (a switch, a skip, tonight's times, bedtime alerts) reschedules everything.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "record/AlarmSettings.h"
#include "record/TonightTimes.h"
#include "record/WeekPlan.h"
#include "time/Date.h"

namespace bedwise::record {

// One night of the plan on the calendar.
struct PlanOccurrence {
  int night = 0;  // 0 = Sunday to Monday
  Date bedtime{};
  Date wakeTime{};
};

// hour:minute on the local calendar day `day` moved by `days` (mktime carries over month ends and
// puts a time a clock change skips where it lands).
Date atLocalTime(std::tm day, int days, int hour, int minute);

// The bedtime of a plan night that begins on the local evening of `evening` (any instant of that
// calendar day): figures 6..11 are that evening (pm), 12 is the midnight after it and 1..5 the
// small hours after it.
Date planBedtime(Date evening, const PlanTimes& times);
// The wake time after a plan bedtime: the first morning occurrence of the wake figures after it, or
// the afternoon one when the morning reading would make a night longer than 16 hours.
Date planWakeTime(Date bedtime, const PlanTimes& times);

// The nights of the plan that are on and readable whose wake time lies in (from, to], earliest
// first. Skip and pause play no part here.
std::vector<PlanOccurrence> planOccurrences(const WeekPlan& plan, Date from, Date to);

// The next wake time the plan rings after `now` (nights on, the skipped one and paused days left
// out), within the coming eight days. (nextPlannedWake in WeekPlan.h leaves skip and pause out.)
std::optional<Date> nextRingingPlanWake(const WeekPlan& plan, Date now);

// The night chosen on the home screen, or being slept: its times while they still matter.
struct ChosenNight {
  std::optional<Date> bedtime;
  std::optional<Date> wakeTime;
};

struct AlarmInputs {
  WeekPlan plan;
  ChosenNight chosen;
  // The last night lived (closed by its wake time, its alarm or waking up): the plan's night it
  // stood for does not ring again.
  ChosenNight lived;
  AlarmSettings settings;
  // False while the record (and with it the plan) is out of reach: the plan's alarms pending then
  // stand for it and are kept, apart from the times the chosen night overrides.
  bool planKnown = true;
};

// How far ahead alarms are kept scheduled.
inline constexpr double kAlarmHorizonSeconds = 8 * 86400.0;

// Every notification that should be pending at `now`: for the chosen night its bedtime reminders
// and its wake alarm; for every occurrence of the plan in the horizon the same, except the skipped
// one, those before the pause ends, those of the night just lived, and the times the chosen night
// overrides (a plan night whose
// bedtime lies within 12 hours of the chosen bedtime takes that bedtime, one whose wake time lies
// within 12 hours of the chosen wake time takes that wake time). Bedtime reminders only with
// bedtime alerts on. Only instants after `now`; earliest first.
std::vector<PlannedNotification> derivedNotifications(const AlarmInputs& inputs, Date now);

// A notification pending in the scheduler, as far as keeping it in line needs.
struct PendingAlarm {
  std::string id;
  Date fireDate{};
  std::string alertBody;
  std::string tag;  // kPlanTag for those kept in line here; others (a snoozed alarm) are left alone
};
inline constexpr const char* kPlanTag = "plan";
inline constexpr const char* kSnoozeTag = "snooze";

struct AlarmChanges {
  std::vector<std::string> cancel;            // ids
  std::vector<PlannedNotification> schedule;  // to add with kPlanTag
  bool empty() const { return cancel.empty() && schedule.empty(); }
};

// derivedNotifications, and while the plan is not known, the plan's alarms pending (tagged kPlanTag or
// untagged with one of the three bodies) that the chosen night does not override.
struct PendingAlarm;
std::vector<PlannedNotification> derivedNotifications(const AlarmInputs& inputs,
                                                      const std::vector<PendingAlarm>& pending, Date now);

// What turns the pending notifications into the derived ones: pending ones of this program (tagged
// kPlanTag, or untagged with one of its three bodies, as written before tags were kept) that are
// not derived, or derived twice, are cancelled; derived ones not pending are added. An early
// bedtime reminder is only added while it is more than 30 minutes ahead; one already pending stays.
AlarmChanges alarmChanges(const std::vector<PlannedNotification>& derived, const std::vector<PendingAlarm>& pending,
                          Date now);

}  // namespace bedwise::record
