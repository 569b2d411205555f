// Records another client or a partial save could leave, and no record at all: the screen keeps
// working with a documented fallback and never divides by zero into an integer.
#include <QRegularExpression>

#include <cmath>

#include "HomeHarness.h"
#include "time/TimeOfDay.h"

namespace bedwise::testing {
namespace {

namespace key = record::key;
using wire::Value;

const QRegularExpression kDebtText("^Sleep Debt = -?\\d+ hrs -?\\d+ mins$");
const QRegularExpression kPercentText("^Functioning at -?\\d+%$");

struct WantedCase {
  const char* name;
  Value wantHrs;
  Value wantMins;
  float arithmeticHours;  // what the sleep-debt computation uses
};
void PrintTo(const WantedCase& c, std::ostream* os) { *os << c.name; }

class OddWantedSleepTest : public ::testing::TestWithParam<WantedCase> {};

// Out of 0-24 h (or not a number) the wanted sleep reads as its fallback, 8 hours; at the ends of
// the day it is clamped so that the arithmetic never divides by zero.
TEST_P(OddWantedSleepTest, ReadsAsTheFallbackOrIsClampedIntoTheDayForTheArithmetic) {
  const WantedCase& c = GetParam();
  HomeHarness home(onMonday(21, 0));
  home.storeSetUpRecord(7.0, 8, {{key::wantHrs, c.wantHrs}, {key::wantMins, c.wantMins}});
  home.open();
  ASSERT_EQ(home.shownView(), "home");
  // Fourteen 7-hour nights: slept 98 h, awake 238 h, each waking hour calls for w / (24 - w).
  const float w = c.arithmeticHours;
  const double called = 238.0 * static_cast<double>(w) / static_cast<double>(24.0f - w);
  EXPECT_FLOAT_EQ(home.screen->sleepDebtHours(), static_cast<float>(98.0 - called));
  EXPECT_TRUE(std::isfinite(home.screen->sleepDebtHours()));
  EXPECT_TRUE(kDebtText.match(home.ui().debtLabel->text()).hasMatch()) << home.ui().debtLabel->text().toStdString();
  EXPECT_TRUE(kPercentText.match(home.ui().percentLabel->text()).hasMatch())
      << home.ui().percentLabel->text().toStdString();
  // The wanted sleep itself is the person's; the screen does not rewrite it.
  EXPECT_EQ(home.saved()->readKey(key::wantHrs), c.wantHrs);
}

INSTANTIATE_TEST_SUITE_P(Records, OddWantedSleepTest,
                         ::testing::Values(WantedCase{"zero", Value(0), Value(0), 0.25f},
                                           WantedCase{"fullDay", Value(24), Value(0), 23.75f},
                                           WantedCase{"moreThanADay", Value(30), Value(15), 8.0f},
                                           WantedCase{"negative", Value(-3), Value(0), 8.0f},
                                           WantedCase{"text", Value("eight"), Value("none"), 8.0f},
                                           WantedCase{"hugeReal", Value(1e300), Value(0), 8.0f},
                                           WantedCase{"minutesOnly", Value(0), Value(45.0), 0.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three real 7-hour nights against a wanted 8: slept 21 h, awake 51 h, called 25.5 h, debt -4.5 h.
constexpr float kThreeNightsDebt = -4.5f;

TEST(OddHistories, ShortOnesAreFilledWithNightsTheDebtLeavesOut) {
  HomeHarness home(onMonday(21, 0));
  const Histories full = nightsOf(onMonday(21, 0), 7.0);
  auto tail = [](const Value& v) {
    const auto& a = *v.asArray();
    return Value::array(wire::Array(a.end() - 3, a.end()));
  };
  home.storeRecord({{key::isSetUp, Value(1)},
                    {key::bedtimeSet, Value(1)},
                    {key::bedtimes, tail(full.bedtimes)},
                    {key::waketimes, tail(full.waketimes)}});
  home.open();
  ASSERT_EQ(home.shownView(), "home");
  EXPECT_FLOAT_EQ(home.screen->sleepDebtHours(), kThreeNightsDebt);
  EXPECT_EQ(home.ui().debtLabel->text(), "Sleep Debt = 4 hrs 30 mins");
  EXPECT_EQ(home.ui().percentLabel->text(), "Functioning at 97%");
  // The last stored night's bedtime lies a day back with no wake time: that night is over, kept in
  // the history, and tonight is not chosen yet.
  EXPECT_EQ(home.ui().sleepTime->text(), "Not set yet");
  EXPECT_FALSE(home.screen->sleepModel().bedtimeSet());
  EXPECT_EQ(record::readInt(home.saved().get(), key::bedtimeSet), 0);

  auto stored = home.saved();
  const auto beds = arrayOf(stored, key::bedtimes), wakes = arrayOf(stored, key::waketimes);
  ASSERT_EQ(beds->size(), 14u);
  ASSERT_EQ(wakes->size(), 14u);
  EXPECT_EQ((*beds)[13], (*full.bedtimes.asArray())[13]);
  for (std::size_t i = 0; i < 11; ++i) EXPECT_GT(secondsBetween(dateOf(wakes, i), dateOf(beds, i)), 72000.0);

  // A confirmation on the repaired history behaves as on any other.
  home.confirmWakeTime(7, 0);
  EXPECT_EQ(arrayOf(home.saved(), key::waketimes)->size(), 14u);
}

TEST(OddHistories, MissingArraysAndLostDatesCountAsNoNight) {
  // No nights at all, flags set: nothing to show for tonight, no night counted.
  HomeHarness bare(onMonday(21, 0));
  bare.storeRecord({{key::isSetUp, Value(1)},
                    {key::bedtimeSet, Value(1)},
                    {key::waketimeSet, Value(1)},
                    {key::sleepDebt, Value(-5.0)},
                    {key::bedtimes, Value("not a list")}});
  bare.open();
  ASSERT_EQ(bare.shownView(), "home");
  EXPECT_FLOAT_EQ(bare.screen->sleepDebtHours(), 0.0f);
  EXPECT_EQ(bare.ui().percentLabel->text(), "Functioning at 100%");
  EXPECT_EQ(bare.ui().sleepTime->text(), "Not set yet");
  EXPECT_EQ(bare.ui().timeChooser->timeButton()->text(), "SET WAKE TIME");
  bare.ui().sleepNowButton->click();  // the wake flag without its date does not start sleep mode
  EXPECT_EQ(bare.shownView(), "home");
  // The empty array is repaired in place; the text is left as it is, since the service refuses an
  // array over it and would then refuse every later save too. Saves still go out.
  auto stored = bare.saved();
  EXPECT_EQ(arrayOf(stored, key::waketimes)->size(), 14u);
  EXPECT_EQ(stored->readKey(key::bedtimes), Value("not a list"));
  EXPECT_EQ(record::readFloat(stored.get(), key::sleepDebt), 0.0f);

  // Fourteen entries of which eleven lost a date: the three left are counted.
  HomeHarness holes(onMonday(21, 0));
  Histories h = nightsOf(onMonday(21, 0), 7.0);
  for (std::size_t i = 0; i < 11; ++i) (*h.waketimes.asArray())[i] = i % 2 ? Value() : Value("07:00");
  holes.storeRecord({{key::isSetUp, Value(1)}, {key::bedtimes, h.bedtimes}, {key::waketimes, h.waketimes}});
  holes.open();
  EXPECT_FLOAT_EQ(holes.screen->sleepDebtHours(), kThreeNightsDebt);
}

TEST(OddHistories, FarApartDatesAndAHugeStoredDebtStayFinite) {
  HomeHarness home(onMonday(21, 0));
  Histories h = nightsOf(onMonday(21, 0), 7.0);
  (*h.waketimes.asArray())[5] = Value(dateFromMillis(253402300799000));  // the last second of year 9999
  (*h.bedtimes.asArray())[5] = Value(dateFromMillis(-62135596800000));   // the first of year 1
  home.storeRecord({{key::isSetUp, Value(1)},
                    {key::sleepDebt, Value(3.0e38)},
                    {key::bedtimes, h.bedtimes},
                    {key::waketimes, h.waketimes}});
  home.open();
  EXPECT_TRUE(std::isfinite(home.screen->sleepDebtHours()));
  EXPECT_TRUE(kDebtText.match(home.ui().debtLabel->text()).hasMatch()) << home.ui().debtLabel->text().toStdString();
  EXPECT_TRUE(kPercentText.match(home.ui().percentLabel->text()).hasMatch());
}

TEST(OddHistories, UnequalLengthsPairNewestWithNewest) {
  HomeHarness home(onMonday(21, 0));
  const Histories full = nightsOf(onMonday(21, 0), 7.0);
  const auto& beds = *full.bedtimes.asArray();
  home.storeRecord({{key::isSetUp, Value(1)},
                    {key::bedtimes, Value::array(wire::Array(beds.end() - 3, beds.end()))},
                    {key::waketimes, full.waketimes}});
  home.open();
  EXPECT_EQ(home.ui().debtLabel->text(), "Sleep Debt = 4 hrs 30 mins");
  EXPECT_EQ(home.ui().percentLabel->text(), "Functioning at 97%");
  auto stored = home.saved();
  ASSERT_EQ(arrayOf(stored, key::bedtimes)->size(), 14u);
  EXPECT_EQ((*arrayOf(stored, key::bedtimes))[13], beds[13]);
  EXPECT_EQ(*arrayOf(stored, key::waketimes), *full.waketimes.asArray());
}

// A history stored as a number: the screen keeps tonight on screen from its own copy and never
// writes that key; only real nights count.
TEST(OddHistories, AHistoryStoredAsANumberKeepsTonightOnScreen) {
  HomeHarness home(onMonday(21, 0));
  home.storeRecord({{key::bedtimes, Value(7)}});
  home.open();
  home.finishSetUp(8.0, 7.0);
  EXPECT_EQ(home.ui().debtLabel->text(), "Sleep Debt = 0 hrs 0 mins");
  EXPECT_EQ(home.ui().percentLabel->text(), "Functioning at 100%");

  home.confirmBedtime(23, 0);
  home.confirmWakeTime(7, 0);
  auto& ui = home.ui();
  EXPECT_EQ(ui.sleepTime->text(), "11:00 PM");
  EXPECT_EQ(ui.wakeTime->text(), "7:00 AM");
  EXPECT_EQ(ui.timeChooser->timeButton()->text(), "7:00 AM");
  EXPECT_EQ(ui.sleepAmountLabel->text(), "8 hrs and 0 mins");
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 7200);
  EXPECT_EQ(home.pendingWithBody("Sleep time").size(), 1u);
  EXPECT_EQ(home.pendingWithBody("Wake Up Time!").size(), 1u);

  auto stored = home.saved();
  EXPECT_EQ(stored->readKey(key::bedtimes), Value(7));
  EXPECT_EQ(arrayOf(stored, key::waketimes)->size(), 14u);
  EXPECT_EQ(intOf(stored, key::isSetUp), 1);  // the rest of the saves went through
  EXPECT_EQ(intOf(stored, key::waketimeSet), 1);
}

// The store returned no record (none was ever stored): the screen works on its own copy and
// writes nothing.
TEST(NoRecord, EverythingWorksOnScreenAndNothingIsWritten) {
  HomeHarness home(onMonday(21, 0));
  home.open();
  ASSERT_EQ(home.screen->userRecord(), nullptr);
  ASSERT_EQ(home.shownView(), "set-up");

  home.finishSetUp(8.0, 7.0);
  EXPECT_EQ(home.shownView(), "home");
  EXPECT_EQ(home.ui().debtLabel->text(), "Sleep Debt = 21 hrs 0 mins");
  EXPECT_EQ(home.ui().percentLabel->text(), "Functioning at 87%");

  home.confirmBedtime(23, 0);
  home.confirmWakeTime(7, 0);
  EXPECT_EQ(home.ui().sleepAmountLabel->text(), "8 hrs and 0 mins");
  EXPECT_EQ(home.pendingWithBody("Sleep time").size(), 1u);
  EXPECT_EQ(home.pendingWithBody("Wake Up Time!").size(), 1u);
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 7200);

  home.ui().sleepNowButton->click();
  EXPECT_EQ(home.shownView(), "sleep");
  EXPECT_EQ(home.screen->secondsLeftInCountdown(), 36000);
  home.ui().wakeUpButton->click();
  EXPECT_EQ(home.shownView(), "home");
  // The night just chosen counts: thirteen 7-hour nights and one of 8.
  EXPECT_FLOAT_EQ(home.screen->sleepDebtHours(), -19.5f);

  EXPECT_EQ(home.fixture.store->countRecords(home.fixture.className()), 0);
}

}  // namespace
}  // namespace bedwise::testing
