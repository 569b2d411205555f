#pragma once
// Times of day in the process's local time zone (TZ): the forward interval between two of them,
// its split into hours/minutes/seconds, and the two twelve-hour texts.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "time/Date.h"

namespace bedwise::timeofday {

struct HourMinute {
  int hour = 0;    // 0..23, local time
  int minute = 0;  // 0..59
};

// The local calendar fields of an instant (localtime_r); empty when the instant has none.
std::optional<std::tm> localCalendar(Date d);

// Hour and minute of an instant in the local time zone; seconds are dropped.
HourMinute localHourMinute(Date d);

// Seconds from start's time of day to the next occurrence of end's time of day.
// Always a multiple of 60 in 60..86400; equal times of day give 86400. Days and seconds are ignored.
std::int32_t calculateTimeAmountInSeconds(Date start, Date end);
std::int32_t calculateTimeAmountInSeconds(HourMinute start, HourMinute end);

// Split of an interval; hours*3600 + minutes*60 + seconds == total, each truncated toward zero.
std::int32_t getHoursFromTotalSeconds(std::int32_t total);
std::int32_t getMinutesFromTotalSeconds(std::int32_t total);
std::int32_t getSecondsFromTotalSeconds(std::int32_t total);

// Display form shown on the home screen: '9:05 PM', '12:00 AM'.
std::string getDisplayStringFromTime(Date d);
std::string getDisplayStringFromTime(HourMinute t);

// Compact form used to build alarm strings: '905 ', '1130 ' (no marker, trailing blank).
std::string getCompactStringFromTime(Date d);
std::string getCompactStringFromTime(HourMinute t);

}  // namespace bedwise::timeofday
