// The sleep balance: which nights count, the debt, the percentage and their texts, from the
// set-up's seeded history and from odd histories.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "LocalTime.h"
#include "SleepNights.h"
#include "record/History.h"
#include "record/SleepBalance.h"

namespace bedwise::testing {
namespace {

using namespace bedwise::record;

// Checks the arithmetic from a pair of dates to the texts on screen: whether a pair counts as a
// night, the balance over fourteen nights, and the percentage and wording made from it. Histories
// come from seedHistories, as at set-up, or from nightsOf, and the damaged ones pass through
// repairHistories before the debt is calculated. A balance is negative when sleep is owed and
// positive when there is a surplus. Each counted night adds the hours slept less the hours its
// waking time calls for, which is awake * wanted / (24 - wanted).
struct NightCase {
  const char* name;
  double wakeAfterBedSeconds;  // wake time - bedtime
  std::optional<double> hours;
};

class NightRuleTest : public ::testing::TestWithParam<NightCase> {};

// The gap between the two dates decides, and there is no upper limit: seventeen hours count like
// eight. A wake time before the bedtime still counts, with negative hours, down to and including
// -72000 s.
TEST_P(NightRuleTest, CountsANightUnlessItsBedtimeLiesTwentyHoursAfterItsWakeTime) {
  const NightCase& c = GetParam();
  const Date bed = dateFromMillis(1705370400000);
  const auto hours = countedNightHours(bed, addSeconds(bed, c.wakeAfterBedSeconds));
  // Stops the test if only one side has a value, so that the dereference below never meets an
  // empty optional.
  ASSERT_EQ(hours.has_value(), c.hours.has_value());
  if (c.hours) {
    EXPECT_DOUBLE_EQ(*hours, *c.hours);
  }
}

// The last two rows lie one second apart on either side of the limit: -72000 / 3600 = -20 hours
// counts, -72001 s does not. The names become part of the test names, where googletest takes no
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Nights, NightRuleTest,
                         ::testing::Values(NightCase{"eightHours", 8 * 3600.0, 8.0},
                                           NightCase{"seventeenHours", 17 * 3600.0, 17.0},
                                           NightCase{"wakeBeforeBedIsNegative", -16 * 3600.0, -16.0},
                                           NightCase{"exactlyTheLimitCounts", -72000.0, -20.0},
                                           NightCase{"placeholderIsLeftOut", -72001.0, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// One side is missing in each call, so an absent bedtime and an absent wake time are checked
// apart.
TEST(NightRule, AMissingDateIsNoNight) {
  const Date d = dateFromMillis(0);
  EXPECT_FALSE(countedNightHours(std::nullopt, d));
  EXPECT_FALSE(countedNightHours(d, std::nullopt));
}

// The set-up's worked examples: fourteen nights of the usual sleep against the wanted sleep.
struct SetUpCase {
  const char* name;
  float want, usual;
  // Negative when sleep is owed; debtText shows it with the sign turned round.
  float debt;
  const char* debtText;
  // Cut to a whole number, not rounded: 87.5 gives 87 and 112.5 gives 112.
  int percent;
};

class SetUpDebtTest : public ::testing::TestWithParam<SetUpCase> {};

// Follows one seeded history through the whole chain. For 7 hours against 8, a night gives 7 - 17
// * 8 / 16 = -1.5, fourteen give -21, and 1 - 21 / 168 = 87.5% is shown as 87, where 168 is the
// debt of fourteen nights without any sleep.
TEST_P(SetUpDebtTest, SeededHistoryGivesTheDebtAndPercentage) {
  const SetUpCase& c = GetParam();
  const Histories h = seedHistories(onMonday(21, 0), c.usual);
  const float debt = calculateSleepDebt(h, c.want);
  EXPECT_FLOAT_EQ(debt, c.debt);
  EXPECT_EQ(sleepDebtText(debt), c.debtText);
  EXPECT_EQ(calculatePercentage(debt, c.want), c.percent);
  EXPECT_EQ(percentageText(calculatePercentage(debt, c.want)), "Functioning at " + std::to_string(c.percent) + "%");
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, SetUpDebtTest,
    ::testing::Values(SetUpCase{"want8_usual7", 8.0f, 7.0f, -21.0f, "Sleep Debt = 21 hrs 0 mins", 87},
                      SetUpCase{"want8_usual8", 8.0f, 8.0f, 0.0f, "Sleep Debt = 0 hrs 0 mins", 100},
                      SetUpCase{"want8_usual9", 8.0f, 9.0f, 21.0f, "Sleep Debt = -21 hrs 0 mins", 112},
                      SetUpCase{"want8_usual6", 8.0f, 6.0f, -42.0f, "Sleep Debt = 42 hrs 0 mins", 75},
                      SetUpCase{"want7h30_usual6", 7.5f, 6.0f, -30.545454f, "Sleep Debt = 30 hrs 32 mins", 80}),
    [](const auto& info) { return std::string(info.param.name); });

// Bedtimes lie whole days before the set-up, fourteen for entry 0 (14 * 86400 = 1209600 s) and one
// for entry 13. Each wake time follows 7.5 hours, or 27000 s, later: 1209600 - 27000 = 1182600 and
// 86400 - 27000 = 59400.
TEST(SetUpSeeding, NightsEndOneDayBeforeTheSetUpAndLastTheUsualSleep) {
  const Date now = onMonday(21, 0, 0);
  const Histories h = seedHistories(now, 7.5f);
  ASSERT_EQ(h.bedtimes.size(), kNights);
  ASSERT_EQ(h.waketimes.size(), kNights);
  EXPECT_DOUBLE_EQ(secondsBetween(*h.bedtimes[0], now), 1209600.0);
  EXPECT_DOUBLE_EQ(secondsBetween(*h.waketimes[0], now), 1182600.0);
  EXPECT_DOUBLE_EQ(secondsBetween(*h.bedtimes[13], now), 86400.0);
  EXPECT_DOUBLE_EQ(secondsBetween(*h.waketimes[13], now), 59400.0);
}

// The two parts must join again without loss: 7.5 splits into 7 and 30, and 7 with 45 minutes
// reads back as 7.75.
TEST(SetUpSeeding, WantedSleepIsStoredAsWholeHoursAndRealMinutes) {
  EXPECT_EQ(splitWantedSleep(7.5f).hours, 7);
  EXPECT_FLOAT_EQ(splitWantedSleep(7.5f).minutes, 30.0f);
  EXPECT_EQ(splitWantedSleep(8.0f).hours, 8);
  EXPECT_FLOAT_EQ(splitWantedSleep(8.0f).minutes, 0.0f);
  EXPECT_FLOAT_EQ(wantedHoursFromRecord(7, 45), 7.75f);
  // The first element names std::pair and so fixes the list's type; the bare braces after it
  // convert to that.
  for (auto [v, text] : {std::pair{7.5, "7 hrs 30 min"}, {8.0, "8 hrs 0 min"}, {7.25, "7 hrs 15 min"}})
    EXPECT_EQ(stepperText(v), text);
}

struct DebtTextCase {
  float debt;
  const char* text;
};

// Hours and minutes are cut separately and both carry the sign, so a surplus of 1.25 reads -1 hrs
// -15 mins. The first row gives 41 and not 42 minutes because 10.7f is stored slightly below 10.7,
// and 0.7 of an hour then falls just short of 42.
TEST(DebtText, TruncatesHoursAndMinutesTowardZero) {
  for (const DebtTextCase& c :
       {DebtTextCase{-10.7f, "Sleep Debt = 10 hrs 41 mins"}, DebtTextCase{-3.5f, "Sleep Debt = 3 hrs 30 mins"},
        DebtTextCase{-0.25f, "Sleep Debt = 0 hrs 15 mins"}, DebtTextCase{1.25f, "Sleep Debt = -1 hrs -15 mins"},
        DebtTextCase{0.0f, "Sleep Debt = 0 hrs 0 mins"}})
    EXPECT_EQ(sleepDebtText(c.debt), c.text) << c.debt;
}

// Against 8 wanted hours, fourteen nights without sleep owe 14 * 24 * 8 / 16 = 168 hours, which is
// 0%. A debt of 252 is one and a half times that, hence -50%.
TEST(Percentage, IsNotClampedAndSurvivesAnyWantedSleep) {
  EXPECT_EQ(calculatePercentage(-168.0f, 8.0f), 0);
  EXPECT_EQ(calculatePercentage(-252.0f, 8.0f), -50);
  // The arithmetic divides by 24 - wanted; odd wanted sleeps are clamped for it, never divided by 0.
  for (float want : {0.0f, 24.0f, 30.0f, -3.0f, NAN, 1e30f}) {
    const Histories h = seedHistories(onMonday(21, 0), 7.0f);
    const float debt = calculateSleepDebt(h, want);
    EXPECT_TRUE(std::isfinite(debt)) << want;
    EXPECT_NO_THROW(calculatePercentage(debt, want));
  }
  // The limits stay a quarter of an hour inside 0 and 24, so 24 - wanted is at least 0.25.
  EXPECT_FLOAT_EQ(wantedHoursForArithmetic(0.0f), 0.25f);
  EXPECT_FLOAT_EQ(wantedHoursForArithmetic(24.0f), 23.75f);
}

// Odd histories, as another client or a partial save could leave them: after the repair they hold
// fourteen paired entries each and only real nights count.
struct OddCase {
  const char* name;
  // Called inside the test body, so the dates are made when the test runs and not while the cases
  // are being registered.
  std::function<Histories()> stored;  // as read from the record
  // False for a side whose stored value was not an array. That side is filled with placeholders
  // but not reported as changed.
  Kept kept;
  float debt;  // against a wanted 8 hours
  // Whether the repair must report each side as altered; padding, trimming and replacing a missing
  // date all count.
  bool bedtimesChanged, waketimesChanged;
};
// googletest finds this by the argument's type and prints the name in failures; otherwise it would
// dump the struct's bytes.
void PrintTo(const OddCase& c, std::ostream* os) { *os << c.name; }

// Three real 7-hour nights against a wanted 8: slept 21 h, awake 51 h, called 25.5 h.
constexpr float kThreeNights = -4.5f;

// Needs n no larger than h.size(), or the range would start before the first entry. Both iterators
// come from the same by-value copy.
History newest(History h, std::size_t n) { return History(h.end() - static_cast<long>(n), h.end()); }

class OddHistoryTest : public ::testing::TestWithParam<OddCase> {};

// After the repair every slot holds a date, so the lists alone do not show which nights are real.
// The debt does: a pair with a placeholder in it must add nothing.
TEST_P(OddHistoryTest, RepairsIntoFourteenPairedNightsAndCountsOnlyRealOnes) {
  const OddCase& c = GetParam();
  const Histories stored = c.stored();
  // The stored histories are passed unaltered, and the result is compared with them further down.
  const Repaired r = repairHistories(stored.bedtimes, stored.waketimes, c.kept, onMonday(21, 0));
  ASSERT_EQ(r.histories.bedtimes.size(), kNights);
  ASSERT_EQ(r.histories.waketimes.size(), kNights);
  for (std::size_t i = 0; i < kNights; ++i) {
    EXPECT_TRUE(r.histories.bedtimes[i].has_value()) << i;
    EXPECT_TRUE(r.histories.waketimes[i].has_value()) << i;
  }
  const float debt = calculateSleepDebt(r.histories, 8.0f);
  EXPECT_FLOAT_EQ(debt, c.debt);
  EXPECT_EQ(r.bedtimesChanged, c.bedtimesChanged);
  EXPECT_EQ(r.waketimesChanged, c.waketimesChanged);
  // Newest pairs with newest: the last real entries stay at the new end.
  if (c.kept.bedtimes && !stored.bedtimes.empty() && stored.bedtimes.back()) {
    EXPECT_EQ(r.histories.bedtimes.back(), stored.bedtimes.back());
  }
  if (c.kept.waketimes && !stored.waketimes.empty() && stored.waketimes.back()) {
    EXPECT_EQ(r.histories.waketimes.back(), stored.waketimes.back());
  }
}

// Undamaged, these give 14 * -1.5 = -21, the figure the cases without lost nights expect.
Histories sevenHourNights() { return nightsOf(onMonday(21, 0), 7.0); }

INSTANTIATE_TEST_SUITE_P(
    Records, OddHistoryTest,
    ::testing::Values(OddCase{"intact", sevenHourNights, {}, -21.0f, false, false},
                      OddCase{"threeBedtimesFourteenWakeTimes",
                              [] {
                                auto h = sevenHourNights();
                                // Eleven bedtimes are missing at the old end. Padding there leaves
                                // the last three paired with their own wake times; padding at the
                                // new end would pair them with the wrong nights.
                                return Histories{newest(h.bedtimes, 3), h.waketimes};
                              },
                              {},
                              kThreeNights,
                              true,
                              false},
                      OddCase{"fourteenBedtimesThreeWakeTimes",
                              [] {
                                auto h = sevenHourNights();
                                return Histories{h.bedtimes, newest(h.waketimes, 3)};
                              },
                              {},
                              kThreeNights,
                              false,
                              true},
                      OddCase{"bothShort",
                              [] {
                                auto h = sevenHourNights();
                                return Histories{newest(h.bedtimes, 3), newest(h.waketimes, 3)};
                              },
                              {},
                              kThreeNights,
                              true,
                              true},
                      OddCase{"bothEmpty", [] { return Histories{}; }, {}, 0.0f, true, true},
                      OddCase{"longerThanFourteen",
                              [] {
                                // Three-hour nights, so that keeping one by mistake would show:
                                // each gives 3 - 21 * 8 / 16 = -7.5 in place of -1.5.
                                auto older = nightsOf(addSeconds(onMonday(21, 0), -5 * 86400.0), 3.0);
                                auto h = sevenHourNights();
                                // Both lists grow by the same five entries at the front, which
                                // keeps the pairs aligned at nineteen; the repair has to drop
                                // those five.
                                h.bedtimes.insert(h.bedtimes.begin(), older.bedtimes.begin(),
                                                  older.bedtimes.begin() + 5);
                                h.waketimes.insert(h.waketimes.begin(), older.waketimes.begin(),
                                                   older.waketimes.begin() + 5);
                                return h;
                              },
                              {},
                              -21.0f,
                              true,
                              true},
                      OddCase{"elevenWakeTimesNotDates",
                              [] {
                                auto h = sevenHourNights();
                                // The list keeps its length of fourteen, so here the repair
                                // replaces entries where they stand and adds none.
                                for (std::size_t i = 0; i < 11; ++i) h.waketimes[i] = std::nullopt;
                                return h;
                              },
                              {},
                              kThreeNights,
                              false,
                              true},
                      // The record holds a number under bedtimes: that history is placeholders, never written.
                      OddCase{"bedtimesNotAnArray",
                              [] {
                                // The empty list looks the same as in bothEmpty; only Kept tells
                                // them apart. There both sides are reported as changed, here
                                // neither is.
                                return Histories{{}, sevenHourNights().waketimes};
                              },
                              Kept{false, true}, 0.0f, false, false},
                      OddCase{"waketimesNotAnArray",
                              [] {
                                return Histories{sevenHourNights().bedtimes, {}};
                              },
                              Kept{true, false}, 0.0f, false, false},
                      OddCase{"neitherAnArray", [] { return Histories{}; }, Kept{false, false}, 0.0f, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With no night counted, the hours slept and the hours called for are both zero, so the balance is
// 0 and the percentage 100.
TEST(OddHistory, WithNoRealNightTheTextsAreThoseOfAZeroBalance) {
  const Repaired r = repairHistories({}, sevenHourNights().waketimes, Kept{false, true}, onMonday(21, 0));
  const float debt = calculateSleepDebt(r.histories, 8.0f);
  EXPECT_EQ(sleepDebtText(debt), "Sleep Debt = 0 hrs 0 mins");
  EXPECT_EQ(percentageText(calculatePercentage(debt, 8.0f)), "Functioning at 100%");
}

// Tonight is the last entry. Its flag needs both a date in that place and a side that was kept.
TEST(OddHistory, TonightIsRealOnlyWhenTheRecordHeldADateThere) {
  auto h = sevenHourNights();
  Repaired r = repairHistories(newest(h.bedtimes, 3), {}, {}, onMonday(21, 0));
  EXPECT_TRUE(r.bedtimeTonightReal);
  EXPECT_FALSE(r.waketimeTonightReal);
  h.bedtimes.back() = std::nullopt;
  // The two flags are false for different reasons: the last bedtime is empty, while the wake time
  // holds a date on a side that is not kept.
  r = repairHistories(h.bedtimes, h.waketimes, Kept{true, false}, onMonday(21, 0));
  EXPECT_FALSE(r.bedtimeTonightReal);
  EXPECT_FALSE(r.waketimeTonightReal);
}

// The wake time lies after the bedtime, so the pair counts as one night of about 87.6 million
// hours. It goes straight into the calculation without a repair, and the sum and its text must
// cope with that size.
TEST(OddHistory, FarApartDatesStayFinite) {
  auto h = sevenHourNights();
  h.waketimes[5] = dateFromMillis(253402300799000);  // the last second of year 9999
  h.bedtimes[5] = dateFromMillis(-62135596800000);   // the first of year 1
  const float debt = calculateSleepDebt(h, 8.0f);
  EXPECT_TRUE(std::isfinite(debt));
  EXPECT_FALSE(sleepDebtText(debt).empty());
}

}  // namespace
}  // namespace bedwise::testing
