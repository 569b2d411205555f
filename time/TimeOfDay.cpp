/*
 * Turns instants into local clock times, measures the forward gap between two of them, and formats
 * them as twelve-hour text. The Date overloads reduce their arguments through localHourMinute and
 * hand over to the HourMinute ones, so seconds are gone before the arithmetic or formatting
 * starts.
 */
#include "time/TimeOfDay.h"

#include <cstdio>
#include <ctime>

namespace bedwise::timeofday {

std::optional<std::tm> localCalendar(Date d) {
  // Floor to whole seconds so instants before 1970 still land in the right second.
  const auto secs = std::chrono::floor<std::chrono::seconds>(d).time_since_epoch().count();
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  // localtime_r returns null when the year does not fit in tm.
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return tm;
}

HourMinute localHourMinute(Date d) {
  const auto tm = localCalendar(d);
  // An instant without calendar fields reads as 0:00, the same as midnight.
  if (!tm) return {};
  return {tm->tm_hour, tm->tm_min};
}

std::int32_t calculateTimeAmountInSeconds(Date start, Date end) {
  return calculateTimeAmountInSeconds(localHourMinute(start), localHourMinute(end));
}

std::int32_t calculateTimeAmountInSeconds(HourMinute s, HourMinute e) {
  std::int32_t hourPart = (e.hour - s.hour) * 3600;
  const std::int32_t minutePart = (e.minute - s.minute) * 60;
  // An end at or before the start belongs to the next day. From 22:30 to 7:15: -54000 - 900 +
  // 86400 = 31500, or 8 h 45 min.
  if (e.hour < s.hour || (e.hour == s.hour && e.minute <= s.minute)) hourPart += 86400;
  return hourPart + minutePart;
}

std::int32_t getHoursFromTotalSeconds(std::int32_t total) { return total / 3600; }

std::int32_t getMinutesFromTotalSeconds(std::int32_t total) {
  // For 31500: 31500 - 8 * 3600 = 2700, which is 45 minutes.
  return (total - getHoursFromTotalSeconds(total) * 3600) / 60;
}

std::int32_t getSecondsFromTotalSeconds(std::int32_t total) {
  return total - getMinutesFromTotalSeconds(total) * 60 - getHoursFromTotalSeconds(total) * 3600;
}

namespace {
int twelveHourFigure(int hour) {
  // 13 gives 1, 12 stays 12, and 0 becomes 12.
  int figure = hour > 12 ? hour - 12 : hour;
  return figure == 0 ? 12 : figure;
}
}  // namespace

std::string getDisplayStringFromTime(HourMinute t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d %s", twelveHourFigure(t.hour), t.minute, t.hour >= 12 ? "PM" : "AM");
  return buf;
}

std::string getDisplayStringFromTime(Date d) { return getDisplayStringFromTime(localHourMinute(d)); }

std::string getCompactStringFromTime(HourMinute t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d%02d ", twelveHourFigure(t.hour), t.minute);
  return buf;
}

std::string getCompactStringFromTime(Date d) { return getCompactStringFromTime(localHourMinute(d)); }

}  // namespace bedwise::timeofday
