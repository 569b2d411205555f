// The core's log: levels and categories filter before anything is built, the installed sink gets
// every wanted message once and whole from any number of threads, and bedwise-server's lines.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "logging/Log.h"
#include "service/ServerLog.h"
#include "tests/support/LogCapture.h"

namespace bedwise {
namespace {

using logging::Category;
using logging::Level;

// storeThreshold applies to the Store category alone. Rows for Service and Http are judged against
// Warning, the threshold the capture is installed with.
struct FilterCase {
  const char* name;
  Level storeThreshold;
  Category category;
  Level level;
  bool wanted;
};

class LogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LogFilter, PassesOnlyWhatTheSinkWants) {
  const auto& c = GetParam();
  // Covers the whole test, because install() replaces the sink that all logging goes to and later
  // tests would otherwise write into this capture.
  const testing::DefaultLogSinkAfter restore;
  auto capture = testing::LogCapture::install(Level::Warning);
  capture->setThreshold(Category::Store, c.storeThreshold);
  // The threshold was changed after the capture was installed, so the filter has to be told to
  // take up the new value.
  logging::refresh();

  int evaluated = 0;
  // Counts its own calls, which makes it visible whether the macro evaluated what follows the <<
  // operator.
  const auto operand = [&] {
    ++evaluated;
    return "text";
  };
  // The macro takes level and category as bare words, so they cannot come from the row and are
  // spelled out here. Other categories use write(), which takes them at run time; its argument is
  // built by the caller anyway, so evaluations are not counted there.
  if (c.category == Category::Store) {
    switch (c.level) {
      case Level::Debug: BEDWISE_LOG(Debug, Store) << operand(); break;
      case Level::Info: BEDWISE_LOG(Info, Store) << operand(); break;
      case Level::Warning: BEDWISE_LOG(Warning, Store) << operand(); break;
      default: BEDWISE_LOG(Critical, Store) << operand(); break;
    }
    // A filtered message's operands are never evaluated.
    EXPECT_EQ(evaluated, c.wanted ? 1 : 0);
  } else {
    logging::write(c.category, c.level, "text");
  }

