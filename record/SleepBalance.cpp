/*
 * Works out which nights count, what they add up to and how that reads as figures and text. One
 * helper measures the gap for both the debt and the hours of a single night, so the two follow the
 * same rule. Balances are negative when sleep is owed; the debt's figures turn the sign round.
 */
#include "record/SleepBalance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace bedwise::record {

namespace {

// bedtime - wake time in seconds, or nothing when the night is left out.
std::optional<double> countedGapSeconds(std::optional<Date> bedtime, std::optional<Date> wakeTime) {
  if (!bedtime || !wakeTime) return std::nullopt;
  // In double before subtracting: far-apart dates would overflow 64-bit milliseconds.
  const double d = (static_cast<double>(millisOf(*bedtime)) - static_cast<double>(millisOf(*wakeTime))) / 1000.0;
  // Exactly 72000 s still counts, as -20 hours slept.
  if (d > kLeftOutGapSeconds) return std::nullopt;
  return d;
}

float toSingle(double v) {
  if (std::isnan(v)) return 0.0f;
  // Casting a double beyond float's range is undefined, so the value is clamped first.
  return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace

std::int32_t truncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  // The limits are tested before the cast, which is undefined for a value out of range.
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::optional<double> countedNightHours(std::optional<Date> bedtime, std::optional<Date> wakeTime) {
  const auto d = countedGapSeconds(bedtime, wakeTime);
  if (!d) return std::nullopt;
  // Bed 23:00 and wake 07:00 give a gap of -28800 s, so the sign is turned: 8 hours.
  return -*d / 3600.0;
}

float wantedHoursFromRecord(std::int32_t wantHrs, std::int32_t wantMins) {
  return static_cast<float>(static_cast<double>(wantHrs) + static_cast<double>(wantMins) / 60.0);
}

float wantedHoursForArithmetic(float wantTime) {
  if (std::isnan(wantTime)) return 8.0f;
  return std::clamp(wantTime, kLeastWantedHours, kMostWantedHours);
}

WantedSleep splitWantedSleep(float wantTime) {
  const float whole = std::trunc(wantTime);
  return {truncateToInt32(whole), (wantTime - whole) * 60.0f};
}

float calculateSleepDebt(const Histories& histories, float wantTime) {
  const float want = wantedHoursForArithmetic(wantTime);
  const std::size_t nights = std::min(histories.bedtimes.size(), histories.waketimes.size());
  std::int32_t n = 0;
  double asleep = 0.0;  // seconds
  for (std::size_t i = 0; i < nights; ++i) {
    const auto d = countedGapSeconds(histories.bedtimes[i], histories.waketimes[i]);
    if (!d) continue;
    ++n;
    asleep -= *d;
  }
  const double slept = asleep / 3600.0;
  // Two nights of 7 hours at 8 wanted: 14 asleep and 34 awake, which call for 34 * 8 / 16 = 17, so
  // the balance is -3.
  const double awake = static_cast<double>(n * 24) - slept;
  const double called = awake * static_cast<double>(want) / static_cast<double>(24.0f - want);
  return toSingle(slept - called);
}

HoursAndMinutes sleepDebtFigures(float debt) {
  const std::int32_t h = truncateToInt32(-debt);
  // A debt of -1.25 gives 1 hour and (-1.25 + 1) * -60 = 15 minutes; 1.25 in hand gives -1 and
  // -15.
  const float minutes = (debt + static_cast<float>(h)) * -60.0f;
  return {h, truncateToInt32(minutes)};
}

std::string sleepDebtText(float debt) {
  const HoursAndMinutes f = sleepDebtFigures(debt);
  char buf[64];
  std::snprintf(buf, sizeof buf, "Sleep Debt = %d hrs %d mins", f.hours, f.minutes);
  return buf;
}

std::int32_t calculatePercentage(float debt, float wantTime) {
  const float want = wantedHoursForArithmetic(wantTime);
  const float r = want / (24.0f - want);
  // The sleep that fourteen days without any would call for. At 8 wanted hours r is 0.5 and most
  // is 168, so a debt of -21 gives 0.875 and 87 percent.
  const float most = (0.0f - r * 24.0f) * -14.0f;
  return truncateToInt32((debt / most + 1.0f) * 100.0f);
}

std::string percentageText(std::int32_t percentage) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "Functioning at %d%%", percentage);
  return buf;
}

HoursAndMinutes stepperFigures(double hours) {
  const std::int32_t h = truncateToInt32(hours);
  return {h, truncateToInt32((hours - h) * 60.0)};
}

std::string stepperText(double hours) {
  const HoursAndMinutes f = stepperFigures(hours);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d hrs %d min", f.hours, f.minutes);
  return buf;
}

}  // namespace bedwise::record
