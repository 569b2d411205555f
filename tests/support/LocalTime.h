#pragma once
// Test helpers: pin the process's time zone and build instants from local wall-clock times.
#include <cstdlib>
#include <ctime>
#include <string>

#include "time/Date.h"

namespace bedwise::testing {

// Sets TZ for the process (tests run single-threaded per process).
inline void pinTimeZone(const std::string& tz) {
  setenv("TZ", tz.c_str(), 1);
  tzset();
}

// The instant at a local wall-clock time in the pinned zone; seconds and milliseconds optional.
inline Date localDate(int year, int month, int day, int hour, int minute, int second = 0, int millis = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return dateFromMillis(static_cast<std::int64_t>(t) * 1000 + millis);
}

}  // namespace bedwise::testing
