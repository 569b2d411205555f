#include "record/WeekPlan.h"

#include "record/SleepRecord.h"

namespace bedwise::record {

namespace {

using store::Value;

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
store::Array arrayCopy(const store::StoredObject& record, const char* name, std::size_t size, const Value& fill) {
  store::Array out;
  if (const store::ArrayRef a = record.readKey(name).asArray()) out = *a;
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
  const store::ArrayRef alarms = readArray(record, key::alarms);
  const store::ArrayRef on = readArray(record, key::alarmsOn);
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
  store::Array alarms = arrayCopy(record, key::alarms, kWeekNights, Value(kFirstLaunchAlarm));
  alarms[static_cast<std::size_t>(night)] = Value(alarm);
  record.writeKey(key::alarms, Value::array(std::move(alarms)));
  return true;
}

bool writeNightOn(store::StoredObject& record, int night, bool on) {
  if (!validNight(night) || !takes(record, key::alarmsOn, Value::Kind::Array)) return false;
  store::Array flags = arrayCopy(record, key::alarmsOn, kWeekNights, Value(0));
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

}  // namespace bedwise::record
