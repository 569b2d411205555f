// Two devices on one record: each home screen shows what the other set once it looks again, its
// alarms follow, and a change made on one never drops the other's night.
#include "HomeHarness.h"

namespace bedwise::testing {
namespace {

// Two home screens on one record, open at 9 PM; the first has just set tonight's 11:30 PM to
// 6:00 AM, which the second has not looked for yet.
class TwoDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    b.fixture.shareServiceOf(a.fixture);
    a.storeSetUpRecord(7.5);
    a.open();
    b.open();
    ASSERT_EQ(b.shownView(), "home");
    a.confirmBedtime(23, 30);
    a.confirmWakeTime(6, 0);
    a.saved();
  }
  HomeHarness a{onMonday(21, 0)}, b{onMonday(21, 0)};
};

TEST_F(TwoDevices, TheSecondHomeShowsTheFirstsNightKeepsItAndRingsForIt) {
  EXPECT_NE(b.ui().wakeTime->text(), QStringLiteral("6:00 AM")) << "not looked again yet";

  // Two minutes later the second device has looked again: the night and its alarm are there.
  b.advance(120);
  EXPECT_EQ(b.ui().sleepTime->text(), QStringLiteral("11:30 PM"));
  EXPECT_EQ(b.ui().wakeTime->text(), QStringLiteral("6:00 AM"));
  const auto alarms = b.pendingWithBody("Wake Up Time!");
  ASSERT_FALSE(alarms.empty());
  EXPECT_EQ(alarms.front().fireDate, onTuesday(6, 0));

  // It moves the bedtime; the first device's wake time stays in the record.
  b.confirmBedtime(23, 45);
  const auto stored = b.saved();
  EXPECT_EQ(dateOf(arrayOf(stored, record::key::bedtimes), 13), onMonday(23, 45));
  EXPECT_EQ(dateOf(arrayOf(stored, record::key::waketimes), 13), onTuesday(6, 0));
  EXPECT_EQ(intOf(stored, record::key::waketimeSet), 1);
  EXPECT_EQ(intOf(stored, record::key::bedtimeSet), 1);

  // And the first device follows in turn.
  a.advance(120);
  EXPECT_EQ(a.ui().sleepTime->text(), QStringLiteral("11:45 PM"));
  EXPECT_EQ(a.ui().wakeTime->text(), QStringLiteral("6:00 AM"));
}

TEST_F(TwoDevices, AStaleCopyThatHasNotLookedAgainStillKeepsTheOthersNight) {
  // At once, before its next look: its home screen still shows no times for tonight.
  b.confirmBedtime(23, 45);
  const auto stored = b.saved();
  EXPECT_EQ(dateOf(arrayOf(stored, record::key::bedtimes), 13), onMonday(23, 45));
  EXPECT_EQ(dateOf(arrayOf(stored, record::key::waketimes), 13), onTuesday(6, 0));
  EXPECT_EQ(intOf(stored, record::key::waketimeSet), 1);
}

}  // namespace
}  // namespace bedwise::testing
