// The goals' figures from the person's nights: enough nights or none, set-up nights left out, the
// streak broken by a short, missing or not-slept night, the week's debt against the week before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/Goals.h"

namespace bedwise::record {
namespace {

// One evening each: 'h' hours slept as a digit ("8" eight hours), '-' missing, 'x' not slept,
// 's' a set-up night of 8 hours, 'p' planned (not over yet), 'L' a night left out of the debt.
std::vector<Night> evenings(const std::string& pattern, double extraMinutes = 0) {
  std::vector<Night> out;
  for (char c : pattern) {
    Night n;
    n.index = out.size();
    if (c >= '0' && c <= '9') {
      n.kind = NightKind::Counted;
      n.status = NightStatus::Slept;
      n.hoursSlept = (c - '0') + extraMinutes / 60.0;
    } else if (c == 's') {
      n.kind = NightKind::Counted;
      n.status = NightStatus::Seeded;
      n.hoursSlept = 8;
    } else if (c == 'x') {
      n.status = NightStatus::NotSlept;
    } else if (c == 'p') {
      n.status = NightStatus::Planned;
    } else if (c == 'L') {
      n.kind = NightKind::LeftOut;
      n.status = NightStatus::Slept;
    }
    out.push_back(n);
  }
  return out;
}

struct Case {
  const char* name;
  std::string nights;
  std::optional<int> average, streak, debtChange;
};

TEST(Goals, FiguresFromThePersonsNights) {
  const Case cases[] = {
      {"new person: nothing", "", std::nullopt, std::nullopt, std::nullopt},
      {"set-up nights are not theirs", "sssssssssssssss", std::nullopt, std::nullopt, std::nullopt},
      {"two nights: too few for an average", "ss87", std::nullopt, 0, std::nullopt},
      {"three nights", "786", 7 * 60, 0, std::nullopt},
      {"streak back to the first short night", "6888", 7 * 60 + 30, 3, std::nullopt},
      {"tonight planned is passed over", "888p", 8 * 60, 3, std::nullopt},
      {"a missing evening ends the streak", "88-8", 8 * 60, 1, std::nullopt},
      {"but not tonight's, before bed", "888-", 8 * 60, 3, std::nullopt},
      {"not slept ends it too", "88x8", 8 * 60, 1, std::nullopt},
      {"left-out night ends it and is not averaged", "88L8", 8 * 60, 1, std::nullopt},
      // The last 14 nights slept only: the four 4-hour nights before them do not count.
      {"average of the last fourteen",
       "4444"
       "99999999999999",
       9 * 60, 14, 0},
      // Last week 7 nights of 6 h (14 h owed on 8), this week 7 of 7 h (7 h owed): 7 h less.
      {"debt down against the week before", "66666667777777", 6 * 60 + 30, 0, -7 * 60},
      {"debt up", "88888886666666", 7 * 60, 0, 14 * 60},
      {"too few nights last week", "--6-6--7777777", 6 * 60 + 47, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GoalFigures g = goalFigures(evenings(c.nights), 8.0f);
    EXPECT_EQ(g.averageMinutes, c.average);
    EXPECT_EQ(g.streak, c.streak);
    EXPECT_EQ(g.debtChangeMinutes, c.debtChange);
  }
}

TEST(Goals, StreakCountsNightsAtTheWantedSleepToTheMinute) {
  // 7 h 59 min on 8 wanted is short; 8 h exactly is at it.
  EXPECT_EQ(goalFigures(evenings("8887", 59), 8.0f).streak, 0);
  EXPECT_EQ(goalFigures(evenings("7778", 0), 8.0f).streak, 1);
  EXPECT_EQ(goalFigures(evenings("777", 30), 7.5f).streak, 3);
  EXPECT_EQ(nightsSlept(evenings("s8-x7p")).size(), 2u);
}

}  // namespace
}  // namespace bedwise::record
