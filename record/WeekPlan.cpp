#include "record/WeekPlan.h"

#include "record/AlarmPlan.h"
#include "time/TimeOfDay.h"

#include <algorithm>
#include <ctime>

#include "record/SleepRecord.h"
#include "record/TonightTimes.h"

namespace bedwise::record {

namespace {

using wire::Value;

std::optional<int> twoDigits(const std::string& s, std::size_t pos) {
  if (pos + 2 > s.size()) return std::nullopt;
  const char a = s[pos], b = s[pos + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
  return (a - '0') * 10 + (b - '0');
}

// Whether the key may take a value of this kind: absent, or already of it.
bool takes(const store::StoredObject& record, const char* name, Value::Kind kind) {
  const Value current = record.readKey(name);
  if (current.isNull()) return true;
  if (kind == Value::Kind::Integer) return current.isNumber();
  return current.kind() == kind;
}

// The record's array under `name`, copied, at least `size` entries long (filled with `fill`).
wire::Array arrayCopy(const store::StoredObject& record, const char* name, std::size_t size, const Value& fill) {
  wire::Array out;
  if (const wire::ArrayRef a = record.readKey(name).asArray()) out = *a;
  if (out.size() < size) out.resize(size, fill);
  return out;
}

bool validNight(int night) { return night >= 0 && night < kWeekNights; }

}  // namespace

std::optional<PlanTimes> readPlanTimes(const std::string& alarm) {
  const auto bh = twoDigits(alarm, 0), bm = twoDigits(alarm, 2), wh = twoDigits(alarm, 5), wm = twoDigits(alarm, 7);
  if (!bh || !bm || !wh || !wm) return std::nullopt;
  if (*bh > 12 || *wh > 12 || *bm > 59 || *wm > 59) return std::nullopt;
  return PlanTimes{*bh == 0 ? 12 : *bh, *bm, *wh == 0 ? 12 : *wh, *wm};
}

WeekPlan readWeekPlan(const store::StoredObject* record) {
  WeekPlan plan;
  if (!record) return plan;
  const wire::ArrayRef alarms = readArray(record, key::alarms);
  const wire::ArrayRef on = readArray(record, key::alarmsOn);
  for (int i = 0; i < kWeekNights; ++i) {
    PlanNight& night = plan.nights[static_cast<std::size_t>(i)];
    night.alarm = textAt(alarms, static_cast<std::size_t>(i));
    if (night.alarm) night.times = readPlanTimes(*night.alarm);
    if (static_cast<std::size_t>(i) < on->size()) {
      const auto v = (*on)[static_cast<std::size_t>(i)].asInteger();
      night.on = v && *v != 0;
    }
  }
  plan.skip = record->readKey(key::alarmSkip).asDate();
  plan.pause = record->readKey(key::alarmPause).asDate();
  // The distant past is how "none" is written.
  if (plan.skip && *plan.skip == Date{}) plan.skip.reset();
  if (plan.pause && *plan.pause == Date{}) plan.pause.reset();
  return plan;
}

bool writeNightAlarm(store::StoredObject& record, int night, const std::string& alarm) {
  if (!validNight(night) || !takes(record, key::alarms, Value::Kind::Array)) return false;
  wire::Array alarms = arrayCopy(record, key::alarms, kWeekNights, Value(kFirstLaunchAlarm));
  alarms[static_cast<std::size_t>(night)] = Value(alarm);
  record.writeKey(key::alarms, Value::array(std::move(alarms)));
  return true;
}

bool writeNightOn(store::StoredObject& record, int night, bool on) {
  if (!validNight(night) || !takes(record, key::alarmsOn, Value::Kind::Array)) return false;
  wire::Array flags = arrayCopy(record, key::alarmsOn, kWeekNights, Value(0));
  // Entries another client left as something else than a number read as off; they become numbers.
  for (Value& v : flags)
    if (!v.isNumber()) v = Value(0);
  flags[static_cast<std::size_t>(night)] = Value(on ? 1 : 0);
  record.writeKey(key::alarmsOn, Value::array(std::move(flags)));
  return true;
}

namespace {
bool writeOptionalDate(store::StoredObject& record, const char* name, std::optional<Date> d) {
  const Value current = record.readKey(name);
  if (!current.isNull() && current.kind() != Value::Kind::Date) return false;
  // The record service has no way to delete a key through an update here: a date in the distant
  // past stands for "none" and reads as none.
  record.writeKey(name, Value(d.value_or(Date{})));
  return true;
}
}  // namespace

bool writeSkip(store::StoredObject& record, std::optional<Date> wakeTime) {
  return writeOptionalDate(record, key::alarmSkip, wakeTime);
}

bool writePause(store::StoredObject& record, std::optional<Date> until) {
  return writeOptionalDate(record, key::alarmPause, until);
}

bool writeEditedNight(store::StoredObject& record, int night) {
  if (!validNight(night) || !takes(record, key::alarmNo, Value::Kind::Integer)) return false;
  record.writeKey(key::alarmNo, Value(night));
  return true;
}

namespace {

constexpr int kDayMinutes = 24 * 60;

// The bedtime in minutes after the start of the night's evening day: 18:00 .. 29:59.
int bedClock(const PlanTimes& t) {
  const int hour = t.bedHour >= 6 && t.bedHour <= 11 ? t.bedHour + 12 : 24 + t.bedHour % 12;
  return hour * 60 + t.bedMinute;
}

// Minutes from `from` (minutes of a day) to the next occurrence of `to` strictly after it.
int minutesUntil(int from, int to) {
  const int d = ((to - from) % kDayMinutes + kDayMinutes) % kDayMinutes;
  return d == 0 ? kDayMinutes : d;
}

}  // namespace

int plannedSleepMinutes(const PlanTimes& times) {
  const int bed = bedClock(times) % kDayMinutes;
  const int morning = (times.wakeHour % 12) * 60 + times.wakeMinute;
  const int sleep = minutesUntil(bed, morning);
  return sleep > kLongestMorningSleepMinutes ? minutesUntil(bed, morning + 12 * 60) : sleep;
}

int plannedSleepHours(const PlanTimes& times) { return plannedSleepMinutes(times) / 60; }

timeofday::HourMinute bedClockTime(int bedHour, int bedMinute) {
  const int bed = bedClock(PlanTimes{bedHour, bedMinute, 7, 30}) % kDayMinutes;
  return {bed / 60, bed % 60};
}

timeofday::HourMinute morningClockTime(int wakeHour, int wakeMinute) { return {wakeHour % 12, wakeMinute}; }

ClockTimes clockTimes(const PlanTimes& times) {
  const int bed = bedClock(times) % kDayMinutes;
  const int wake = (bed + plannedSleepMinutes(times)) % kDayMinutes;
  return {{bed / 60, bed % 60}, {wake / 60, wake % 60}};
}

std::optional<Date> nextPlannedWake(const WeekPlan& plan, Date now) {
  // A night eight evenings on never wakes before one within the week.
  const auto nights = planOccurrences(plan, now, addSeconds(now, 8 * 86400.0));
  if (nights.empty()) return std::nullopt;
  return nights.front().wakeTime;
}

std::optional<Date> pendingSkip(const WeekPlan& plan, Date now) {
  return plan.skip && *plan.skip > now ? plan.skip : std::nullopt;
}

std::optional<Date> activePause(const WeekPlan& plan, Date now) {
  return plan.pause && *plan.pause > now ? plan.pause : std::nullopt;
}

std::optional<Date> wakeToSkip(const WeekPlan& plan, Date now) {
  // A wake time exactly at the end of the pause rings, so the search starts just before it.
  const std::optional<Date> pause = activePause(plan, now);
  return nextPlannedWake(plan, pause ? *pause - std::chrono::milliseconds{1} : now);
}

Date pauseEndOf(LocalDay lastDay) {
  std::tm day{};
  day.tm_year = lastDay.year - 1900;
  day.tm_mon = lastDay.month - 1;
  day.tm_mday = lastDay.day;
  return atLocalTime(day, 1, 0, 0);
}

LocalDay localDay(Date instant) {
  const std::tm tm = timeofday::localCalendar(instant).value_or(std::tm{});
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

LocalDay lastPausedDay(Date pauseEnd) { return localDay(pauseEnd - std::chrono::milliseconds{1}); }

}  // namespace bedwise::record
