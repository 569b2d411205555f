#pragma once
// The goals screen's figures, from the person's own nights: the average sleep of the last fourteen
// nights slept, the current streak of nights at or above the wanted sleep, and how the week's sleep
// debt compares with the week before. Set-up nights are not the person's and count for none of them;
// too few nights give no figure ("not enough nights yet") rather than a made-up one.
#include <optional>
#include <vector>

#include "record/Nights.h"
#include "store/StoredObject.h"
#include "time/Date.h"

namespace bedwise::record {

// The nights the figures are taken over and the least number of them each figure needs.
inline constexpr int kGoalAverageNights = 14;
inline constexpr int kGoalLeastNights = 3;  // for the average, and in each week for the debt change
inline constexpr int kGoalWeek = 7;         // evenings

struct GoalFigures {
  int nightsSlept = 0;                   // the person's nights the log counts, in the nights given
  std::optional<int> averageMinutes;     // over the last (up to) 14 of them; none below kGoalLeastNights
  std::optional<int> streak;             // nights in a row, newest first, each at or above the wanted
                                         // sleep; none before the first night slept
  std::optional<int> debtChangeMinutes;  // the last 7 evenings' debt less the 7 before (negative:
                                         // less owed than the week before); none below kGoalLeastNights
                                         // slept in either week
};

// From a view's nights (oldest first, one an evening, as historyView gives them for the long
// ranges). A night not over yet at the new end (planned, or the newest evening with nothing
// recorded) is passed over; a missing, not slept or short night ends the streak.
GoalFigures goalFigures(const std::vector<Night>& nights, float wantedHours);
// From the record: the log's last 90 evenings up to `now`.
GoalFigures goalFigures(const store::StoredObject* record, Date now);

// The person's nights slept among those, newest last (for the goals' log table).
std::vector<Night> nightsSlept(const std::vector<Night>& nights);

}  // namespace bedwise::record
