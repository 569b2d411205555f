#pragma once
// The sleep balance over the fourteen-night history: which nights count, the sleep debt in hours,
// the functioning percentage and their texts. Plain arithmetic on plain values.
#include <cstdint>
#include <optional>
#include <string>

#include "record/History.h"
#include "time/Date.h"

namespace bedwise::record {

// A night whose bedtime lies more than this many seconds after its wake time is not a night slept
// (the placeholders of a night not yet chosen are made that way) and stays out of the debt.
inline constexpr double kLeftOutGapSeconds = 72000.0;

// The one rule for a night: its hours slept (wake time - bedtime, negative when the wake time comes
// first), or nothing when the debt leaves it out: a date is missing, or the bedtime lies more than
// 72000 s after the wake time.
std::optional<double> countedNightHours(std::optional<Date> bedtime, std::optional<Date> wakeTime);

// Wanted sleep in hours as the record states it: hours + minutes / 60, in double, then single.
float wantedHoursFromRecord(std::int32_t wantHrs, std::int32_t wantMins);
// The wanted sleep the arithmetic uses: it divides by 24 - wanted hours, so the value is kept in
// 0.25 .. 23.75 hours (NaN counts as 8). The person's stored value is never changed.
inline constexpr float kLeastWantedHours = 0.25f;
inline constexpr float kMostWantedHours = 23.75f;
float wantedHoursForArithmetic(float wantTime);

// The stored form of a wanted sleep chosen on the set-up's stepper: whole hours (integer) and the
// minutes beyond them (single precision, stored as a real).
struct WantedSleep {
  std::int32_t hours = 0;
  float minutes = 0.0f;
};
WantedSleep splitWantedSleep(float wantTime);

// Sleep balance in hours over the counted nights of the paired histories (negative = sleep owed):
// slept - awake * w / (24 - w). No counted night gives 0. Always finite.
float calculateSleepDebt(const Histories& histories, float wantTime);

// "Sleep Debt = %d hrs %d mins" with the owed hours and minutes truncated toward zero; a balance
// in hand shows negative figures ('Sleep Debt = -1 hrs -15 mins').
std::string sleepDebtText(float debt);

// The figures of those texts, for screens that word them in the person's language.
struct HoursAndMinutes {
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
};
HoursAndMinutes sleepDebtFigures(float debt);
HoursAndMinutes stepperFigures(double hours);

// (debt / (24 * 14 * w / (24 - w)) + 1) * 100 in single precision, truncated; not clamped.
std::int32_t calculatePercentage(float debt, float wantTime);
std::string percentageText(std::int32_t percentage);  // 'Functioning at 87%'

// A stepper's value in hours as "%d hrs %d min" ('7 hrs 30 min').
std::string stepperText(double hours);

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
std::int32_t truncateToInt32(double v);

}  // namespace bedwise::record
