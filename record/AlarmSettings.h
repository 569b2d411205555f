#pragma once
// The person's alarm preferences as the rest of the program uses them: the record's `autoSleep`,
// `bedtimeAlerts` and `snooze`, read with the record's own conventions (0 off, anything else on).
#include <cstdint>

#include "record/TonightTimes.h"
#include "store/StoredObject.h"

namespace bedwise::record {

struct AlarmSettings {
  static constexpr std::int32_t kFirstLaunchSnooze = 5;  // minutes
  static constexpr std::int32_t kShortestSnooze = 1;
  static constexpr std::int32_t kLongestSnooze = 60;

  bool autoSleep = true;                            // sleep mode starts by itself at tonight's bedtime
  bool bedtimeAlerts = true;                        // the bedtime and the early bedtime notifications are shown
  std::int32_t snoozeMinutes = kFirstLaunchSnooze;  // kShortestSnooze..kLongestSnooze
};

// From the record; a null record gives the first-launch values. A snooze outside 1..60 minutes is
// brought into it, and one that is absent or not positive (no usable length) is the first-launch 5.
AlarmSettings readAlarmSettings(const store::StoredObject* record);

// Whether a notification tonight's times plan is scheduled: the two bedtime ones only with bedtime
// alerts on; the wake alarm always.
bool isShown(NotificationKind kind, const AlarmSettings& settings);

// The settings screen's five figures as the record holds them (plain integers: a flag 0 or not, the
// snooze in minutes, the wanted sleep's whole hours and minutes), and their writer, which leaves a
// key the record holds under another type than a number alone (the service would refuse it).
struct SettingsFigures {
  std::int32_t autoSleep = 0, bedtimeAlerts = 0, snooze = 0, wantHrs = 0, wantMins = 0;
};
SettingsFigures readSettingsFigures(const store::StoredObject* record);
void writeSettingsFigures(store::StoredObject& record, const SettingsFigures& figures);

// The snooze length the Snooze action waits, from a stored value.
std::int32_t usableSnoozeMinutes(std::int32_t stored);

}  // namespace bedwise::record
