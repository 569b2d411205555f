#pragma once
// The fourteen nights of the record as the history shows them: each pair of the two date
// histories classified (counted in the sleep debt, left out of it, or a placeholder), the hours
// slept, the running sleep debt night by night, and the history as CSV.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "record/History.h"
#include "record/SleepLog.h"
#include "store/StoredObject.h"
#include "time/Date.h"

namespace bedwise::record {

enum class NightKind {
  Counted,      // in the sleep debt
  LeftOut,      // the sleep model leaves it out (its bedtime lies more than 72000 s after its wake time)
  Placeholder,  // no night recorded: a date is missing, or the pair is the stand-in a new night puts
                // in place of the time not yet chosen (kPlaceholderGapSeconds apart)
};

// What became of a night, as the screen tells it apart from the arithmetic (NightKind).
enum class NightStatus {
  Slept,     // closed (logged), or a night of the histories from before the log whose time is past
  Planned,   // chosen but not over yet: never drawn or told as slept
  NotSlept,  // the person marked it not slept
  Missing,   // nothing recorded for the evening
  Seeded,    // one of the set-up's synthetic nights
};

struct Night {
  std::size_t index = 0;        // place in its view, 0 oldest (in the histories: entry 13 tonight)
  std::optional<Date> bedtime;  // the times shown: actual where known, else planned
  std::optional<Date> waketime;
  NightKind kind = NightKind::Placeholder;
  NightStatus status = NightStatus::Missing;
  std::optional<Evening> evening;                       // the evening it began, where known
  std::optional<Date> plannedBedtime, plannedWakeTime;  // from the log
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

// The views of the history screen: the fourteen nights of the histories, or the last 90 or 365
// evenings of the log.
enum class HistoryRange { TwoWeeks, ThreeMonths, Year };
int nightsIn(HistoryRange range);  // 14, 90, 365

struct HistoryView {
  HistoryRange range = HistoryRange::TwoWeeks;
  std::vector<Night> nights;  // oldest first
  double debt = 0.0;          // hours owed after the last night (negative: in hand)
  int countedNights = 0;      // the nights the debt weighs
};

// Two weeks: the nights of the histories (nightsFrom) and their debt, so the last night's running
// debt is the home screen's (-calculateSleepDebt); the log only tells what became of each night
// (its status, and its actual times where it has them). A night the log has not closed whose
// bedtime, or a counted night whose wake time, lies after `now` is Planned.
// Longer ranges: one night an evening, up to the evening of `now` (eveningAt) or of the histories'
// newest night if later; the log's night for an evening, else the histories' night, else Missing.
// The debt there weighs, with the same arithmetic, the slept and the seeded nights (actual times
// where known, else planned) that countedNightHours counts; nights marked not slept, planned and
// missing nights are left out.
HistoryView historyViewFrom(const Histories& histories, const std::vector<LoggedNight>& log, float wantedHours,
                            HistoryRange range, Date now);
// The same from the record: the histories, the wanted sleep and only the log's evenings the view
// shows.
HistoryView historyView(const store::StoredObject* record, HistoryRange range, Date now);

// Every night of the record for the CSV: each evening the log or the histories hold, oldest first,
// with the long ranges' rules and debt.
std::vector<Night> allNights(const store::StoredObject* record, Date now);

// Local calendar fields of the evening a night began (a bedtime after midnight belongs to the
// evening before); empty when the night has no date at all.
std::optional<std::tm> eveningOf(const Night& night);

// Local calendar date of a night: the date of the evening it began (a bedtime after midnight
// belongs to the evening before), "2026-12-14". Empty when the night has no date at all.
std::string nightDate(const Night& night);

// One row a night:
//   "date,night,bedtime,wake time,planned bedtime,planned wake time,hours,counted"
// date the evening ("2026-12-14"), night one of slept, planned, not slept, missing, seeded; times in
// ISO 8601 with their UTC offset ("2026-12-14T23:00:00-05:00"), hours with two decimals (counted
// nights only), counted "yes" or "no". Numbers and dates are the same whatever the locale. Rows
// end in CRLF, as RFC 4180 has it. Nights without any date or time give no row.
std::string historyCsv(const std::vector<Night>& nights);

// Local date-time "2026-12-14 23:00" of an instant (TZ).
std::string localDateTimeText(Date d);
// ISO 8601 local date-time with its UTC offset, "2026-12-14T23:00:00-05:00" (TZ).
std::string isoLocalText(Date d);

}  // namespace bedwise::record
