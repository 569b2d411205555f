// The nights of the history: which count in the debt, the hours, the running debt, the CSV.
#include <gtest/gtest.h>

#include <algorithm>

#include "record/Nights.h"
#include "record/SleepBalance.h"
#include "record/SleepRecord.h"
#include "tests/support/LocalTime.h"
#include "tests/unit/record/FakeRecord.h"

namespace bedwise::record {
namespace {

using testing::localDate;

// Turns lists of bedtimes and wake times into fourteen nights, each with a kind, hours and running
// debt, and prints them as CSV. Most tests build an even history with steadyNights, overwrite
// single entries and pass it to nightsFrom; one goes through a fake record instead. Entry 13 is
// the newest night. Running debt is positive when sleep is owed, while calculateSleepDebt gives
// the same amount as a negative number. Dates are local and the CSV prints their offset, so the
// zone is pinned before each test.
class Nights : public ::testing::Test {
 protected:
  void SetUp() override { testing::pinTimeZone("America/New_York"); }
};

// Fourteen nights, night i starting on 2026-12-(1+i) at the bedtime given, lasting `hours`.
std::pair<std::vector<std::optional<Date>>, std::vector<std::optional<Date>>> steadyNights(int bedHour, double hours) {
  std::vector<std::optional<Date>> beds, wakes;
  for (int i = 0; i < 14; ++i) {
    const Date bed = localDate(2026, 12, 1 + i, bedHour, 0);
    beds.emplace_back(bed);
    wakes.emplace_back(addSeconds(bed, hours * 3600));
  }
  return {beds, wakes};
}

TEST_F(Nights, SevenHourNightsAgainstEightWantedRunUpTwentyOneHoursOfDebt) {
  const auto [beds, wakes] = steadyNights(23, 7.0);
  const auto nights = nightsFrom(beds, wakes, 8.0f);
  ASSERT_EQ(nights.size(), 14u);
  for (const Night& n : nights) {
    EXPECT_EQ(n.kind, NightKind::Counted);
    EXPECT_DOUBLE_EQ(n.hoursSlept, 7.0);
  }
  // One hour short of eight costs 24 / 16 hours a night.
  EXPECT_DOUBLE_EQ(nights[0].runningDebt, 1.5);
  // Fourteen nights at 1.5 hours each: 14 * 1.5 = 21.
  EXPECT_DOUBLE_EQ(nights[13].runningDebt, 21.0);
}

struct OneNight {
  const char* name;
  Date bed;
  std::optional<Date> wake;
  NightKind kind;
  // Expected hoursSlept; 0 for a night that is not counted.
  double hours;
};

// Only entry 13 varies, on top of ordinary eight-hour nights. A gap of -72000 s still counts, as
// -20 hours; exactly -72001 s marks a wake time not yet chosen, and a gap further back, such as
// -72500 s, is a night left out.
TEST_F(Nights, EachPairIsCountedLeftOutOrAPlaceholder) {
  const Date bed = localDate(2026, 12, 14, 23, 0);
  const OneNight cases[] = {
      {"ordinary", bed, addSeconds(bed, 8 * 3600), NightKind::Counted, 8.0},
      {"late", localDate(2026, 12, 15, 2, 0), localDate(2026, 12, 15, 9, 30), NightKind::Counted, 7.5},
      {"bedtime exactly 72000 s after the wake time still counts", bed, addSeconds(bed, -72000), NightKind::Counted,
       -20.0},
      {"bedtime more than 72000 s after the wake time", bed, addSeconds(bed, -72500), NightKind::LeftOut, 0.0},
      {"wake time not yet chosen", bed, addSeconds(bed, -72001), NightKind::Placeholder, 0.0},
      {"date lost from the history", bed, std::nullopt, NightKind::Placeholder, 0.0},
  };
  for (const OneNight& c : cases) {
    auto [beds, wakes] = steadyNights(23, 8.0);
    beds[13] = c.bed;
    wakes[13] = c.wake;
    const Night n = nightsFrom(beds, wakes, 8.0f)[13];
    EXPECT_EQ(n.kind, c.kind) << c.name;
    EXPECT_DOUBLE_EQ(n.hoursSlept, c.hours) << c.name;
  }
}

TEST_F(Nights, NightsLeftOutAddNoDebtAndShortHistoriesArePaddedAtTheOldEnd) {
  auto [beds, wakes] = steadyNights(23, 6.0);
  // Set before the erase: entry 5 moves to 3 when the two oldest go, and the padding brings it
  // back to 5, where the checks look.
  beds[5] = addSeconds(*wakes[5], 80000);  // left out
  beds.erase(beds.begin(), beds.begin() + 2);
  wakes.erase(wakes.begin(), wakes.begin() + 2);
  const auto nights = nightsFrom(beds, wakes, 8.0f);
  ASSERT_EQ(nights.size(), 14u);
  EXPECT_EQ(nights[0].kind, NightKind::Placeholder);
  EXPECT_EQ(nights[1].kind, NightKind::Placeholder);
  EXPECT_EQ(nights[13].bedtime, beds.back());  // tonight stays entry 13
  EXPECT_EQ(nights[5].kind, NightKind::LeftOut);
  EXPECT_DOUBLE_EQ(nights[5].runningDebt, nights[4].runningDebt);
  // Eleven counted six-hour nights, each 2 * 24 / 16 = 3 hours short: the home screen's debt.
  EXPECT_DOUBLE_EQ(nights[13].runningDebt, 33.0);
  // Two empty entries at the old end repeat the padding by hand, so both calculations see the same
  // fourteen pairs.
  std::vector<std::optional<Date>> paddedBeds(2), paddedWakes(2);
  paddedBeds.insert(paddedBeds.end(), beds.begin(), beds.end());
  paddedWakes.insert(paddedWakes.end(), wakes.begin(), wakes.end());
  EXPECT_FLOAT_EQ(calculateSleepDebt({paddedBeds, paddedWakes}, 8.0f), -33.0f);
}

TEST_F(Nights, ReadFromTheRecordWithItsWantedSleep) {
  testing::FakeRecord r;
  // Defaults go in first, so that the values written below replace them and not the reverse.
  for (auto& [k, v] : firstLaunchValues()) r.writeKey(k, v);
  r.writeKey(key::wantHrs, wire::Value(7));
  r.writeKey(key::wantMins, wire::Value(30.0));
  // Six hours asleep leave 18 awake, which call for 18 * 7.5 / 16.5 = 8.18 hours: 2.18 short a
  // night, 30.545 over fourteen.
  const auto [beds, wakes] = steadyNights(22, 6.0);
  wire::Array b, w;
  for (std::size_t i = 0; i < 14; ++i) {
    b.emplace_back(*beds[i]);
    w.emplace_back(*wakes[i]);
  }
  r.writeKey(key::bedtimes, wire::Value::array(b));
  r.writeKey(key::waketimes, wire::Value::array(w));
  EXPECT_FLOAT_EQ(wantedHoursOf(&r), 7.5f);
  // The home screen's figure for wanted 7.5 and usual 6: a debt of 30.545454 hours.
  EXPECT_NEAR(readNights(&r)[13].runningDebt, 30.545454, 1e-5);
  EXPECT_TRUE(readNights(nullptr).empty());
}

TEST_F(Nights, CsvHasOneRowANightWithIsoTimesAndPlainNumbers) {
  auto [beds, wakes] = steadyNights(23, 7.25);
  beds[11] = localDate(2026, 12, 13, 1, 5);  // after midnight: still the night of the 12th
  wakes[11] = localDate(2026, 12, 13, 8, 35);
  // 06:15 on the 14th plus 80000 s is 04:28:20 on the 15th, an hour that still belongs to the
  // evening of the 14th. Two rows therefore carry that date.
  beds[12] = addSeconds(*wakes[12], 80000);
  wakes[13] = addSeconds(*beds[13], -72001);
  const std::string csv = historyCsv(nightsFrom(beds, wakes, 8.0f));
  const std::string expectedStart =
      "date,night,bedtime,wake time,planned bedtime,planned wake time,hours,counted\r\n"
      "2026-12-01,slept,2026-12-01T23:00:00-05:00,2026-12-02T06:15:00-05:00,,,7.25,yes\r\n";
  EXPECT_EQ(csv.substr(0, expectedStart.size()), expectedStart);
  for (const char* row : {"2026-12-12,slept,2026-12-13T01:05:00-05:00,2026-12-13T08:35:00-05:00,,,7.50,yes",
                          "2026-12-14,slept,2026-12-15T04:28:20-05:00,2026-12-14T06:15:00-05:00,,,,no",
                          "2026-12-14,missing,2026-12-14T23:00:00-05:00,2026-12-14T02:59:59-05:00,,,,no"})
    EXPECT_NE(csv.find("\r\n" + std::string(row) + "\r\n"), std::string::npos) << row << "\n" << csv;
  // The header and fourteen nights, each line ended, the last one too.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 15);
}

}  // namespace
}  // namespace bedwise::record