  // The question asked beforehand must agree with what is then delivered, or callers that check
  // first would skip wanted messages.
  EXPECT_EQ(logging::enabled(c.category, c.level), c.wanted);
  const auto messages = capture->messages();
  // Ends the test on a wrong count before messages[0] is read.
  ASSERT_EQ(messages.size(), c.wanted ? 1u : 0u);
  if (c.wanted) {
    EXPECT_EQ(messages[0].category, c.category);
    EXPECT_EQ(messages[0].level, c.level);
    EXPECT_EQ(messages[0].text, "text");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LogFilter,
    ::testing::Values(FilterCase{"DebugWhenDebugOn", Level::Debug, Category::Store, Level::Debug, true},
                      FilterCase{"DebugWhenInfo", Level::Info, Category::Store, Level::Debug, false},
                      FilterCase{"InfoWhenInfo", Level::Info, Category::Store, Level::Info, true},
                      FilterCase{"InfoWhenWarning", Level::Warning, Category::Store, Level::Info, false},
                      FilterCase{"CriticalWhenWarning", Level::Warning, Category::Store, Level::Critical, true},
                      FilterCase{"CriticalWhenOff", Level::Off, Category::Store, Level::Critical, false},
                      // Another category keeps its own threshold (warning) whatever the store's is.
                      FilterCase{"ServiceInfoWhenStoreDebug", Level::Debug, Category::Service, Level::Info, false},
                      FilterCase{"ServiceWarningWhenStoreOff", Level::Off, Category::Service, Level::Warning, true},
                      FilterCase{"HttpCriticalWhenStoreOff", Level::Off, Category::Http, Level::Critical, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Text from outside in a message (an id, a file name, a server's answer) cannot end the line, forge
// the next one or reach a terminal's control sequences; readable text, in any script, is kept.
TEST(Log, ControlCharactersInAMessageAreEscaped) {
  const testing::DefaultLogSinkAfter restore;
  auto capture = testing::LogCapture::install(Level::Warning);
  const struct {
    // Strings rather than char pointers, so that the second row can carry a NUL in its middle. In
    // the third, C2 9B is the UTF-8 form of a C1 control and is escaped byte by byte, while FF can
    // never occur in UTF-8. The multi-byte characters of the last row are valid and pass
    // unchanged.
    std::string in, out;
  } cases[] = {
      {"id a\r\n2026-12-01 forged line", "id a\\r\\n2026-12-01 forged line"},
      {std::string("nul") + '\0' + "tab\tesc\x1b[31mdel\x7f", "nul\\x00tab\\tesc\\x1B[31mdel\\x7F"},
      {"C1 \xC2\x9B and a stray \xFF byte", "C1 \\xC2\\x9B and a stray \\xFF byte"},
      {"Schlafenszeit \xE2\x80\x93 \xE5\xA4\x9C", "Schlafenszeit \xE2\x80\x93 \xE5\xA4\x9C"},
  };
  for (const auto& c : cases) BEDWISE_LOG(Warning, Store) << c.in;
  const auto got = capture->messages();
  // No input may be split in two by its line break or swallowed by its NUL.
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].text, cases[i].out) << i;
}

TEST(Log, ParsesLevelNamesAndRefusesOthers) {
  // Starts at a level that none of the accepted names below stands for, so each success has to
  // change it.
  Level l = Level::Info;
  EXPECT_TRUE(logging::parseLevel("DEBUG", l));
  EXPECT_EQ(l, Level::Debug);
  EXPECT_TRUE(logging::parseLevel("warn", l));
  EXPECT_EQ(l, Level::Warning);
  EXPECT_TRUE(logging::parseLevel("Off", l));
  EXPECT_EQ(l, Level::Off);
  for (const char* bad : {"", "debugx", "verbose", "criticalcriticalcritical"}) {
    EXPECT_FALSE(logging::parseLevel(bad, l)) << bad;
    // A refused name leaves the variable as it was: still Off from the last success. The longest
    // text begins with a valid name, so matching a prefix would not do.
    EXPECT_EQ(l, Level::Off) << bad;
  }
}

// Several threads at once, while another sink is installed in between: every message arrives
// whole, exactly once, in the order of its thread. Meant for ThreadSanitizer too.
TEST(Log, ConcurrentMessagesArriveWholeAndOnce) {
  const testing::DefaultLogSinkAfter restore;
  auto first = testing::LogCapture::install(Level::Info);
  // Built before the threads start but not yet installed, so that the change of sink is one call
  // in the midst of the writing.
  auto second = std::make_shared<testing::LogCapture>(Level::Info);
  constexpr int kThreads = 4, kEach = 2000;
  // Lets the main thread wait until all four writers are running, which makes it likely that
  // messages fall on both sides of the change.
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &started] {
      ++started;
      for (int i = 0; i < kEach; ++i) {
        BEDWISE_LOG(Info, Service) << "thread " << t << " message " << i;
        BEDWISE_LOG(Debug, Service) << "never " << i;  // below the threshold
      }
    });
  while (started < kThreads) std::this_thread::yield();
  // A message under way at this moment has to reach one of the two sinks, not both and not
  // neither.
  logging::install(second);
  for (auto& th : threads) th.join();

  // next[t] is the number expected from thread t. It carries over from the first sink to the
  // second, because a thread's messages reach the old sink before the new one: if the first ends
  // at message 700 of a thread, the second must start at 701.
  std::vector<int> next(kThreads, 0);
  int total = 0;
  for (const auto& sink : {first, second}) {
    for (const auto& m : sink->messages()) {
      int t = -1, i = -1;
      // A torn message fails to parse here, and so would a "never" line that slipped below the
      // threshold.
      ASSERT_EQ(std::sscanf(m.text.c_str(), "thread %d message %d", &t, &i), 2) << m.text;
      ASSERT_TRUE(t >= 0 && t < kThreads) << m.text;
      EXPECT_EQ(i, next[t]) << "thread " << t;
      next[t] = i + 1;
      EXPECT_EQ(m.level, Level::Info);
      ++total;
    }
  }
  // Messages missing from the end of a thread leave no gap in next, so the sum of 8000 is needed
  // to notice them.
  EXPECT_EQ(total, kThreads * kEach);
}

// ---- bedwise-server's lines ----

TEST(ServerLog, ReadsBedwiseLog) {
  struct Case {
    const char* text;
    // nullopt means the whole text is refused, as for an unknown level, an unknown category or a
    // category with no level.
    std::optional<service::LogThresholds> want;
  };
  const auto all = [](Level l) {
    service::LogThresholds t;
    t.fill(l);
    return t;
  };
  // The thresholds stand in the order store, service, http. In the fourth row only service and
  // store are named, so http keeps Info, the default for empty text; spaces and the bedwise.
  // prefix are accepted. Entries apply from left to right, so a category's level must come after a
  // level for all.
  const Case cases[] = {
      {"", all(Level::Info)},
      {"debug", all(Level::Debug)},
      {"warning,http=off", service::LogThresholds{Level::Warning, Level::Warning, Level::Off}},
      {" service=debug , bedwise.store=critical", service::LogThresholds{Level::Critical, Level::Debug, Level::Info}},
      {"http=debug,off", all(Level::Off)},  // a later level for all wins
      {"loud", std::nullopt},
      {"notify=debug", std::nullopt},
      {"store=", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(service::parseLogThresholds(c.text), c.want) << c.text;
}

TEST(ServerLog, OneLineWithLevelAndCategory) {
  constexpr std::int64_t kTime = 1767225845123;  // 2026-01-01T00:04:05.123Z
  // With journal set, the time and the level's name give way to a syslog priority in angle
  // brackets: 2 for Critical, 4 for Warning, 6 for Info, 7 for Debug. In both forms the line ends
  // with one newline. A line break inside the message becomes a question mark, while the one at
  // its end is dropped.
  struct Case {
    Category category;
    Level level;
    const char* message;
    bool journal;
    const char* line;
  };
  const Case cases[] = {
      {Category::Service, Level::Warning, "storage unavailable: x", false,
       "2026-01-01T00:04:05.123Z warning service: storage unavailable: x\n"},
      {Category::Http, Level::Info, "GET /1/health 200 0.10 ms", false,
       "2026-01-01T00:04:05.123Z info http: GET /1/health 200 0.10 ms\n"},
      {Category::Service, Level::Critical, "cannot open\nthe database\n", true,
       "<2>service: cannot open?the database\n"},
      {Category::Http, Level::Info, "GET /", true, "<6>http: GET /\n"},
      {Category::Store, Level::Warning, "a\tb", true, "<4>store: a?b\n"},
      {Category::Service, Level::Debug, "", true, "<7>service: \n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(service::formatLogLine(c.category, c.level, c.message, c.journal, kTime), c.line) << c.message;
}

// Info lines are written out in batches by the sink's own thread; a warning goes out at once after
// every line before it. Nothing is lost, split or reordered, from many threads.
TEST(ServerLog, BatchesInfoLinesAndWritesWarningsAtOnceInOrder) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // Reads the file back through the stream the sink writes to. ftell gives the length because the
  // position rests at the end, and it must return there afterwards, or the next line would
  // overwrite earlier ones.
  const auto contents = [out] {
    std::fflush(out);
    std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fseek(out, 0, SEEK_END);
    return text;
  };
  service::LogThresholds all{};
  all.fill(Level::Debug);
  constexpr int kThreads = 4, kEach = 2000;
  {
    service::ServerLogSink sink(all, true, out);
    sink.write(Category::Http, Level::Info, "first");
    sink.write(Category::Service, Level::Warning, "trouble");
    // Read without any wait: the warning must have pushed out the info line queued before it by
    // the time write() returns.
    EXPECT_EQ(contents(), "<6>http: first\n<4>service: trouble\n") << "the warning waited, or went before";
    sink.write(Category::Http, Level::Info, "later");
    // Nothing follows this info line to push it out, so only the sink's own thread can write it.
    // The loop leaves as soon as the line shows, and the deadline keeps a sink that never writes
    // from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (contents().find("later") == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_NE(contents().find("<6>http: later\n"), std::string::npos) << "an info line was never written";

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&sink, t] {
        for (int i = 0; i < kEach; ++i)
          sink.write(Category::Http, Level::Info, "t" + std::to_string(t) + " " + std::to_string(i));
      });
    // The writers must be finished before the block ends and the sink is destroyed.
    for (auto& thread : threads) thread.join();
  }  // the sink writes out the rest as it goes
  // Taken after the sink is gone, so lines still waiting in its last batch are included.
  const std::string text = contents();
  std::fclose(out);
  std::array<int, kThreads> next{};
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // Even the last line has to end in a newline.
    ASSERT_NE(end, std::string::npos) << "a line was cut";
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lines;
    int t = -1, i = -1;
    // The three lines written by the main thread do not fit this pattern; they are counted above
    // and skipped here.
    if (std::sscanf(line.c_str(), "<6>http: t%d %d", &t, &i) != 2) continue;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++) << "out of order: " << line;
  }
  // Catches lines lost from the end of a thread, which the order check cannot see.
  for (int n : next) EXPECT_EQ(n, kEach);
  // 3 + 4 × 2000 = 8003, so a stray or doubled line fails too.
  EXPECT_EQ(lines, 3u + kThreads * kEach);
}

}  // namespace
}  // namespace bedwise
