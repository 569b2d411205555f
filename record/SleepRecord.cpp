#include "record/SleepRecord.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace bedwise::record {

using store::Value;

std::vector<std::pair<std::string, Value>> firstLaunchValues() {
  store::Array alarms(kAlarmCount, Value(kFirstLaunchAlarm));
  return {
      {key::autoSleep, Value(1)},
      {key::bedtimeAlerts, Value(1)},
      {key::snooze, Value(5)},
      {key::sleepDebt, Value(0)},
      {key::wantHrs, Value(8)},
      {key::wantMins, Value(0)},
      {key::isSetUp, Value(0)},
      {key::isSleeping, Value(0)},
      {key::bedtimeSet, Value(0)},
      {key::waketimeSet, Value(0)},
      {key::bedtimes, Value::array()},
      {key::waketimes, Value::array()},
      {key::alarms, Value::array(std::move(alarms))},
      {key::alarmNo, Value(0)},
  };
}

std::string classNameForVendorIdentifier(std::string_view vendorIdentifier) {
  std::string out = "z";
  for (char c : vendorIdentifier)
    if (c != '-') out.push_back(c);
  return out;
}

std::int32_t readInt(const store::StoredObject* record, const char* key) {
  if (!record) return 0;
  const auto v = record->readKey(key).asInteger();
  return v ? static_cast<std::int32_t>(*v) : 0;
}

float readFloat(const store::StoredObject* record, const char* key) {
  if (!record) return 0.0f;
  const auto v = record->readKey(key).asReal();
  if (!v || std::isnan(*v)) return 0.0f;
  // Converting a double beyond float's range is undefined behaviour: saturate instead.
  return static_cast<float>(std::clamp(*v, static_cast<double>(-FLT_MAX), static_cast<double>(FLT_MAX)));
}

store::ArrayRef readArray(const store::StoredObject* record, const char* key) {
  if (record) {
    if (auto a = record->readKey(key).asArray()) return a;
  }
  return std::make_shared<store::Array>();
}

std::optional<Date> dateAt(const store::ArrayRef& array, std::size_t i) {
  if (!array || i >= array->size()) return std::nullopt;
  return (*array)[i].asDate();
}

std::optional<std::string> textAt(const store::ArrayRef& array, std::size_t i) {
  if (!array || i >= array->size()) return std::nullopt;
  if (const std::string* s = (*array)[i].asText()) return *s;
  return std::nullopt;
}

AlarmFields readAlarmString(std::string_view alarm) {
  auto field = [&](std::size_t pos) {
    return pos + 2 <= alarm.size() ? std::string(alarm.substr(pos, 2)) : std::string();
  };
  return {field(0), field(2), field(5), field(7)};
}

}  // namespace bedwise::record
