/*
 * Converts between instants and the wire's UTC timestamp text, with each field at a fixed
 * position. Formatting splits an instant into a day and the milliseconds within it; parsing checks
 * digits and separators first, then the calendar, and gives nothing on a mismatch. Years outside 0
 * to 9999 can be written but not read back.
 */
#include "wire/IsoDate.h"

#include <chrono>
#include <cstdio>

namespace bedwise::wire {

namespace {

bool readDigits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::string formatIsoDate(Date d) {
  using namespace std::chrono;
  // Rounds down, also before 1970: -1 ms gives the day before the epoch and 86399999 ms into it,
  // so no time field is negative.
  const auto day = floor<days>(d);
  const year_month_day ymd{day};
  const auto ms = (d - day).count();  // milliseconds into the day, 0..86399999
  const int y = static_cast<int>(ymd.year());
  if (y >= 0 && y <= 9999) {
    // Written digit by digit: a record holds dozens of dates and printf dominated their cost.
    std::string out = "0000-00-00T00:00:00.000Z";
    // Fills from the last digit back, so 7 in width 2 becomes 07.
    auto put = [&out](std::size_t pos, long long v, int width) {
      for (int i = width - 1; i >= 0; --i, v /= 10)
        out[pos + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    };
    put(0, y, 4);
    put(5, static_cast<unsigned>(ymd.month()), 2);
    put(8, static_cast<unsigned>(ymd.day()), 2);
    put(11, ms / 3600000, 2);
    put(14, ms / 60000 % 60, 2);
    put(17, ms / 1000 % 60, 2);
    put(20, ms % 1000, 3);
    return out;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

std::optional<Date> parseIsoDate(std::string_view s) {
  using namespace std::chrono;
  int y, mo, da, h, mi, se;
  // The order matters: the size test comes before the first index into s. 20 characters is the
  // shortest form, the one without a fraction.
  if (!readDigits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !readDigits(s, 5, 2, mo) || s[7] != '-' ||
      !readDigits(s, 8, 2, da) || s[10] != 'T' || !readDigits(s, 11, 2, h) || s[13] != ':' ||
      !readDigits(s, 14, 2, mi) || s[16] != ':' || !readDigits(s, 17, 2, se))
    return std::nullopt;
  std::size_t pos = 19;
  int millis = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int scale = 100, digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // ".5" adds 500 ms. After three digits scale is 0, so ".1239" gives 123: further digits are
      // accepted but dropped.
      millis += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  if (pos + 1 != s.size() || s[pos] != 'Z') return std::nullopt;
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(da)}};
  // Second 60 is let through and rolls over: 23:59:60 becomes 00:00:00 of the next day.
  if (!ymd.ok() || h > 23 || mi > 59 || se > 60) return std::nullopt;
  return Date{sys_days{ymd}.time_since_epoch() + hours{h} + minutes{mi} + seconds{se} + milliseconds{millis}};
}

}  // namespace bedwise::wire
