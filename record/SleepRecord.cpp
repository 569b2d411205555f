/*
 * Supplies the values a new record starts with and reads a stored record back into plain C++
 * values. Creation walks kRecordKeys and looks up each starting value by name. The readers test
 * for a null record, then for the value's type, then its range, and fall back instead of failing;
 * none writes to the record.
 */
#include "record/SleepRecord.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace bedwise::record {

using wire::Value;

namespace {
// The value a key written at creation starts with.
Value firstLaunchValue(std::string_view name) {
  if (name == key::autoSleep || name == key::bedtimeAlerts) return Value(1);
  if (name == key::snooze) return Value(5);
  if (name == key::wantHrs) return Value(8);
  if (name == key::bedtimes || name == key::waketimes) return Value::array();
  if (name == key::alarms) return Value::array(wire::Array(kAlarmCount, Value(kFirstLaunchAlarm)));
  // A key added to the table with atCreation set but no case above starts at 0.
  return Value(0);  // the debt, the wanted minutes, every flag, alarmNo
}
}  // namespace

std::vector<std::pair<std::string, Value>> firstLaunchValues() {
  std::vector<std::pair<std::string, Value>> out;
  for (const RecordKey& k : kRecordKeys)
    if (k.atCreation) out.emplace_back(k.name, firstLaunchValue(k.name));
  return out;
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
  // NaN has to go before the clamp, which would pass it through; an infinity ends up at plus or
  // minus FLT_MAX.
  if (!v || std::isnan(*v)) return 0.0f;
  // Converting a double beyond float's range is undefined behaviour: saturate instead.
  return static_cast<float>(std::clamp(*v, static_cast<double>(-FLT_MAX), static_cast<double>(FLT_MAX)));
}

float readWantedHours(const store::StoredObject* record) {
  if (!record) return 0.0f;
  const auto hours = record->readKey(key::wantHrs).asInteger();
  const auto minutes = record->readKey(key::wantMins).asInteger();
  // One bad half discards both. 24 h 0 min gives 1440 and passes; 24 h 1 min falls back to 8
  // hours.
  if (!hours || !minutes || *hours < 0 || *hours > 24 || *minutes < 0 || *minutes >= 60 ||
      *hours * 60 + *minutes > 24 * 60)
    return kFallbackWantedHours;
  return static_cast<float>(static_cast<double>(*hours) + static_cast<double>(*minutes) / 60.0);
}

float readSleepDebt(const store::StoredObject* record) {
  if (!record) return 0.0f;
  const auto debt = record->readKey(key::sleepDebt).asReal();
  // Written as a negated <= so that NaN, which fails every comparison, also reads 0. A debt of
  // -336 is kept, -337 reads 0 and is not clamped.
  if (!debt || !(std::abs(*debt) <= kMostDebtHours)) return 0.0f;
  return static_cast<float>(*debt);
}

wire::ArrayRef readArray(const store::StoredObject* record, const char* key) {
  if (record) {
    if (auto a = record->readKey(key).asArray()) return a;
  }
  // Changes made to this array reach no record.
  return std::make_shared<wire::Array>();
}

std::optional<Date> dateAt(const wire::ArrayRef& array, std::size_t i) {
  if (!array || i >= array->size()) return std::nullopt;
  return (*array)[i].asDate();
}

std::optional<std::string> textAt(const wire::ArrayRef& array, std::size_t i) {
  if (!array || i >= array->size()) return std::nullopt;
  if (const std::string* s = (*array)[i].asText()) return *s;
  return std::nullopt;
}

AlarmFields readAlarmString(std::string_view alarm) {
  auto field = [&](std::size_t pos) {
    // The length check also keeps substr from throwing on a short string: "11300" gives "11", "30"
    // and two empty fields.
    return pos + 2 <= alarm.size() ? std::string(alarm.substr(pos, 2)) : std::string();
  };
  return {field(0), field(2), field(5), field(7)};
}

}  // namespace bedwise::record
