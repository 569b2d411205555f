#include "record/AlarmSettings.h"

#include <algorithm>

#include "record/SleepRecord.h"

namespace bedwise::record {

std::int32_t usableSnoozeMinutes(std::int32_t stored) {
  if (stored <= 0) return AlarmSettings::kFirstLaunchSnooze;
  return std::clamp(stored, AlarmSettings::kShortestSnooze, AlarmSettings::kLongestSnooze);
}

std::int32_t usableAlarmSound(std::optional<std::int32_t> stored) {
  return stored && *stored >= AlarmSettings::Chime && *stored <= AlarmSettings::SoundFile ? *stored
                                                                                          : AlarmSettings::Chime;
}

std::int32_t usableRiseSeconds(std::optional<std::int32_t> stored) {
  return stored && *stored >= 0 && *stored <= AlarmSettings::kLongestRise ? *stored : AlarmSettings::kFirstLaunchRise;
}

namespace {

// A number stored under `name`, or nothing (absent, or another type).
std::optional<std::int32_t> storedNumber(const store::StoredObject* record, const char* name) {
  if (!record || !record->readKey(name).isNumber()) return std::nullopt;
  return readInt(record, name);
}

// The service keeps one type per key: a number written over a key stored as another type would be
// refused, and with it the whole save, so such a key is left as it is and the others still go out.
void writeNumber(store::StoredObject& record, const char* name, std::int32_t value) {
  const wire::Value current = record.readKey(name);
  if (!current.isNull() && !current.isNumber()) return;
  record.writeKey(name, wire::Value(value));
}

}  // namespace

void writeAlarmSound(store::StoredObject& record, std::int32_t sound, std::int32_t riseSeconds) {
  writeNumber(record, key::alarmSound, usableAlarmSound(sound));
  writeNumber(record, key::alarmRise, usableRiseSeconds(riseSeconds));
}

bool isShown(NotificationKind kind, const AlarmSettings& settings) {
  return kind == NotificationKind::Wake || settings.bedtimeAlerts;
}

AlarmSettings readAlarmSettings(const store::StoredObject* record) {
  AlarmSettings s;
  if (!record) return s;
  s.autoSleep = readInt(record, key::autoSleep) != 0;
  s.bedtimeAlerts = readInt(record, key::bedtimeAlerts) != 0;
  // Read whole, then cut to the range: a number beyond 32 bits must not narrow into it.
  const auto snooze = record->readKey(key::snooze).asInteger();
  s.snoozeMinutes = usableSnoozeMinutes(
      snooze ? static_cast<std::int32_t>(std::clamp<std::int64_t>(*snooze, 0, AlarmSettings::kLongestSnooze)) : 0);
  s.sound = usableAlarmSound(storedNumber(record, key::alarmSound));
  s.riseSeconds = usableRiseSeconds(storedNumber(record, key::alarmRise));
  return s;
}

SettingsFigures readSettingsFigures(const store::StoredObject* record) {
  return {readInt(record, key::autoSleep), readInt(record, key::bedtimeAlerts), readInt(record, key::snooze),
          readInt(record, key::wantHrs), readInt(record, key::wantMins)};
}

void writeSettingsFigures(store::StoredObject& record, const SettingsFigures& f) {
  const auto write = [&record](const char* name, std::int32_t value) { writeNumber(record, name, value); };
  write(key::autoSleep, f.autoSleep);
  write(key::bedtimeAlerts, f.bedtimeAlerts);
  write(key::snooze, f.snooze);
  write(key::wantHrs, f.wantHrs);
  write(key::wantMins, f.wantMins);
}

}  // namespace bedwise::record
