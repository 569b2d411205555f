#include "record/AlarmSettings.h"

#include <algorithm>

#include "record/SleepRecord.h"

namespace bedwise::record {

std::int32_t usableSnoozeMinutes(std::int32_t stored) {
  if (stored <= 0) return AlarmSettings::kFirstLaunchSnooze;
  return std::clamp(stored, AlarmSettings::kShortestSnooze, AlarmSettings::kLongestSnooze);
}

bool isShown(NotificationKind kind, const AlarmSettings& settings) {
  return kind == NotificationKind::Wake || settings.bedtimeAlerts;
}

AlarmSettings readAlarmSettings(const store::StoredObject* record) {
  AlarmSettings s;
  if (!record) return s;
  s.autoSleep = readInt(record, key::autoSleep) != 0;
  s.bedtimeAlerts = readInt(record, key::bedtimeAlerts) != 0;
  s.snoozeMinutes = usableSnoozeMinutes(readInt(record, key::snooze));
  return s;
}

}  // namespace bedwise::record
