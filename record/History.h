#pragma once
// The fourteen nights of the record as the history shows them: each pair of the two date
// histories classified (counted in the sleep debt, left out of it, or a placeholder), the hours
// slept, the running sleep debt night by night, and the history as CSV.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "record/SleepHistory.h"
#include "store/StoredObject.h"
#include "time/Date.h"

namespace bedwise::record {

enum class NightKind {
  Counted,      // in the sleep debt
  LeftOut,      // the sleep model leaves it out (its bedtime lies more than 72000 s after its wake time)
  Placeholder,  // no night recorded: a date is missing, or the pair is the stand-in a new night puts
                // in place of the time not yet chosen (kPlaceholderGapSeconds apart)
};

struct Night {
  std::size_t index = 0;  // entry in the histories, 0 oldest, 13 tonight
  std::optional<Date> bedtime;
  std::optional<Date> waketime;
  NightKind kind = NightKind::Placeholder;
  double hoursSlept = 0.0;   // wake - bed in hours; 0 unless counted (may be negative when counted)
  double runningDebt = 0.0;  // hours owed after this night, over the counted nights up to it;
                             // negative = sleep in hand. Night 13's equals -sleepDebt.
};

// Wanted sleep in hours from the record (wantHrs + wantMins / 60) as the debt arithmetic uses it
// (wantedHoursForArithmetic: inside 0.25 .. 23.75, 8 when not a number).
float wantedHoursOf(const store::StoredObject* record);

// The nights of the record's histories, index 0 to 13. A record with shorter histories gives
// placeholders at the old end (entry 13 stays tonight); a missing record gives none.
std::vector<Night> readNights(const store::StoredObject* record);
// The same from two histories and a wanted sleep.
std::vector<Night> nightsFrom(const std::vector<std::optional<Date>>& bedtimes,
                              const std::vector<std::optional<Date>>& waketimes, float wantedHours);

// Local calendar fields of the evening a night began (a bedtime after midnight belongs to the
// evening before); empty when the night has no date at all.
std::optional<std::tm> eveningOf(const Night& night);

// Local calendar date of a night: the date of the evening it began (a bedtime after midnight
// belongs to the evening before), "2026-12-14". Empty when the night has no date at all.
std::string nightDate(const Night& night);

// One row a night: "date,bedtime,wake time,hours,counted", local times "2026-12-14 23:00",
// hours with two decimals (counted nights only), counted "yes" or "no". Numbers and dates are
// the same whatever the locale. Rows end in CRLF, as RFC 4180 has it. Nights without any date (a
// record not yet set up) give no row.
std::string historyCsv(const std::vector<Night>& nights);

// Local date-time "2026-12-14 23:00" of an instant (TZ).
std::string localDateTimeText(Date d);

}  // namespace bedwise::record
