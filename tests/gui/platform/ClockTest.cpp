// The clock's jumps: the manual clock's suspend and clock change move the wall clock alone, and
// the system clock's check tells a jump from the ticks of a steady clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "LocalTime.h"
#include "WaitFor.h"
#include "platform/Clock.h"

namespace bedwise::platform {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

const Date kStart = dateFromMillis(1'700'000'000'000);

TEST(ManualClockJump, TimersKeepTheirWaitNothingFiresMeanwhileAndListenersComeAfter) {
  ManualClock clock(kStart);
  std::vector<std::string> calls;
  clock.callLater(seconds{30}, [&] { calls.push_back("once " + std::to_string(millisOf(clock.now()))); });
  clock.startRepeating(minutes{1}, [&] { calls.push_back("tick"); });
  // A listener sees the wall clock moved and the timers not yet fired.
  const auto first = clock.onWallClockJump([&] { calls.push_back("jump " + std::to_string(millisOf(clock.now()))); });
  const auto removed = clock.onWallClockJump([&] { calls.push_back("removed"); });
  clock.removeWallClockJumpListener(removed);

  clock.suspend(hours{8});
  const Date woke = kStart + hours{8};
  EXPECT_EQ(clock.now(), woke);
  EXPECT_EQ(calls, (std::vector<std::string>{"jump " + std::to_string(millisOf(woke))}));
  clock.advance(seconds{30});
  EXPECT_EQ(calls.back(), "once " + std::to_string(millisOf(woke + seconds{30})));

  // Set back: the repeating timer still fires when its minute of waiting is over.
  clock.jumpTo(kStart);
  EXPECT_EQ(calls.back(), "jump " + std::to_string(millisOf(kStart)));
  clock.advance(seconds{29});
  EXPECT_EQ(calls.back(), "jump " + std::to_string(millisOf(kStart)));
  clock.advance(seconds{1});
  EXPECT_EQ(calls.back(), "tick");

  clock.removeWallClockJumpListener(first);
  calls.clear();
  clock.suspend(minutes{5});
  EXPECT_TRUE(calls.empty());
}

// The system clock's own check (run often here), moved by a change of the time zone (a test cannot
// move the wall clock): the listeners are told, a removed one is not.
TEST(SystemClockJump, AChangeOfTheTimeZoneIsToldToTheListeners) {
  const char* before = std::getenv("TZ");
  const std::optional<std::string> zone = before ? std::optional<std::string>(before) : std::nullopt;
  testing::pinTimeZone("America/New_York");
  int told = 0;
  int toldRemoved = 0;
  {
    SystemClock clock(Millis{10});
    clock.onWallClockJump([&] { ++told; });
    clock.removeWallClockJumpListener(clock.onWallClockJump([&] { ++toldRemoved; }));
    QTest::qWait(100);  // some ten checks of a steady clock
    EXPECT_EQ(told, 0) << "a steady clock taken for a jump";
    testing::pinTimeZone("Asia/Tokyo");
    EXPECT_TRUE(testing::waitFor([&] { return told > 0; }));
    EXPECT_EQ(toldRemoved, 0);
  }
  if (zone) {
    testing::pinTimeZone(*zone);
  } else {
    unsetenv("TZ");
    tzset();
  }
}

struct Check {
  const char* name;
  std::int64_t monotonicElapsedMs;
  std::int64_t wallElapsedMs;
  const char* zone;
  int offsetSeconds;
  bool jumped;
};

class WallClockCheck : public ::testing::TestWithParam<Check> {};

TEST_P(WallClockCheck, TellsAJumpFromASteadyTick) {
  const Check& c = GetParam();
  const std::int64_t wall = 1'700'000'000'000;
  WallClockWatch watch;
  EXPECT_FALSE(watch.jumped({5'000, wall, "Europe/Berlin", 3600}));  // the base
  EXPECT_EQ(watch.jumped({5'000 + c.monotonicElapsedMs, wall + c.wallElapsedMs, c.zone, c.offsetSeconds}), c.jumped);
  // Each check is measured from the one before.
  EXPECT_FALSE(
      watch.jumped({5'000 + c.monotonicElapsedMs + 2'000, wall + c.wallElapsedMs + 2'000, c.zone, c.offsetSeconds}));
}

INSTANTIATE_TEST_SUITE_P(Checks, WallClockCheck,
                         ::testing::Values(Check{"Steady", 2'000, 2'000, "Europe/Berlin", 3600, false},
                                           Check{"ALateTick", 9'000, 9'050, "Europe/Berlin", 3600, false},
                                           Check{"WithinTheTolerance", 2'000, 4'000, "Europe/Berlin", 3600, false},
                                           Check{"ResumedAfterAnHour", 2'000, 3'602'000, "Europe/Berlin", 3600, true},
                                           Check{"JustBeyondTheTolerance", 2'000, 4'001, "Europe/Berlin", 3600, true},
                                           Check{"ClockSetBack", 2'000, -298'000, "Europe/Berlin", 3600, true},
                                           Check{"AnotherZoneSameOffset", 2'000, 2'000, "Europe/Paris", 3600, true},
                                           Check{"SummerTimeBegins", 2'000, 2'000, "Europe/Berlin", 7200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bedwise::platform
