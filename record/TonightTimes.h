#pragma once
// The day of tonight's times: which instant a time of day picked for tonight means, the time left
// until it, the amount of sleep between tonight's two times, and the notifications they schedule.
// Local times are those of the process's time zone (TZ).
#include <cstdint>
#include <optional>
#include <string>

#include "record/SleepBalance.h"
#include "time/Date.h"

namespace bedwise::record {

// The first instant strictly after `after` whose local time is hour:minute:00. A time of day that
// a daylight-saving change skips lands where mktime puts it (02:30 becomes 03:30).
Date nextOccurrenceAfter(Date after, int hour, int minute);

// Tonight's bedtime for a picked time of day: its occurrence in (now - 6 h, now + 18 h], so a
// bedtime a little in the past is tonight's, already passed. (Where a daylight-saving change makes a
// local day 23 or 25 hours long: the first occurrence after now - 6 h.)
inline constexpr double kBedtimeLookBackSeconds = 6 * 3600.0;
Date bedtimeOccurrence(Date now, int hour, int minute);

// Tonight's bedtime when it belongs to this night: set, and not more than 6 h in the past (a
// bedtime left over from a night not slept is no anchor for the morning).
std::optional<Date> bedtimeOfThisNight(Date now, std::optional<Date> bedtime);

// The wake time for a picked time of day: the first occurrence after tonight's bedtime when this
// night has one, else the first after now.
Date wakeTimeOccurrence(Date now, int hour, int minute, std::optional<Date> bedtimeThisNight);

// Whether a wake time still belongs to the night that begins at `bedtime`: within 24 h after it.
bool wakeTimeBelongsTo(Date bedtime, Date wakeTime);
// The wake time of a night moved to the first occurrence of its time of day after `bedtime`.
Date wakeTimeAfter(Date bedtime, Date wakeTime);

// Seconds a countdown starting now shows until `instant`: from the current minute (the seconds of
// now play no part, as in every time of day shown), never below 0.
std::int32_t secondsUntil(Date now, Date instant);

// The hours and minutes from the bedtime to the wake time, the very interval the debt counts, in
// whole minutes truncated toward zero; and its text "%d hrs and %d mins".
HoursAndMinutes sleepAmountFigures(Date bedtime, Date wakeTime);
std::string sleepAmountText(Date bedtime, Date wakeTime);

// The notifications tonight's times schedule.
enum class NotificationKind { Bedtime, EarlyBedtime, Wake };

struct PlannedNotification {
  NotificationKind kind;
  Date fireDate;
  std::string alertBody;  // "Sleep time", "Less than 30 mins until bedtime!", "Wake Up Time!"
  std::string soundName;  // "alarm-clock-sound.caf" for the wake alarm, empty for none
};

inline constexpr const char* kBedtimeBody = "Sleep time";
inline constexpr const char* kEarlyBedtimeBody = "Less than 30 mins until bedtime!";
inline constexpr const char* kWakeBody = "Wake Up Time!";
inline constexpr const char* kAlarmSound = "alarm-clock-sound.caf";
inline constexpr const char* kAlertAction = "Go To App";
inline constexpr double kEarlyBedtimeLeadSeconds = 1800.0;

const char* notificationBody(NotificationKind kind);

}  // namespace bedwise::record
