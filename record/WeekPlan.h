#pragma once
// The week plan: the seven nights of the week table, each with its alarm string and its switch,
// plus a skipped alarm and a pause for holidays. Night 0 is Sunday to Monday, night 6 Saturday to
// Sunday. The alarm strings keep the record's layout (record/SleepRecord.h), so records stay readable
// by every client of it; the switches, the skip and the pause are keys of their own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "record/SleepRecord.h"
#include "store/StoredObject.h"
#include "time/Date.h"
#include "time/TimeOfDay.h"

namespace bedwise::record {

inline constexpr int kWeekNights = 7;

// Its keys (alarmsOn, alarmSkip, alarmPause) are in the record's table, record/SleepRecord.h.

// A night's times as the alarm string keeps them: twelve-hour figures without a half of the day.
struct PlanTimes {
  int bedHour = 11, bedMinute = 30;  // 1..12, 0..59
  int wakeHour = 7, wakeMinute = 30;
};

struct PlanNight {
  std::optional<std::string> alarm;  // the stored string, as read
  std::optional<PlanTimes> times;    // none when the string cannot be read (too short, not digits, out of range)
  bool on = false;
};

struct WeekPlan {
  std::array<PlanNight, kWeekNights> nights{};
  std::optional<Date> skip;   // the skipped occurrence's wake time
  std::optional<Date> pause;  // nothing rings before this instant
};

// Reads positions 0-3 and 5-8 of an alarm string: hours 1..12 (a stored 00 reads as 12), minutes
// 0..59, all digits; none otherwise.
std::optional<PlanTimes> readPlanTimes(const std::string& alarm);

// The plan as the record holds it; a null record gives seven unreadable nights, all off.
WeekPlan readWeekPlan(const store::StoredObject* record);

// The plan's writers. Each changes only what it names and leaves the rest of the record as it is;
// none saves. A key the record holds under another type than the writer's is left alone (the
// service keeps one type per key and would refuse the save): the writer then gives false.
bool writeNightAlarm(store::StoredObject& record, int night, const std::string& alarm);
bool writeNightOn(store::StoredObject& record, int night, bool on);
bool writeSkip(store::StoredObject& record, std::optional<Date> wakeTime);
bool writePause(store::StoredObject& record, std::optional<Date> until);
// Which night the night editor is opened on (the record's `alarmNo`), so every client of the record
// knows which entry is being changed. A number already; left alone (false) when of another type.
bool writeEditedNight(store::StoredObject& record, int night);

// How a night's figures are read as a real night. The bedtime is an evening or night-time figure:
// 6..11 that hour after noon on the night's evening, 12 the hour after midnight (00:xx), 1..5 that
// hour after midnight. The wake time is the first occurrence of the wake figure in the morning
// (12 read as 00) after the bedtime, or of the same figure after noon when the morning reading
// would give more than 16 hours of sleep.
inline constexpr int kLongestMorningSleepMinutes = 16 * 60;

// Minutes of sleep between the night's two times on a plain clock (no clock change), 1..1440.
int plannedSleepMinutes(const PlanTimes& times);
// The whole hours of it, truncated: 11:30pm to 07:30am is 8, 10:45pm to 6:15am is 7.
int plannedSleepHours(const PlanTimes& times);

// The night's two times on the 24-hour clock, read as above: 11:30/07:30 is 23:30 and 07:30, a
// bedtime figure of 01:00 is 01:00 (not 13:00). Each half alone where only that half is readable: the
// bedtime by the bedtime's rule, the wake time as a morning time.
struct ClockTimes {
  timeofday::HourMinute bed, wake;
};
ClockTimes clockTimes(const PlanTimes& times);
timeofday::HourMinute bedClockTime(int bedHour, int bedMinute);
timeofday::HourMinute morningClockTime(int wakeHour, int wakeMinute);

// The next wake time of the plan strictly after `now`, among the nights that are on and have
// readable times; none when no night qualifies. Night i's evening is a day of weekday Sunday + i
// in local time (TZ); clock changes are those of that day. The skip and the pause play no part.
std::optional<Date> nextPlannedWake(const WeekPlan& plan, Date now);

// The skip and the pause as they count at `now`: a skip whose wake time has passed, or a pause that
// has ended, is none.
std::optional<Date> pendingSkip(const WeekPlan& plan, Date now);
std::optional<Date> activePause(const WeekPlan& plan, Date now);
// The alarm that "skip the next alarm" skips at `now`: the next planned wake time that would ring,
// that is the first at or after the end of an active pause.
std::optional<Date> wakeToSkip(const WeekPlan& plan, Date now);

// A calendar day in local time (month 1..12, day 1..31).
struct LocalDay {
  int year = 1970, month = 1, day = 1;
  friend bool operator==(const LocalDay&, const LocalDay&) = default;
};
// The local day an instant falls on.
LocalDay localDay(Date instant);
// A pause that lasts through `lastDay`: the local midnight that ends it.
Date pauseEndOf(LocalDay lastDay);
// The last paused day of a pause that ends at `pauseEnd`: the local day of the instant before it.
LocalDay lastPausedDay(Date pauseEnd);

}  // namespace bedwise::record
