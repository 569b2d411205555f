#pragma once
// The log of closed nights, beside the two fourteen-night histories and with no limit on its
// length: one record key a night, so a year of nights costs little to keep and to sync, and
// changing one night sends that night alone.
//
// Key: "night" followed by the local calendar date of the evening the night began, YYYYMMDD
// ("night20261214"). Value: a short text, the same whatever the locale:
//   "<planned bedtime> <planned wake time> <bedtime> <wake time> <end>[ notslept]"
// each instant in whole seconds since the epoch (UTC) or "-" for none, the end one of "passed",
// "alarm", "awake", "seeded", single spaces between, e.g.
//   "1765771200 1765800000 1765772100 1765800600 awake".
// An empty text is no night (what undoing the first change of an evening leaves); any other value
// that is not of this form is skipped by the readers and kept as it is.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/History.h"
#include "store/StoredObject.h"
#include "time/Date.h"
#include "wire/Value.h"

namespace bedwise::record {

// A local calendar date: the evening a night began.
using Evening = std::chrono::year_month_day;

enum class NightEnd {
  WakeTimePassed,  // "passed": its wake time went by
  AlarmStopped,    // "alarm": its alarm was stopped
  Awake,           // "awake": the person pressed I'M AWAKE
  Seeded,          // "seeded": one of the set-up's synthetic nights
};

struct LoggedNight {
  // The evening the night began. Left empty (not ok()), logNight takes it from the times: the
  // evening before a bedtime after midnight (eveningOfTimes).
  Evening evening{};
  std::optional<Date> plannedBedtime, plannedWakeTime;
  std::optional<Date> actualBedtime, actualWakeTime;
  NightEnd end = NightEnd::WakeTimePassed;
  bool notSlept = false;  // the person marked it not slept

  // The times the night is shown and counted by: actual where known, else planned.
  std::optional<Date> bedtime() const { return actualBedtime ? actualBedtime : plannedBedtime; }
  std::optional<Date> wakeTime() const { return actualWakeTime ? actualWakeTime : plannedWakeTime; }
  bool operator==(const LoggedNight&) const = default;
};

// The evening a night with these times began: the local date 12 hours before the bedtime, or,
// without one, 18 hours before the wake time. Empty without either.
std::optional<Evening> eveningOfTimes(std::optional<Date> bedtime, std::optional<Date> wakeTime);
// The local evening an instant belongs to for the log's views: the date 6 hours before it
// (02:00 still belongs to the evening before, 07:00 to the coming one).
Evening eveningAt(Date now);

// "night20261214"; and back (empty for any other key, or a date that does not exist).
std::string nightKey(const Evening& evening);
std::optional<Evening> eveningOfKey(std::string_view key);
// The value's text and back; empty when the text is not of the form above.
std::string encodeNight(const LoggedNight& night);
std::optional<LoggedNight> decodeNight(const Evening& evening, std::string_view text);

// Logs a closed night (one write). When the evening is logged already, the two merge: the planned
// times already logged stay (missing ones are taken from `night`), the actual times of the later
// close replace the earlier ones where it has them, the end is the later close's, a not-slept mark
// stays. A night without any date is not logged.
void logNight(store::StoredObject& record, const LoggedNight& night);

// Every logged night, oldest first. Values not of the log's form are skipped.
std::vector<LoggedNight> readLog(const store::StoredObject* record);
// The logged nights of the evenings first .. last (both included), oldest first: one look-up an
// evening, so its cost follows the range, not the length of the log.
std::vector<LoggedNight> readLog(const store::StoredObject* record, Evening first, Evening last);
// One evening's night, when logged.
std::optional<LoggedNight> readNight(const store::StoredObject* record, Evening evening);

// The person's corrections. Marking an evening not yet logged logs it with no times; correcting
// one logs it with the given times (ended "passed").
void markNotSlept(store::StoredObject& record, Evening evening, bool notSlept);
// Replaces the actual times (nothing = none known); the planned times stay.
void correctNight(store::StoredObject& record, Evening evening, std::optional<Date> bedtime,
                  std::optional<Date> wakeTime);

// What an evening's key held before a change, to undo it with restoreNight.
struct NightSnapshot {
  Evening evening{};
  wire::Value previous;  // null when the key was absent
};
NightSnapshot snapshotNight(const store::StoredObject* record, Evening evening);
// Writes back what the snapshot holds; an evening that had no key gets the empty text (no night).
void restoreNight(store::StoredObject& record, const NightSnapshot& snapshot);

// The set-up's fourteen synthetic nights (seedHistories), logged with the end "seeded", their times
// as planned times (nobody lived them). A seeded evening logged already is left as it is.
void seedLog(store::StoredObject& record, const Histories& histories);

// Every key of the record that is a night key, whatever its value (backups copy them).
std::vector<std::string> nightKeys(const store::StoredObject& record);

}  // namespace bedwise::record
