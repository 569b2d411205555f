#pragma once
// The week plan: the seven nights of the week table, each with its alarm string and its switch,
// plus a skipped alarm and a pause for holidays. Night 0 is Sunday to Monday, night 6 Saturday to
// Sunday. The alarm strings keep the record's layout (record/SleepRecord.h), so records stay readable
// by every client of it; the switches, the skip and the pause are keys of their own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "store/StoredObject.h"
#include "time/Date.h"

namespace bedwise::record {

inline constexpr int kWeekNights = 7;

namespace key {
// One integer per night, 0 off, anything else on. Absent (a record made before the switches were
// kept, or by another client): every night off.
inline constexpr const char* alarmsOn = "alarmsOn";
// The wake time of the one planned alarm that is skipped (its reminders go with it); absent: none.
inline constexpr const char* alarmSkip = "alarmSkip";
// Nothing of the plan rings before this instant (the local midnight that ends the last paused day);
// absent: no pause.
inline constexpr const char* alarmPause = "alarmPause";
}  // namespace key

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

}  // namespace bedwise::record
