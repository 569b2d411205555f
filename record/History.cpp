/*
 * Keeps bedtimes and wake times as two parallel lists in which one index is one night. Repair
 * trims or pads both lists to fourteen entries and then fills the gaps with placeholder times;
 * recordTonight later shifts both together so the pairs stay matched. Everything works on plain
 * values, and writing them to the record is left to the caller.
 */
#include "record/History.h"

#include <algorithm>
#include <cstdint>

#include "record/SleepBalance.h"

namespace bedwise::record {

namespace {

constexpr double kDaySeconds = 86400.0;

void keepNewest(History& history) {
  if (history.size() > kNights) history.erase(history.begin(), history.end() - static_cast<long>(kNights));
}

// Fourteen slots with the history's entries at the new end.
History alignedToTonight(const History& history) {
  History out(kNights);
  // Needs at most fourteen entries, which keepNewest ensures beforehand. With 12 entries, slots 0
  // and 1 stay empty and the rest fill slots 2 to 13.
  std::copy(history.begin(), history.end(), out.end() - static_cast<long>(history.size()));
  return out;
}

bool tonightIsDate(const History& history) { return !history.empty() && history.back().has_value(); }

}  // namespace

Histories seedHistories(Date now, float usualHours) {
  Histories h;
  const float s = usualHours * 60.0f * 60.0f;
  // Both ends are included, which makes fourteen passes, the last one a day before `now`. With 8
  // usual hours, s is 28800, so the first wake offset is -1180800 and the last -57600.
  for (std::int32_t c = -1209600; c <= -86400; c += 86400) {
    const std::int32_t k = truncateToInt32(s + static_cast<float>(c));
    h.bedtimes.emplace_back(addSeconds(now, c));
    h.waketimes.emplace_back(addSeconds(now, k));
  }
  return h;
}

void fillPlaceholders(Histories& h, Date now) {
  const std::size_t n = std::min(h.bedtimes.size(), h.waketimes.size());
  // Whole placeholder nights go before the oldest real date, a day apart, in date order.
  Date oldest = now;
  for (const History* history : {&h.bedtimes, &h.waketimes})
    for (const auto& d : *history)
      if (d && *d < oldest) oldest = *d;
  for (std::size_t i = 0; i < n; ++i) {
    auto& bed = h.bedtimes[i];
    auto& wake = h.waketimes[i];
    if (bed && wake) continue;
    if (wake) {
      bed = addSeconds(*wake, kPlaceholderGapSeconds);
    } else if (bed) {
      wake = addSeconds(*bed, -kPlaceholderGapSeconds);
    } else {
      // With n = 14, entry 0 gets a bedtime 14 days before `oldest` and entry 13 one day before;
      // each wake time lies 72001 s earlier still.
      wake = addSeconds(oldest, -static_cast<double>(n - i) * kDaySeconds - kPlaceholderGapSeconds);
      bed = addSeconds(*wake, kPlaceholderGapSeconds);
    }
  }
}

Repaired repairHistories(History bedtimes, History waketimes, Kept kept, Date now) {
  Repaired r;
  // Copied before any clearing or trimming, so the comparison at the end sees every difference
  // from what was read.
  const History readBedtimes = bedtimes, readWaketimes = waketimes;
  if (!kept.bedtimes) bedtimes.clear();
  if (!kept.waketimes) waketimes.clear();
  keepNewest(bedtimes);
  keepNewest(waketimes);
  // Must be asked before fillPlaceholders, after which the last entry is a date in either case.
  r.bedtimeTonightReal = tonightIsDate(bedtimes);
  r.waketimeTonightReal = tonightIsDate(waketimes);
  r.histories = {alignedToTonight(bedtimes), alignedToTonight(waketimes)};
  fillPlaceholders(r.histories, now);
  r.bedtimesChanged = kept.bedtimes && r.histories.bedtimes != readBedtimes;
  r.waketimesChanged = kept.waketimes && r.histories.waketimes != readWaketimes;
  return r;
}

void recordTonight(History& own, History& other, Date confirmed, bool startsNight, double placeholderOffset) {
  if (!startsNight && !own.empty()) {
    own.back() = confirmed;
    return;
  }
  if (!own.empty()) own.erase(own.begin());
  if (!other.empty()) other.erase(other.begin());
  own.emplace_back(confirmed);
  other.emplace_back(addSeconds(confirmed, placeholderOffset));
}

}  // namespace bedwise::record
