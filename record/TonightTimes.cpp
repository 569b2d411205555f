#include "record/TonightTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "time/TimeOfDay.h"

namespace bedwise::record {

namespace {

Date atLocalTime(std::tm day, int hour, int minute) {
  day.tm_hour = hour;
  day.tm_min = minute;
  day.tm_sec = 0;
  day.tm_isdst = -1;  // let mktime decide: the day may lie on the other side of a clock change
  const std::time_t t = std::mktime(&day);
  return dateFromMillis(static_cast<std::int64_t>(t) * 1000);
}

constexpr double kDaySeconds = 86400.0;

}  // namespace

Date nextOccurrenceAfter(Date after, int hour, int minute) {
  const std::time_t secs =
      static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(after).time_since_epoch().count());
  std::tm today{};
  if (localtime_r(&secs, &today) == nullptr) return after;
  const Date sameDay = atLocalTime(today, hour, minute);
  if (sameDay > after) return sameDay;
  std::tm tomorrow = today;
  tomorrow.tm_mday += 1;  // mktime carries over month and year ends
  return atLocalTime(tomorrow, hour, minute);
}

Date bedtimeOccurrence(Date now, int hour, int minute) {
  return nextOccurrenceAfter(addSeconds(now, -kBedtimeLookBackSeconds), hour, minute);
}

std::optional<Date> bedtimeOfThisNight(Date now, std::optional<Date> bedtime) {
  if (!bedtime || *bedtime <= addSeconds(now, -kBedtimeLookBackSeconds)) return std::nullopt;
  return bedtime;
}

namespace {
// A night is at most a day long: on the 25-hour day of a clock change the next occurrence of a time
// of day can lie an hour beyond that (a wake time equal to the bedtime), and then the day's end is it.
Date withinADayOf(Date bedtime, Date wakeTime) { return std::min(wakeTime, addSeconds(bedtime, kDaySeconds)); }
}  // namespace

Date wakeTimeOccurrence(Date now, int hour, int minute, std::optional<Date> bedtimeThisNight) {
  if (!bedtimeThisNight) return nextOccurrenceAfter(now, hour, minute);
  return withinADayOf(*bedtimeThisNight, nextOccurrenceAfter(*bedtimeThisNight, hour, minute));
}

bool wakeTimeBelongsTo(Date bedtime, Date wakeTime) {
  return wakeTime > bedtime && wakeTime <= addSeconds(bedtime, kDaySeconds);
}

Date wakeTimeAfter(Date bedtime, Date wakeTime) {
  const timeofday::HourMinute t = timeofday::localHourMinute(wakeTime);
  return withinADayOf(bedtime, nextOccurrenceAfter(bedtime, t.hour, t.minute));
}

std::int32_t secondsUntil(Date now, Date instant) {
  const Date minute = std::chrono::floor<std::chrono::minutes>(now);
  const double seconds = std::floor(secondsBetween(minute, instant));
  if (seconds <= 0.0) return 0;
  if (seconds >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(seconds);
}

HoursAndMinutes sleepAmountFigures(Date bedtime, Date wakeTime) {
  // Whole minutes, truncated toward zero; a far-off pair from an odd record saturates.
  const double seconds = std::trunc(secondsBetween(bedtime, wakeTime));
  const double bounded = std::fmax(std::fmin(seconds, 2147483647.0), -2147483648.0);
  const auto total = static_cast<std::int32_t>(bounded);
  return {timeofday::getHoursFromTotalSeconds(total), timeofday::getMinutesFromTotalSeconds(total)};
}

std::string sleepAmountText(Date bedtime, Date wakeTime) {
  const HoursAndMinutes f = sleepAmountFigures(bedtime, wakeTime);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d hrs and %d mins", f.hours, f.minutes);
  return buf;
}

const char* notificationBody(NotificationKind kind) {
  switch (kind) {
    case NotificationKind::Bedtime: return kBedtimeBody;
    case NotificationKind::EarlyBedtime: return kEarlyBedtimeBody;
    case NotificationKind::Wake: return kWakeBody;
  }
  return "";
}

}  // namespace bedwise::record
