#include "record/Goals.h"

#include <cmath>
#include <cstddef>

namespace bedwise::record {
namespace {

bool slept(const Night& n) { return n.kind == NightKind::Counted && n.status == NightStatus::Slept; }

int minutesOf(double hours) { return static_cast<int>(std::lround(hours * 60.0)); }

}  // namespace

std::vector<Night> nightsSlept(const std::vector<Night>& nights) {
  std::vector<Night> out;
  for (const Night& n : nights)
    if (slept(n)) out.push_back(n);
  return out;
}

GoalFigures goalFigures(const std::vector<Night>& nights, float wantedHours) {
  GoalFigures g;
  // The evenings that are over: a planned night at the new end is not one yet, nor is the newest
  // evening while nothing is recorded for it (tonight, before bed).
  std::size_t end = nights.size();
  if (end > 0 && nights[end - 1].status == NightStatus::Missing) --end;
  while (end > 0 && nights[end - 1].status == NightStatus::Planned) --end;
  const std::vector<Night> over(nights.begin(), nights.begin() + static_cast<std::ptrdiff_t>(end));
  const std::vector<Night> real = nightsSlept(over);
  g.nightsSlept = static_cast<int>(real.size());

  if (g.nightsSlept >= kGoalLeastNights) {
    const std::size_t from = real.size() > kGoalAverageNights ? real.size() - kGoalAverageNights : 0;
    double sum = 0;
    for (std::size_t i = from; i < real.size(); ++i) sum += real[i].hoursSlept;
    g.averageMinutes = minutesOf(sum / static_cast<double>(real.size() - from));
  }

  if (!real.empty()) {
    int streak = 0;
    for (std::size_t i = over.size(); i > 0; --i) {
      const Night& n = over[i - 1];
      if (!slept(n) || n.hoursSlept + 1e-9 < static_cast<double>(wantedHours)) break;
      ++streak;
    }
    g.streak = streak;
  }

  // Debt of a week: what the nights slept in its evenings fell short of the wanted sleep (a longer
  // night pays some back), as the sleep debt weighs them.
  auto week = [&](std::size_t last, int& count) {
    double debt = 0;
    count = 0;
    for (std::size_t i = last >= kGoalWeek ? last - kGoalWeek : 0; i < last; ++i) {
      if (!slept(over[i])) continue;
      debt += static_cast<double>(wantedHours) - over[i].hoursSlept;
      ++count;
    }
    return debt;
  };
  if (over.size() >= 2 * kGoalWeek) {
    int thisCount = 0, lastCount = 0;
    const double thisWeek = week(over.size(), thisCount);
    const double lastWeek = week(over.size() - kGoalWeek, lastCount);
    if (thisCount >= kGoalLeastNights && lastCount >= kGoalLeastNights)
      g.debtChangeMinutes = minutesOf(thisWeek - lastWeek);
  }
  return g;
}

GoalFigures goalFigures(const store::StoredObject* record, Date now) {
  const HistoryView view = historyView(record, HistoryRange::ThreeMonths, now);
  return goalFigures(view.nights, wantedHoursOf(record));
}

}  // namespace bedwise::record
