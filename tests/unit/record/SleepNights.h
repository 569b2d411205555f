#pragma once
// Histories for the sleep model's tests: nights on a pinned Monday in New York.
#include "LocalTime.h"
#include "record/History.h"
#include "record/SleepModel.h"

namespace bedwise::testing {

inline constexpr const char* kZone = "America/New_York";

// 2024-01-15 is a Monday; no daylight-saving change falls within days of it.
inline Date onDay(int day, int hour, int minute, int second = 0) {
  pinTimeZone(kZone);
  return localDate(2024, 1, day, hour, minute, second);
}
inline Date onSunday(int hour, int minute, int second = 0) { return onDay(14, hour, minute, second); }
inline Date onMonday(int hour, int minute, int second = 0) { return onDay(15, hour, minute, second); }
inline Date onTuesday(int hour, int minute, int second = 0) { return onDay(16, hour, minute, second); }
inline Date onWednesday(int hour, int minute, int second = 0) { return onDay(17, hour, minute, second); }

// Fourteen nights ending before `now`: night i began (14 - i) days before it and lasted `hours`.
inline record::Histories nightsOf(Date now, double hours) {
  record::Histories h;
  for (int i = 0; i < 14; ++i) {
    const Date bed = addSeconds(now, -86400.0 * (14 - i));
    h.bedtimes.emplace_back(bed);
    h.waketimes.emplace_back(addSeconds(bed, hours * 3600.0));
  }
  return h;
}

// The home screen's model as a person confirms times on it, from fourteen nights of 7 hours before
// `setUpNow` and a wanted 8.
class Person {
 public:
  explicit Person(Date setUpNow) {
    record::Histories h = nightsOf(setUpNow, 7.0);
    model.load(std::move(h.bedtimes), std::move(h.waketimes), false, false, {}, setUpNow);
    model.setWantedHours(8.0f);
  }
  record::Confirmation bed(Date now, int h, int m) { return model.confirmBedtime(now, h, m); }
  record::Confirmation wake(Date now, int h, int m) { return model.confirmWakeTime(now, h, m); }
  record::SleepModel model;
};

}  // namespace bedwise::testing
