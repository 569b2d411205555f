#pragma once
// The two fourteen-night histories as plain values: entry i of the bedtimes and entry i of the wake
// times are one night, oldest first, entry 13 tonight. Seeding at set-up, the repair of odd
// histories, and the step to a new night.
#include <cstddef>
#include <optional>
#include <vector>

#include "time/Date.h"

namespace bedwise::record {

inline constexpr std::size_t kNights = 14;
inline constexpr std::size_t kTonight = kNights - 1;

// Oldest first; nothing where the record holds something other than a date.
using History = std::vector<std::optional<Date>>;

struct Histories {
  History bedtimes;
  History waketimes;
};

// A placeholder lies this far from the real time of its night (a bedtime after the wake time, or a
// wake time before the bedtime), one second past the limit beyond which the debt leaves a night out.
inline constexpr double kPlaceholderGapSeconds = 72001.0;

// The set-up's fourteen synthetic nights of `usualHours` each: bedtime i = now - 1209600 s + i days,
// wake time i = now + (usual * 3600 - 1209600 + i * 86400) in single precision, truncated.
Histories seedHistories(Date now, float usualHours);

// Which histories the record can hold. A history the record keeps under another type than an array
// cannot be written (the record service keeps one type per key); it is held in memory as
// placeholders, apart from what is confirmed on this screen.
struct Kept {
  bool bedtimes = true;
  bool waketimes = true;
};

struct Repaired {
  Histories histories;
  bool bedtimesChanged = false;  // differs from what was read: to be written back (when kept)
  bool waketimesChanged = false;
  bool bedtimeTonightReal = false;  // entry 13 is a date the record held, not a placeholder
  bool waketimeTonightReal = false;
};

// Fourteen entries in each history, paired night by night with the newest entries together:
// longer histories lose their oldest entries, shorter ones are padded at the old end; every entry
// that is missing or not a date becomes a placeholder the debt leaves out (paired with its night's
// other time, or, when that is missing too, a whole placeholder night before the oldest real date).
// A history that is not kept is all placeholders.
Repaired repairHistories(History bedtimes, History waketimes, Kept kept, Date now);

// Fills every empty entry of two equally long histories with a placeholder, as repairHistories does.
void fillPlaceholders(Histories& histories, Date now);

// A time confirmed for tonight. When neither of tonight's times was chosen yet (`startsNight`), both
// histories move on by one night: the confirmed time becomes entry 13 of `own`, and `other` gets a
// placeholder at confirmed + `placeholderOffset`. Otherwise entry 13 of `own` is replaced.
void recordTonight(History& own, History& other, Date confirmed, bool startsNight, double placeholderOffset);

}  // namespace bedwise::record
