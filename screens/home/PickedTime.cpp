#include "screens/home/PickedTime.h"

#include <ctime>

namespace bedwise::screens {

namespace {

Date atLocalTime(std::tm day, int hour, int minute) {
  day.tm_hour = hour;
  day.tm_min = minute;
  day.tm_sec = 0;
  day.tm_isdst = -1;  // let mktime decide, the day may lie on the other side of a DST change
  const std::time_t t = std::mktime(&day);
  return dateFromMillis(static_cast<std::int64_t>(t) * 1000);
}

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

}  // namespace bedwise::screens
