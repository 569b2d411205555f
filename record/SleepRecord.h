#pragma once
// The SleepRecord: the one record per device. Its keys, first-launch values, typed readers that
// never fail (an absent key or a missing record reads as 0, an empty array or no date) and the
// alarm-string layout.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/StoredObject.h"
#include "time/Date.h"
#include "wire/Value.h"

namespace bedwise::record {

namespace key {
inline constexpr const char* autoSleep = "autoSleep";
inline constexpr const char* bedtimeAlerts = "bedtimeAlerts";
inline constexpr const char* snooze = "snooze";        // minutes
inline constexpr const char* sleepDebt = "sleepDebt";  // hours, negative = owed
inline constexpr const char* wantHrs = "wantHrs";
inline constexpr const char* wantMins = "wantMins";
inline constexpr const char* isSetUp = "isSetUp";
inline constexpr const char* isSleeping = "isSleeping";
inline constexpr const char* bedtimeSet = "bedtimeSet";
inline constexpr const char* waketimeSet = "waketimeSet";
inline constexpr const char* bedtimes = "bedtimes";    // 14 dates once set up, entry 13 = tonight
inline constexpr const char* waketimes = "waketimes";  // parallel to bedtimes
inline constexpr const char* alarms = "alarms";        // 7 alarm strings, entry 0 = Sunday-Monday night
inline constexpr const char* alarmNo = "alarmNo";
// The week plan's own, absent until first written (record/WeekPlan.h):
inline constexpr const char* alarmsOn = "alarmsOn";      // 7 integers, 0 off; absent: every night off
inline constexpr const char* alarmSkip = "alarmSkip";    // the wake time of the one planned alarm skipped
inline constexpr const char* alarmPause = "alarmPause";  // nothing of the plan rings before this instant
// The alarm's sound, absent until first saved in Settings (record/AlarmSettings.h):
inline constexpr const char* alarmSound = "alarmSound";  // 0 chime, 1 beeps, 2 bells, 3 a sound file
inline constexpr const char* alarmRise = "alarmRise";    // seconds from quiet to full, 0..60
}  // namespace key

// What a key may hold.
enum class KeyLayout {
  Integer,      // a whole number within 32 bits
  Number,       // any finite number
  WantMinutes,  // a finite number from 0 to under 60
  Dates,        // an array of dates (the histories)
  Alarms,       // an array of 7 alarm strings
  Switches,     // an array of 7 whole numbers
  Date,         // one date
};

// The one table of the record's keys (the sleep log's nights aside, record/SleepLog.h): the
// fourteen written at creation, in that order, with their first-launch values; then those written
// only once used, which read as their documented fallback while absent. firstLaunchValues(), the
// backup's checks and the tests all go by it.
struct RecordKey {
  const char* name;
  KeyLayout layout;
  bool atCreation;
};
inline constexpr RecordKey kRecordKeys[] = {
    {key::autoSleep, KeyLayout::Integer, true},  {key::bedtimeAlerts, KeyLayout::Integer, true},
    {key::snooze, KeyLayout::Integer, true},     {key::sleepDebt, KeyLayout::Number, true},
    {key::wantHrs, KeyLayout::Integer, true},    {key::wantMins, KeyLayout::WantMinutes, true},
    {key::isSetUp, KeyLayout::Integer, true},    {key::isSleeping, KeyLayout::Integer, true},
    {key::bedtimeSet, KeyLayout::Integer, true}, {key::waketimeSet, KeyLayout::Integer, true},
    {key::bedtimes, KeyLayout::Dates, true},     {key::waketimes, KeyLayout::Dates, true},
    {key::alarms, KeyLayout::Alarms, true},      {key::alarmNo, KeyLayout::Integer, true},
    {key::alarmsOn, KeyLayout::Switches, false}, {key::alarmSkip, KeyLayout::Date, false},
    {key::alarmPause, KeyLayout::Date, false},   {key::alarmSound, KeyLayout::Integer, false},
    {key::alarmRise, KeyLayout::Integer, false},
};

inline constexpr std::size_t kHistoryLength = 14;
inline constexpr std::size_t kAlarmCount = 7;
inline constexpr const char* kFirstLaunchAlarm = "1130007300";  // 11:30 pm to 07:30 am

// The fourteen keys with their first-launch values, in the order they are written at creation.
// Each call gives fresh containers.
std::vector<std::pair<std::string, wire::Value>> firstLaunchValues();

// "z" followed by the vendor identifier without its dashes.
std::string classNameForVendorIdentifier(std::string_view vendorIdentifier);

// Readers. `record` may be null (no record fetched): every reader then gives its fallback.
// Integers: reals truncated toward zero, then narrowed to 32 bits; anything else reads 0.
std::int32_t readInt(const store::StoredObject* record, const char* key);
// Numbers as single-precision reals; anything else reads 0.
float readFloat(const store::StoredObject* record, const char* key);
// The record's own array (shared, for in-place changes) or, when the key is absent or not an
// array, a new empty array that belongs to nobody.
wire::ArrayRef readArray(const store::StoredObject* record, const char* key);
// The wanted sleep in hours, wantHrs + wantMins / 60, when wantHrs is 0..24, wantMins 0 to under 60
// and the sum at most 24; anything else (a value from another client or a damaged record) reads
// as the first-launch 8 hours. Nothing is written back.
inline constexpr float kFallbackWantedHours = 8.0f;
float readWantedHours(const store::StoredObject* record);
// The stored debt in hours when it lies within +-kMostDebtHours (fourteen whole days, more than
// the histories can give); anything else reads as 0 (as a new record). Nothing is written back.
inline constexpr double kMostDebtHours = 24.0 * 14;
float readSleepDebt(const store::StoredObject* record);

// Entry i of an array as a date; nothing when out of range or not a date.
std::optional<Date> dateAt(const wire::ArrayRef& array, std::size_t i);
// Entry i of an array as text; nothing when out of range or not text.
std::optional<std::string> textAt(const wire::ArrayRef& array, std::size_t i);

// The fields of an alarm string by position: 0-1 bed hour, 2-3 bed minute, 5-6 wake hour,
// 7-8 wake minute. A field the string is too short for is empty; nothing is checked to be a digit.
struct AlarmFields {
  std::string bedHour, bedMinute, wakeHour, wakeMinute;
  bool complete() const {
    return bedHour.size() == 2 && bedMinute.size() == 2 && wakeHour.size() == 2 && wakeMinute.size() == 2;
  }
};
AlarmFields readAlarmString(std::string_view alarm);

}  // namespace bedwise::record
