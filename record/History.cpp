#include "record/History.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "record/SleepBalance.h"
#include "record/SleepRecord.h"
#include "time/TimeOfDay.h"

namespace bedwise::record {
namespace {

std::string fixed2(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::vector<std::optional<Date>> datesOf(const store::StoredObject* record, const char* name) {
  const store::ArrayRef array = readArray(record, name);
  std::vector<std::optional<Date>> out;
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) out.push_back(dateAt(array, i));
  return out;
}

}  // namespace

float wantedHoursOf(const store::StoredObject* record) {
  return wantedHoursForArithmetic(wantedHoursFromRecord(readInt(record, key::wantHrs), readInt(record, key::wantMins)));
}

std::vector<Night> nightsFrom(const std::vector<std::optional<Date>>& bedtimes,
                              const std::vector<std::optional<Date>>& waketimes, float wantedHours) {
  const double want = wantedHoursForArithmetic(wantedHours);
  const double perHourAwake = want / (24.0 - want);
  std::vector<Night> nights(kHistoryLength);
  double balance = 0.0;
  for (std::size_t i = 0; i < kHistoryLength; ++i) {
    Night& n = nights[i];
    n.index = i;
    // Histories are read from their newest end: entry 13 is tonight whatever the length.
    const auto at = [&](const std::vector<std::optional<Date>>& h) -> std::optional<Date> {
      const std::size_t fromEnd = kHistoryLength - 1 - i;
      return fromEnd < h.size() ? h[h.size() - 1 - fromEnd] : std::nullopt;
    };
    n.bedtime = at(bedtimes);
    n.waketime = at(waketimes);
    if (n.bedtime && n.waketime) {
      // The sleep model decides what counts; a pair exactly the stand-in gap apart is a night not
      // recorded rather than one left out.
      const double gap = secondsBetween(*n.waketime, *n.bedtime);  // bed - wake
      if (std::fabs(gap - kPlaceholderGapSeconds) < 0.5) {
        n.kind = NightKind::Placeholder;
      } else if (const auto hours = countedNightHours(n.bedtime, n.waketime)) {
        n.kind = NightKind::Counted;
        n.hoursSlept = *hours;
        balance += n.hoursSlept - (24.0 - n.hoursSlept) * perHourAwake;
      } else {
        n.kind = NightKind::LeftOut;
      }
    }
    n.runningDebt = balance == 0.0 ? 0.0 : -balance;
  }
  return nights;
}

std::vector<Night> readNights(const store::StoredObject* record) {
  if (!record) return {};
  return nightsFrom(datesOf(record, key::bedtimes), datesOf(record, key::waketimes), wantedHoursOf(record));
}

std::optional<std::tm> eveningOf(const Night& night) {
  // Noon before the bedtime, or the evening before the wake time, is on the right calendar day.
  if (night.bedtime) return timeofday::localCalendar(addSeconds(*night.bedtime, -12 * 3600.0));
  if (night.waketime) return timeofday::localCalendar(addSeconds(*night.waketime, -18 * 3600.0));
  return std::nullopt;
}

std::string nightDate(const Night& night) {
  const auto tm = eveningOf(night);
  if (!tm) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
  return buf;
}

std::string localDateTimeText(Date d) {
  const auto tm = timeofday::localCalendar(d);
  if (!tm) return {};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday,
                tm->tm_hour, tm->tm_min);
  return buf;
}

std::string historyCsv(const std::vector<Night>& nights) {
  std::string out = "date,bedtime,wake time,hours,counted\r\n";
  for (const Night& n : nights) {
    if (!n.bedtime && !n.waketime) continue;  // nothing recorded there, not even a placeholder's date
    out += nightDate(n);
    out += ',';
    if (n.bedtime) out += localDateTimeText(*n.bedtime);
    out += ',';
    if (n.waketime) out += localDateTimeText(*n.waketime);
    out += ',';
    if (n.kind == NightKind::Counted) out += fixed2(n.hoursSlept);
    out += ',';
    out += n.kind == NightKind::Counted ? "yes" : "no";
    out += "\r\n";
  }
  return out;
}

}  // namespace bedwise::record
