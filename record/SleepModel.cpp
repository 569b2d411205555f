#include "record/SleepModel.h"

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

Confirmation SleepModel::confirmBedtime(Date now, int hour, int minute) {
  Confirmation c;
  const bool startsNight = !bedtimeSet_ && !waketimeSet_;
  const Date bed = bedtimeOccurrence(now, hour, minute);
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

bool SleepModel::goToSleep() {
  if (!waketimeSet_) return false;
  waketimeSet_ = false;
  bedtimeSet_ = false;
  return true;
}

}  // namespace bedwise::record
