// Where the history chart draws the nights: the evening-to-morning axis, the bars of a late night,
// a night left out of the debt and a placeholder, the hours against the wanted sleep, the debt.
#include <gtest/gtest.h>

#include <functional>

#include "screens/history/HistoryChart.h"
#include "tests/support/LocalTime.h"

namespace bedwise::history {
namespace {

using record::Night;
using record::NightKind;
using testing::localDate;

class ChartGeometry_ : public ::testing::Test {
 protected:
  void SetUp() override { testing::pinTimeZone("Europe/Berlin"); }
};

// Fourteen nights 23:00 to 07:00 from 1 December; `edit` changes some before they are classified.
std::vector<Night> nights(
    const std::function<void(std::vector<std::optional<Date>>&, std::vector<std::optional<Date>>&)>& edit = {}) {
  std::vector<std::optional<Date>> beds, wakes;
  for (int i = 0; i < 14; ++i) {
    beds.emplace_back(localDate(2026, 12, 1 + i, 23, 0));
    wakes.emplace_back(localDate(2026, 12, 2 + i, 7, 0));
  }
  if (edit) edit(beds, wakes);
  return record::nightsFrom(beds, wakes, 8.0f);
}

TEST_F(ChartGeometry_, AxisRunsFromEveningToMorningAndWidensToTakeInEveryNight) {
  const struct {
    const char* name;
    int bedDay, bedHour, bedMinute, wakeDay, wakeHour, wakeMinute;
    double start, end;
  } cases[] = {
      {"ordinary nights keep 8 PM to 10 AM", 5, 23, 0, 6, 7, 0, 8, 22},
      {"an early evening starts it at 6 PM", 5, 18, 30, 6, 2, 0, 6, 22},
      {"a late morning ends it at noon", 6, 2, 0, 6, 11, 30, 8, 24},
      {"a day's sleep is cut at noon the day after", 6, 11, 0, 7, 20, 0, 8, 48},
  };
  for (const auto& c : cases) {
    const auto ns = nights([&](auto& beds, auto& wakes) {
      beds[4] = localDate(2026, 12, c.bedDay, c.bedHour, c.bedMinute);
      wakes[4] = localDate(2026, 12, c.wakeDay, c.wakeHour, c.wakeMinute);
    });
    ASSERT_EQ(ns[4].kind, NightKind::Counted) << c.name;
    const TimeAxis axis = timeAxisFor(ns);
    EXPECT_DOUBLE_EQ(axis.start, c.start) << c.name;
    EXPECT_DOUBLE_EQ(axis.end, c.end) << c.name;
  }
  EXPECT_EQ(axisClockHour(8), 20);
  EXPECT_EQ(axisClockHour(12), 0);
  EXPECT_EQ(axisClockHour(22), 10);
  EXPECT_EQ(axisClockHour(24), 12);
  EXPECT_EQ(axisClockHour(36), 0);
  EXPECT_EQ(axisClockHour(-4), 8);
}

TEST(ChartFigures, WholeMinutesTruncateTowardZero) {
  const struct {
    double hours;
    long minutes;
  } cases[] = {{8.0, 480}, {0.374, 22}, {-1.26, -75}, {-0.01, 0}, {1e12, 1000000000}, {-1e12, -1000000000}};
  for (const auto& c : cases) EXPECT_EQ(wholeMinutes(c.hours), c.minutes) << c.hours;
}

TEST_F(ChartGeometry_, ALateNightStartsLowerAndEachKindIsDrawnAsSuch) {
  const auto ns = nights([](auto& beds, auto& wakes) {
    beds[3] = localDate(2026, 12, 5, 2, 0);  // late: 02:00 to 08:00, six hours
    wakes[3] = localDate(2026, 12, 5, 8, 0);
    beds[6] = addSeconds(*wakes[6], 80000);     // left out of the debt
    wakes[13] = addSeconds(*beds[13], -72001);  // tonight's wake time not chosen yet
  });
  const ChartGeometry g = layoutChart(ns, 8.0f, 390, 480);
  ASSERT_EQ(g.columns.size(), 14u);
  const NightColumn& ordinary = g.columns[2];
  const NightColumn& late = g.columns[3];
  ASSERT_TRUE(ordinary.timeBar && late.timeBar);
  // 8 PM to 10 AM over the panel's height: three hours later is 3/14 of it lower.
  EXPECT_NEAR(late.timeBar->y - ordinary.timeBar->y, g.times.area.h * 3 / 14, 1e-9);
  EXPECT_NEAR(late.timeBar->h, ordinary.timeBar->h * 6 / 8, 1e-9);
  EXPECT_NEAR(ordinary.timeBar->y, g.times.area.y + g.times.area.h * 3 / 14, 1e-9);  // 11 PM

  // Hours against the wanted sleep: eight hours reach the wanted line exactly; six fall short.
  ASSERT_TRUE(ordinary.hoursBar && late.hoursBar);
  EXPECT_NEAR(ordinary.hoursBar->y, g.wantedY, 1e-9);
  EXPECT_FALSE(ordinary.shortOfWanted);
  EXPECT_TRUE(late.shortOfWanted);
  EXPECT_NEAR(late.hoursBar->h, ordinary.hoursBar->h * 6 / 8, 1e-9);
  EXPECT_NEAR(ordinary.hoursBar->bottom(), g.hours.area.bottom(), 1e-9);

  const NightColumn& leftOut = g.columns[6];
  EXPECT_EQ(leftOut.kind, NightKind::LeftOut);
  EXPECT_TRUE(leftOut.timeBar);    // its times are shown
  EXPECT_FALSE(leftOut.hoursBar);  // but no hours
  const NightColumn& tonight = g.columns[13];
  EXPECT_EQ(tonight.kind, NightKind::Placeholder);
  EXPECT_FALSE(tonight.timeBar);
  EXPECT_FALSE(tonight.hoursBar);

  // The running debt: the short night raises it, the nights after it at eight hours keep it.
  EXPECT_NEAR(g.columns[2].debt.y, g.debtZeroY, 1e-9);
  EXPECT_LT(g.columns[3].debt.y, g.debtZeroY);
  EXPECT_DOUBLE_EQ(g.columns[12].debt.y, g.columns[3].debt.y);
  EXPECT_EQ(g.columns[3].day, 4);  // the evening of 4 December, a Friday
  EXPECT_EQ(g.columns[3].weekday, 5);
}

TEST_F(ChartGeometry_, ColumnsTileThePlotAndATapFindsItsNight) {
  for (const auto& [w, h] : {std::pair{390.0, 480.0}, std::pair{100.0, 100.0}}) {
    const ChartGeometry g = layoutChart(nights(), 8.0f, w, h);
    const RectF first = g.columns.front().column;
    const RectF last = g.columns.back().column;
    EXPECT_GE(first.x, 0);
    EXPECT_LE(last.right(), std::max(w, kMinChartWidth) + 1e-9);
    EXPECT_LE(g.dayLabelsY + 20, std::max(h, kMinChartHeight));
    EXPECT_EQ(g.columnAt(g.columns[5].column.x + 1, g.hours.area.y + 1), 5);
    EXPECT_EQ(g.columnAt(1, g.hours.area.y + 1), -1);  // the label gutter
    EXPECT_LT(g.times.area.bottom(), g.hours.area.y);
    EXPECT_LT(g.hours.area.bottom(), g.debt.area.y);
  }
}

TEST_F(ChartGeometry_, FocusedNightTellsItsTimesAndHours) {
  const auto ns = nights([](auto& beds, auto& wakes) {
    wakes[1] = localDate(2026, 12, 3, 6, 45);
    beds[2] = addSeconds(*wakes[2], 80000);
    wakes[13] = addSeconds(*beds[13], -72001);
  });
  const NightRow row = nightRow(ns[1]);
  ASSERT_TRUE(row.date);
  EXPECT_EQ(row.date->weekday, 3);  // Wed 2 Dec
  EXPECT_EQ(row.date->day, 2);
  EXPECT_EQ(row.date->month, 11);
  EXPECT_EQ(row.kind, NightKind::Counted);
  ASSERT_TRUE(row.bedtime && row.waketime);
  EXPECT_EQ(row.bedtime->hour * 60 + row.bedtime->minute, 23 * 60);
  EXPECT_EQ(row.waketime->hour * 60 + row.waketime->minute, 6 * 60 + 45);
  EXPECT_EQ(row.minutesSlept, 7 * 60 + 45);
  EXPECT_EQ(row.debtMinutes, 22);  // 15 minutes short costs 15 * 24 / 16 minutes

  const NightRow leftOut = nightRow(ns[2]);  // Fri 4 Dec, 5:13 AM to 7:00 AM
  EXPECT_EQ(leftOut.kind, NightKind::LeftOut);
  EXPECT_EQ(leftOut.date->weekday, 5);
  ASSERT_TRUE(leftOut.bedtime);
  EXPECT_EQ(leftOut.bedtime->hour * 60 + leftOut.bedtime->minute, 5 * 60 + 13);
  EXPECT_FALSE(leftOut.minutesSlept);

  const NightRow tonight = nightRow(ns[13]);  // Mon 14 Dec, no night recorded
  EXPECT_EQ(tonight.kind, NightKind::Placeholder);
  EXPECT_EQ(tonight.date->day, 14);
  EXPECT_FALSE(tonight.bedtime);
  EXPECT_FALSE(tonight.minutesSlept);
}

}  // namespace
}  // namespace bedwise::history
