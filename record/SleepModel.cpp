#include "record/SleepModel.h"

#include <algorithm>

namespace bedwise::record {

namespace {

std::optional<Date> tonightOf(const History& history) {
  if (history.size() < kNights) return std::nullopt;
  return history[kTonight];
}

}  // namespace

SleepModel::Loaded SleepModel::load(History bedtimes, History waketimes, bool bedtimeSet, bool waketimeSet, Kept kept,
                                    Date now) {
  kept_ = kept;
  Repaired r = repairHistories(std::move(bedtimes), std::move(waketimes), kept, now);
  histories_ = std::move(r.histories);
  bedtimeSet_ = bedtimeSet && r.bedtimeTonightReal;
  waketimeSet_ = waketimeSet && r.waketimeTonightReal;
  return {r.bedtimesChanged, r.waketimesChanged};
}

void SleepModel::seed(float usualHours, Date now) {
  histories_ = seedHistories(now, usualHours);
  if (!kept_.bedtimes) histories_.bedtimes.assign(kNights, std::nullopt);
  if (!kept_.waketimes) histories_.waketimes.assign(kNights, std::nullopt);
  fillPlaceholders(histories_, now);
  bedtimeSet_ = false;
  waketimeSet_ = false;
}

float SleepModel::calculateSleepDebt() {
  debt_ = record::calculateSleepDebt(histories_, wantTime_);
  return debt_;
}

std::optional<Date> SleepModel::bedtime() const { return bedtimeSet_ ? tonightOf(histories_.bedtimes) : std::nullopt; }

std::optional<Date> SleepModel::wakeTime() const {
  return waketimeSet_ ? tonightOf(histories_.waketimes) : std::nullopt;
}

bool SleepModel::closeNightIfOver(Date now) {
  if (!bedtimeSet_ && !waketimeSet_) return false;
  const auto wake = wakeTime();
  const auto bed = bedtime();
  const bool over = wake ? *wake <= now : (bed && *bed <= addSeconds(now, -kBedtimeLookBackSeconds));
  if (!over) return false;
  bedtimeSet_ = false;
  waketimeSet_ = false;
  return true;
}

std::optional<Date> SleepModel::lastClosedWakeTime() const {
  const History& wakes = histories_.waketimes;
  if (wakes.size() < kNights) return std::nullopt;
  const bool open = bedtimeSet_ || waketimeSet_;
  return open ? wakes[kTonight - 1] : wakes[kTonight];
}

ChosenNight SleepModel::chosenNight(bool sleeping) const {
  if (sleeping) return {std::nullopt, sleptNightWakeTime()};
  return {bedtime(), wakeTime()};
}

ChosenNight SleepModel::livedNight(bool sleeping) const {
  if (sleeping || bedtimeSet_ || waketimeSet_) return {};
  const auto bed = tonightOf(histories_.bedtimes);
  const auto wake = tonightOf(histories_.waketimes);
  // One half is a placeholder (the time never chosen), 20 hours from the other: a placeholder
  // bedtime would lie ahead of its wake time and could silence the plan's next evening, so only
  // the wake time stands for the night (a placeholder wake time lies behind its bedtime, which is
  // long past by the time such a night closes).
  if (bed && wake && !countedNightHours(bed, wake)) return {std::nullopt, wake};
  return {bed, wake};
}

Confirmation SleepModel::confirmBedtime(Date now, int hour, int minute) {
  Confirmation c;
  c.nightClosed = closeNightIfOver(now);
  const bool startsNight = !bedtimeSet_ && !waketimeSet_;
  // Within the look-back, but never before the last night's wake time: times confirmed on waking
  // plan the coming night, not the one just slept.
  Date from = addSeconds(now, -kBedtimeLookBackSeconds);
  if (const auto lastWake = lastClosedWakeTime(); lastWake && *lastWake > from && *lastWake <= now) from = *lastWake;
  const Date bed = nextOccurrenceAfter(from, hour, minute);
  recordTonight(histories_.bedtimes, histories_.waketimes, bed, startsNight, -kPlaceholderGapSeconds);
  bedtimeSet_ = true;
  c.confirmed = bed;
  c.bedtimesChanged = true;
  c.waketimesChanged = startsNight;
  c.replaced = {NotificationKind::Bedtime, NotificationKind::EarlyBedtime};
  // A bedtime already passed is tonight's all the same: nothing to remind of any more.
  if (bed > now) c.scheduled.push_back({NotificationKind::Bedtime, bed, kBedtimeBody, ""});
  const Date early = addSeconds(bed, -kEarlyBedtimeLeadSeconds);
  if (secondsBetween(now, early) / 60.0 > 30.0)
    c.scheduled.push_back({NotificationKind::EarlyBedtime, early, kEarlyBedtimeBody, ""});

  // The wake time chosen earlier belongs to the morning after this bedtime; its alarm goes with it.
  if (const auto wake = wakeTime(); wake && !wakeTimeBelongsTo(bed, *wake)) {
    const Date moved = wakeTimeAfter(bed, *wake);
    histories_.waketimes[kTonight] = moved;
    c.waketimesChanged = true;
    c.wakeTimeMoved = true;
    c.replaced.push_back(NotificationKind::Wake);
    if (moved > now) c.scheduled.push_back({NotificationKind::Wake, moved, kWakeBody, kAlarmSound});
  }
  return c;
}

Confirmation SleepModel::confirmWakeTime(Date now, int hour, int minute) {
  Confirmation c;
  c.nightClosed = closeNightIfOver(now);
  const bool startsNight = !bedtimeSet_ && !waketimeSet_;
  const Date wake = wakeTimeOccurrence(now, hour, minute, bedtimeOfThisNight(now, bedtime()));
  recordTonight(histories_.waketimes, histories_.bedtimes, wake, startsNight, kPlaceholderGapSeconds);
  waketimeSet_ = true;
  c.confirmed = wake;
  c.waketimesChanged = true;
  c.bedtimesChanged = startsNight;
  c.replaced = {NotificationKind::Wake};
  if (wake > now) c.scheduled.push_back({NotificationKind::Wake, wake, kWakeBody, kAlarmSound});
  return c;
}

std::optional<std::int32_t> SleepModel::secondsToBedtime(Date now) const {
  const auto bed = bedtime();
  if (!bed) return std::nullopt;
  return secondsUntil(now, *bed);
}

std::optional<Date> SleepModel::sleptNightWakeTime() const { return tonightOf(histories_.waketimes); }

std::optional<std::int32_t> SleepModel::secondsToWakeUp(Date now) const {
  const auto wake = sleptNightWakeTime();
  if (!wake) return std::nullopt;
  return secondsUntil(now, *wake);
}

std::optional<std::string> SleepModel::sleepAmount() const {
  const auto bed = bedtime();
  const auto wake = wakeTime();
  if (!bed || !wake) return std::nullopt;
  return sleepAmountText(*bed, *wake);
}

std::optional<HoursAndMinutes> SleepModel::sleepAmountFigures() const {
  const auto bed = bedtime();
  const auto wake = wakeTime();
  if (!bed || !wake) return std::nullopt;
  return record::sleepAmountFigures(*bed, *wake);
}

SleepModel::Sleep SleepModel::goToSleep(Date now) {
  Sleep s;
  if (!waketimeSet_) return s;
  if (!bedtimeSet_ && histories_.bedtimes.size() >= kNights) {
    // Never more than a day before the wake time (which the 25-hour day of a clock change allows).
    const Date wake = *wakeTime();
    histories_.bedtimes[kTonight] = std::clamp(now, addSeconds(wake, -86400.0), wake);
    s.bedtimesChanged = true;
  }
  waketimeSet_ = false;
  bedtimeSet_ = false;
  s.started = true;
  return s;
}

}  // namespace bedwise::record
