/*
 * Checks clock arithmetic by table: the interval between two times of day, the split of seconds
 * into hours, minutes and seconds, and two 12-hour texts. Interval and text cases are crossed with
 * time zones. For those, SetUp pins the zone first and the test body builds its dates afterwards,
 * so the order matters: the same wall-clock reading is a different instant in another zone. The
 * split works on plain integers and needs no zone.
 */
#include <gtest/gtest.h>

#include "tests/support/LocalTime.h"
#include "time/TimeOfDay.h"

using namespace bedwise;
using namespace bedwise::timeofday;
using bedwise::testing::localDate;

namespace {

// Wall-clock fields instead of a Date, because the tables are built before a test has pinned its
// zone. The conversion in at() therefore has to happen inside the test body.
struct Moment {
  int y, mo, d, h, mi, s;
};
Date at(const Moment& m) { return localDate(m.y, m.mo, m.d, m.h, m.mi, m.s); }

struct IntervalCase {
  const char* name;
  Moment start, end;
  std::int32_t seconds;
};

// Every case runs in each zone; 2026-03-08 is the spring-forward day in New York and 2026-03-29 in
// Berlin, so a wall-clock interval across it differs from the elapsed time.
class IntervalTest : public ::testing::TestWithParam<std::tuple<const char*, IntervalCase>> {
 protected:
  void SetUp() override { bedwise::testing::pinTimeZone(std::get<0>(GetParam())); }
};

TEST_P(IntervalTest, CountsByTimeOfDayOnly) {
  const IntervalCase& c = std::get<1>(GetParam());
  EXPECT_EQ(calculateTimeAmountInSeconds(at(c.start), at(c.end)), c.seconds) << c.name;
}

// A difference of zero or less gains a day: 22:45 to 22:10 is -2100 seconds, plus 86400 gives
// 84300, and equal times give 86400. Seconds are dropped before subtracting, so 23:59:59 to
// 0:00:00 counts as 60. In New York, 1:30 to 4:30 on 2026-03-08 lasts two real hours but must
// still give 10800.
const IntervalCase kIntervals[] = {
    {"overnight", {2026, 12, 14, 23, 0, 0}, {2026, 12, 15, 7, 0, 0}, 28800},
    {"same day forward", {2026, 12, 15, 7, 0, 0}, {2026, 12, 15, 23, 0, 0}, 57600},
    {"minutes only", {2026, 12, 15, 22, 10, 0}, {2026, 12, 15, 22, 45, 0}, 2100},
    {"negative minute part", {2026, 12, 15, 22, 45, 0}, {2026, 12, 15, 22, 10, 0}, 84300},  // 23 hrs 25 mins
    {"equal is a full day", {2026, 12, 15, 22, 45, 0}, {2026, 12, 15, 22, 45, 0}, 86400},
    {"seconds ignored", {2026, 12, 15, 22, 15, 40}, {2026, 12, 15, 23, 30, 0}, 4500},
    {"days ignored", {2026, 12, 14, 23, 0, 0}, {2026, 12, 16, 7, 0, 0}, 28800},
    {"one minute", {2026, 12, 15, 23, 59, 59}, {2026, 12, 16, 0, 0, 0}, 60},
    {"across New York spring forward", {2026, 3, 8, 1, 30, 0}, {2026, 3, 8, 4, 30, 0}, 10800},
    {"across Berlin spring forward", {2026, 3, 29, 1, 30, 0}, {2026, 3, 29, 4, 30, 0}, 10800},
    {"across autumn fall back", {2026, 11, 1, 0, 30, 0}, {2026, 11, 1, 7, 0, 0}, 23400},
};

INSTANTIATE_TEST_SUITE_P(Zones, IntervalTest,
                         ::testing::Combine(::testing::Values("UTC", "America/New_York", "Europe/Berlin"),
                                            ::testing::ValuesIn(kIntervals)),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so slashes and spaces are replaced. The index keeps names
                           // unique even if two become alike: "minutes only" in New York ends up
                           // as America_New_York_minutes_only_13.
                           std::string n = std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n + "_" + std::to_string(info.index);
                         });

struct SplitCase {
  std::int32_t total, h, m, s;
};
class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// Negative totals carry the sign in each nonzero part, as C++ division and remainder do: -7261 is
// -2 hours, -1 minute and -1 second, where rounding down would give -3 hours.
TEST_P(SplitTest, PartsTruncateTowardZeroAndAddUp) {
  const SplitCase c = GetParam();
  EXPECT_EQ(getHoursFromTotalSeconds(c.total), c.h);
  EXPECT_EQ(getMinutesFromTotalSeconds(c.total), c.m);
  EXPECT_EQ(getSecondsFromTotalSeconds(c.total), c.s);
  // Checks that the row itself adds up, so a mistyped expectation shows: 6299 is 3600 + 44 * 60 +
  // 59.
  EXPECT_EQ(c.h * 3600 + c.m * 60 + c.s, c.total);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTest,
                         ::testing::Values(SplitCase{4500, 1, 15, 0}, SplitCase{3599, 0, 59, 59},
                                           SplitCase{86400, 24, 0, 0}, SplitCase{0, 0, 0, 0},
                                           SplitCase{-90, 0, -1, -30}, SplitCase{6299, 1, 44, 59},
                                           SplitCase{-7261, -2, -1, -1}));

struct TextCase {
  int hour, minute;
  const char* display;
  const char* compact;
};
class TimeTextTest : public ::testing::TestWithParam<std::tuple<const char*, TextCase>> {
 protected:
  void SetUp() override { bedwise::testing::pinTimeZone(std::get<0>(GetParam())); }
};

// The 37 seconds given to each date must not show or round the minute up.
TEST_P(TimeTextTest, DisplayAndCompactForms) {
  const TextCase& c = std::get<1>(GetParam());
  // 2026-03-08 in New York: 02:xx does not exist, so the table keeps to hours that exist everywhere.
  const Date d = localDate(2026, 3, 8, c.hour, c.minute, 37);
  EXPECT_EQ(getDisplayStringFromTime(d), c.display);
  EXPECT_EQ(getCompactStringFromTime(d), c.compact);
}

// Hours have no leading zero but minutes keep two digits, so 9:05 becomes "905 ". Hours 0 and 12
// both print as 12. The compact form has no AM or PM and ends in a space, which makes midnight and
// noon the same "1200 ".
INSTANTIATE_TEST_SUITE_P(
    Zones, TimeTextTest,
    ::testing::Combine(::testing::Values("UTC", "America/New_York"),
                       ::testing::Values(TextCase{0, 0, "12:00 AM", "1200 "}, TextCase{0, 7, "12:07 AM", "1207 "},
                                         TextCase{7, 30, "7:30 AM", "730 "}, TextCase{9, 5, "9:05 AM", "905 "},
                                         TextCase{12, 0, "12:00 PM", "1200 "}, TextCase{12, 30, "12:30 PM", "1230 "},
                                         TextCase{13, 0, "1:00 PM", "100 "}, TextCase{21, 5, "9:05 PM", "905 "},
                                         TextCase{23, 30, "11:30 PM", "1130 "},
                                         TextCase{23, 59, "11:59 PM", "1159 "})));

}  // namespace
