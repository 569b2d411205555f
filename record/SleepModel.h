#pragma once
// The home screen's sleep model, without widgets or store: the histories, the wanted sleep, the
// sleep debt, and tonight's bedtime and wake time with what confirming them changes and schedules.
// It takes and gives plain values; the screen reads the record into it and writes back what it says
// changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/AlarmPlan.h"
#include "record/History.h"
#include "record/SleepBalance.h"
#include "record/TonightTimes.h"
#include "time/Date.h"

namespace bedwise::record {

// What confirming one of tonight's times did.
struct Confirmation {
  Date confirmed{};                        // the instant of the confirmed time
  std::vector<NotificationKind> replaced;  // pending notifications of these kinds are cancelled first
  std::vector<PlannedNotification> scheduled;
  bool bedtimesChanged = false;  // a history to write back
  bool waketimesChanged = false;
  bool wakeTimeMoved = false;  // a confirmed bedtime moved tonight's wake time to the next morning
  bool nightClosed = false;    // the night chosen before was over and was closed first
};

class SleepModel {
 public:
  // The record's state at load. Repairs odd histories; a set flag whose entry 13 was not a date the
  // record held counts as not set. Gives whether the histories need writing back.
  struct Loaded {
    bool bedtimesChanged = false;
    bool waketimesChanged = false;
  };
  Loaded load(History bedtimes, History waketimes, bool bedtimeSet, bool waketimeSet, Kept kept, Date now);

  // The set-up's fourteen nights of the usual sleep (only in a history the record keeps; the other
  // stays placeholders). Both of tonight's times are unset after it.
  void seed(float usualHours, Date now);

  void setWantedHours(float wantTime) { wantTime_ = wantTime; }
  float wantedHours() const { return wantTime_; }
  void setDebt(float debt) { debt_ = debt; }
  float debt() const { return debt_; }
  // Recomputes the debt from the histories; gives it.
  float calculateSleepDebt();
  std::int32_t percentage() const { return calculatePercentage(debt_, wantTime_); }

  const Histories& histories() const { return histories_; }
  const Kept& kept() const { return kept_; }

  // Tonight's times, while chosen.
  bool bedtimeSet() const { return bedtimeSet_; }
  bool waketimeSet() const { return waketimeSet_; }
  std::optional<Date> bedtime() const;
  std::optional<Date> wakeTime() const;

  // A night's life: chosen (one or both times set) -> slept (sleep mode) -> closed. The chosen
  // night is over once its wake time has passed, or once its bedtime lies more than 6 hours back
  // with no wake time chosen (a bedtime that was never slept pairs with no later wake time). Closing
  // keeps its times in the histories and clears the set flags, so the next night never overwrites
  // it. True when it closed now.
  bool closeNightIfOver(Date now);
  // The wake time of the last night before the chosen one: a new bedtime never lies before it.
  std::optional<Date> lastClosedWakeTime() const;
  // The times the alarms of the chosen night (or of the night being slept) ring for.
  ChosenNight chosenNight(bool sleeping) const;
  // The last night closed (entry 13 when no night is chosen or slept), as far as it is real.
  ChosenNight livedNight(bool sleeping) const;

  // Closes an open night that is over, then records the time (see SleepModel's night life).
  Confirmation confirmBedtime(Date now, int hour, int minute);
  Confirmation confirmWakeTime(Date now, int hour, int minute);

  // Countdown starts: to tonight's bedtime (0 once it has passed), and in sleep mode to the wake
  // time of the night being slept (entry 13, which still holds it after the flags are cleared).
  std::optional<std::int32_t> secondsToBedtime(Date now) const;
  std::optional<Date> sleptNightWakeTime() const;
  std::optional<std::int32_t> secondsToWakeUp(Date now) const;
  // The amount of sleep between tonight's two times, once both are chosen.
  std::optional<std::string> sleepAmount() const;
  std::optional<HoursAndMinutes> sleepAmountFigures() const;

  // Going to sleep needs tonight's wake time; it ends the night's choosing. A night whose bedtime
  // was never chosen takes the moment of going to sleep as its bedtime, so it is counted.
  struct Sleep {
    bool started = false;  // false: refused, no wake time
    bool bedtimesChanged = false;
  };
  Sleep goToSleep(Date now);

 private:
  float wantTime_ = 0.0f;  // hours
  float debt_ = 0.0f;      // hours; negative = sleep owed
  bool bedtimeSet_ = false;
  bool waketimeSet_ = false;
  Histories histories_{History(kNights), History(kNights)};
  Kept kept_;
};

}  // namespace bedwise::record
