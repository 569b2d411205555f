// Which day a time of day picked on the home screen means: the next time it comes round.
#include <gtest/gtest.h>

#include "LocalTime.h"
#include "screens/home/PickedTime.h"

namespace bedwise::testing {
namespace {

struct PickCase {
  const char* name;
  int nowMonth, nowDay, nowHour, nowMinute, nowSecond;
  int hour, minute;  // picked
  int month, day;    // expected day of the result, at hour:minute:00
};
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class PickedTimeTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickedTimeTest, IsTheNextOccurrenceAfterTheGivenMoment) {
  const PickCase& c = GetParam();
  pinTimeZone("America/New_York");
  const Date after = localDate(2024, c.nowMonth, c.nowDay, c.nowHour, c.nowMinute, c.nowSecond);
  EXPECT_EQ(screens::nextOccurrenceAfter(after, c.hour, c.minute), localDate(2024, c.month, c.day, c.hour, c.minute));
}

INSTANTIATE_TEST_SUITE_P(
    Times, PickedTimeTest,
    ::testing::Values(PickCase{"laterTonight", 1, 15, 21, 0, 0, 23, 0, 1, 15},
                      PickCase{"tomorrowMorning", 1, 15, 21, 0, 0, 7, 0, 1, 16},
                      PickCase{"thisVeryMinuteIsTomorrow", 1, 15, 21, 0, 0, 21, 0, 1, 16},
                      PickCase{"secondsBeforeIsToday", 1, 15, 20, 59, 59, 21, 0, 1, 15},
                      PickCase{"pastMidnightAtMonthEnd", 1, 31, 23, 30, 0, 0, 15, 2, 1},
                      PickCase{"leapDay", 2, 28, 22, 0, 0, 6, 30, 2, 29},
                      // Clocks go forward at 02:00 that night: the alarm is still 07:00 local time.
                      PickCase{"acrossSpringForward", 3, 9, 23, 0, 0, 7, 0, 3, 10},
                      PickCase{"acrossFallBack", 11, 2, 23, 0, 0, 7, 0, 11, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bedwise::testing
