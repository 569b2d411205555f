#pragma once
// The person's alarm preferences as the rest of the program uses them: the record's `autoSleep`,
// `bedtimeAlerts` and `snooze`, read with the record's own conventions (0 off, anything else on),
// and the alarm's sound and rise time (`alarmSound`, `alarmRise`, absent until first saved).
#include <cstdint>
#include <optional>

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

  // The sounds to choose from: the bundled chime and two more made by Bedwise, or a sound file on
  // this computer (its path is the computer's, not the record's).
  enum Sound : std::int32_t { Chime = 0, Beeps = 1, Bells = 2, SoundFile = 3 };
  static constexpr std::int32_t kLongestRise = 60;      // seconds
  static constexpr std::int32_t kFirstLaunchRise = 30;  // seconds
  std::int32_t sound = Chime;
  std::int32_t riseSeconds = kFirstLaunchRise;  // from quiet to full, 0..kLongestRise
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

// The sound and rise time from stored values: an unknown sound is the chime; a rise outside
// 0..60 seconds (or absent) is the first-launch 30.
std::int32_t usableAlarmSound(std::optional<std::int32_t> stored);
std::int32_t usableRiseSeconds(std::optional<std::int32_t> stored);
// Writes the sound and the rise time (a key held under another type than a number is left).
void writeAlarmSound(store::StoredObject& record, std::int32_t sound, std::int32_t riseSeconds);

}  // namespace bedwise::record
