// The alarm settings the home screen reads from the record when it loads: bedtime alerts decide
// whether the two bedtime notifications are scheduled, auto sleep starts sleep mode at tonight's
// bedtime, and the snooze length reaches the ringing alarm.
#include "HomeHarness.h"

namespace bedwise::testing {
namespace {

class BedtimeAlerts : public ::testing::TestWithParam<bool> {};

TEST_P(BedtimeAlerts, DecideTheTwoBedtimeNotificationsButNeverTheWakeAlarm) {
  const bool on = GetParam();
  HomeHarness h(onMonday(21, 0));
  h.storeSetUpRecord(8, 8, {{record::key::bedtimeAlerts, wire::Value(on ? 1 : 0)}});
  h.open();
  h.confirmBedtime(23, 0);
  h.confirmWakeTime(7, 0);
  EXPECT_EQ(h.pendingWithBody("Sleep time").size(), on ? 1u : 0u);
  EXPECT_EQ(h.pendingWithBody("Less than 30 mins until bedtime!").size(), on ? 1u : 0u);
  ASSERT_EQ(h.pendingWithBody("Wake Up Time!").size(), 1u);
  EXPECT_EQ(h.pendingWithBody("Wake Up Time!")[0].fireDate, onTuesday(7, 0));
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, BedtimeAlerts, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

class AutoSleep : public ::testing::TestWithParam<bool> {};

TEST_P(AutoSleep, StartsSleepModeAtTonightsBedtimeOnlyWhenOn) {
  const bool on = GetParam();
  HomeHarness h(onMonday(21, 0));
  h.storeSetUpRecord(8, 8, {{record::key::autoSleep, wire::Value(on ? 1 : 0)}});
  h.open();
  h.confirmWakeTime(7, 0);
  h.confirmBedtime(23, 0);
  h.fixture.clock.set(onMonday(22, 59, 59));
  EXPECT_EQ(h.shownView(), "home");
  h.advance(1);
  EXPECT_EQ(h.shownView(), on ? "sleep" : "home");
  EXPECT_EQ(intOf(h.saved(), record::key::isSleeping), on ? 1 : 0);
  // Started once: the wake alarm still stands, and waking up stays woken.
  EXPECT_EQ(h.pendingWithBody("Wake Up Time!").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, AutoSleep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST(AutoSleepTest, AfterARelaunchTonightsBedtimeStillStartsSleepMode) {
  HomeHarness h(onMonday(21, 0));
  h.storeSetUpRecord(8);
  h.open();
  h.confirmBedtime(23, 0);
  h.confirmWakeTime(7, 0);
  h.reopen();
  h.fixture.clock.set(onMonday(23, 0));
  EXPECT_EQ(h.shownView(), "sleep");
}

TEST(AlarmSettingsAtLoad, TheSnoozeLengthAndFlagsComeFromTheRecord) {
  HomeHarness h(onMonday(21, 0));
  h.storeSetUpRecord(8, 8, {{record::key::snooze, wire::Value(15)}, {record::key::autoSleep, wire::Value(0)}});
  h.open();
  EXPECT_EQ(h.fixture.context.alarmSettings.snoozeMinutes, 15);
  EXPECT_FALSE(h.fixture.context.alarmSettings.autoSleep);
  EXPECT_TRUE(h.fixture.context.alarmSettings.bedtimeAlerts);
}

}  // namespace
}  // namespace bedwise::testing
