// The log of closed nights: its key and text, the merge of a second close, corrections with their
// undo, odd stored values, a log of three years, and the debt of the history's views.
#include <gtest/gtest.h>

#include <algorithm>

#include "record/Backup.h"
#include "record/Nights.h"
#include "record/SleepBalance.h"
#include "record/SleepLog.h"
#include "record/SleepRecord.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/LocalTime.h"
#include "tests/unit/record/FakeRecord.h"
#include "wire/Json.h"

namespace bedwise::record {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using testing::localDate;
using wire::Value;
namespace cal = std::chrono;

Evening ymd(int y, unsigned m, unsigned d) { return Evening{cal::year{y}, cal::month{m}, cal::day{d}}; }

class SleepLog : public ::testing::Test {
 protected:
  void SetUp() override { testing::pinTimeZone("America/New_York"); }
};

// 2025-12-14 23:00 to 2025-12-15 07:00 New York time, planned; slept 23:15 to 07:10.
LoggedNight aNight() {
  LoggedNight n;
  n.plannedBedtime = localDate(2025, 12, 14, 23, 0);
  n.plannedWakeTime = localDate(2025, 12, 15, 7, 0);
  n.actualBedtime = localDate(2025, 12, 14, 23, 15);
  n.actualWakeTime = localDate(2025, 12, 15, 7, 10);
  n.end = NightEnd::Awake;
  return n;
}

TEST_F(SleepLog, ANightIsOneKeyOfItsEveningWithAShortTextThatReadsBack) {
  testing::FakeRecord r;
  logNight(r, aNight());
  ASSERT_EQ(r.values.size(), 1u);
  const auto& [key, value] = *r.values.begin();
  EXPECT_EQ(key, "night20251214");
  ASSERT_TRUE(value.asText());
  EXPECT_EQ(*value.asText(), "1765771200 1765800000 1765772100 1765800600 awake");

  LoggedNight expected = aNight();
  expected.evening = ymd(2025, 12, 14);
  const auto log = readLog(&r);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], expected);

  // A bedtime after midnight belongs to the evening before; a night with only a wake time to the
  // evening before it; one with no time at all is not logged.
  LoggedNight late;
  late.actualBedtime = localDate(2025, 12, 16, 1, 30);
  late.actualWakeTime = localDate(2025, 12, 16, 8, 0);
  late.end = NightEnd::AlarmStopped;
  late.notSlept = true;
  logNight(r, late);
  LoggedNight wakeOnly;
  wakeOnly.plannedWakeTime = localDate(2025, 12, 17, 6, 45);
  logNight(r, wakeOnly);
  logNight(r, LoggedNight{});
  EXPECT_EQ(*r.readKey("night20251215").asText(), "- - 1765866600 1765890000 alarm notslept");
  EXPECT_EQ(*r.readKey("night20251216").asText(), "- 1765971900 - - passed");
  EXPECT_EQ(r.values.size(), 3u);
}

TEST_F(SleepLog, TextsAndKeysOutsideTheFormAreRefusedAndInstantsBeforeTheEpochRoundTrip) {
  const Evening e = ymd(2025, 12, 14);
  const struct {
    const char* text;
    bool reads;
  } texts[] = {
      {"1765771200 1765800000 1765772100 1765800600 awake", true},
      {"- - - - seeded", true},
      {"-86400 - - - passed notslept", true},
      {"1765771200 1765800000 1765772100 1765800600", false},      // no end
      {"1765771200 1765800000 1765772100 1765800600 nap", false},  // unknown end
      {"1765771200  1765800000 - - awake", false},                 // two spaces
      {"1765771200 1765800000 - - awake ", false},                 // trailing space
      {"1765771200.5 1765800000 - - awake", false},                // not whole seconds
      {"1765771200,5 1765800000 - - awake", false},
      {"+1765771200 - - - awake", false},
      {"99999999999999999999 - - - awake", false},
      {"- - - - awake notslept extra", false},
      {"- - - - awake slept", false},
      {"", false},
  };
  for (const auto& t : texts) {
    const auto n = decodeNight(e, t.text);
    EXPECT_EQ(n.has_value(), t.reads) << '"' << t.text << '"';
    if (n) {
      EXPECT_EQ(encodeNight(*n), t.text);
    }
  }
  for (const char* key : {"night2025121", "night202512140", "night20251314", "night20250229", "Night20251214",
                          "night2025-214", "nights0251214"})
    EXPECT_FALSE(eveningOfKey(key)) << key;
  EXPECT_EQ(eveningOfKey("night20240229"), ymd(2024, 2, 29));
  EXPECT_EQ(nightKey(ymd(2024, 2, 9)), "night20240209");
}

TEST_F(SleepLog, ASecondCloseKeepsThePlanAndTakesTheLaterActualTimes) {
  testing::FakeRecord r;
  // The alarm is stopped at 07:00; a snooze later the person presses I'M AWAKE at 07:20.
  LoggedNight first = aNight();
  first.actualWakeTime = localDate(2025, 12, 15, 7, 0);
  first.end = NightEnd::AlarmStopped;
  logNight(r, first);
  LoggedNight second;
  second.evening = ymd(2025, 12, 14);
  second.plannedBedtime = localDate(2025, 12, 14, 22, 0);  // a plan chosen afterwards does not replace it
  second.actualWakeTime = localDate(2025, 12, 15, 7, 20);
  second.end = NightEnd::Awake;
  logNight(r, second);

  const auto n = readNight(&r, ymd(2025, 12, 14));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->plannedBedtime, first.plannedBedtime);
  EXPECT_EQ(n->plannedWakeTime, first.plannedWakeTime);
  EXPECT_EQ(n->actualBedtime, first.actualBedtime);  // the second close knew none
  EXPECT_EQ(n->actualWakeTime, localDate(2025, 12, 15, 7, 20));
  EXPECT_EQ(n->end, NightEnd::Awake);
  EXPECT_EQ(r.values.size(), 1u);
}

TEST_F(SleepLog, CorrectionsReplaceTheActualTimesOrMarkTheNightAndUndoRestoresWhatWasThere) {
  testing::FakeRecord r;
  logNight(r, aNight());
  const Evening e = ymd(2025, 12, 14);
  const Value before = r.readKey("night20251214");

  const NightSnapshot kept = snapshotNight(&r, e);
  correctNight(r, e, localDate(2025, 12, 15, 0, 30), std::nullopt);
  auto n = readNight(&r, e);
  EXPECT_EQ(n->actualBedtime, localDate(2025, 12, 15, 0, 30));
  EXPECT_FALSE(n->actualWakeTime);
  EXPECT_EQ(n->plannedWakeTime, aNight().plannedWakeTime);
  markNotSlept(r, e, true);
  EXPECT_TRUE(readNight(&r, e)->notSlept);
  restoreNight(r, kept);
  EXPECT_EQ(r.readKey("night20251214"), before);

  // An evening the log did not hold: marked, then undone, it reads as no night again.
  const Evening other = ymd(2025, 12, 20);
  const NightSnapshot none = snapshotNight(&r, other);
  markNotSlept(r, other, true);
  EXPECT_TRUE(readNight(&r, other)->notSlept);
  restoreNight(r, none);
  EXPECT_FALSE(readNight(&r, other));
  EXPECT_EQ(readLog(&r).size(), 1u);
}

TEST_F(SleepLog, OddStoredValuesAreSkippedAndKeptAndTheOthersStillRead) {
  testing::FakeRecord r;
  logNight(r, aNight());
  r.writeKey("night20251215", Value(7));
  r.writeKey("night20251216", Value("1765771200 garbage"));
  r.writeKey("night20251217", Value::array());
  r.writeKey("night20251218", Value(""));
  r.writeKey("night20251399", Value("- - - - passed"));  // no such date
  r.writeKey("nightcap", Value("- - - - passed"));
  r.writeKey(key::bedtimes, Value::array());
  const auto log = readLog(&r);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].evening, ymd(2025, 12, 14));
  EXPECT_TRUE(readLog(&r, ymd(2025, 12, 10), ymd(2025, 12, 20)).size() == 1u);
  EXPECT_EQ(r.values.size(), 8u) << "a reader changed the record";
  EXPECT_TRUE(readLog(nullptr).empty());
  // Logging over an odd value gives the evening a night again.
  LoggedNight n = aNight();
  n.evening = ymd(2025, 12, 16);
  logNight(r, n);
  EXPECT_EQ(readLog(&r).size(), 2u);
}

TEST_F(SleepLog, SetUpSeedsFourteenNightsMarkedAsSuch) {
  testing::FakeRecord r;
  const Date now = localDate(2025, 12, 15, 20, 0);
  const Histories seeded = seedHistories(now, 7.5f);
  seedLog(r, seeded);
  const auto log = readLog(&r);
  ASSERT_EQ(log.size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_EQ(log[i].end, NightEnd::Seeded);
    EXPECT_EQ(log[i].plannedBedtime, seeded.bedtimes[i]);
    EXPECT_FALSE(log[i].actualBedtime);
  }
  EXPECT_EQ(log.back().evening, ymd(2025, 12, 14));
  // In the history's two weeks they are seeded nights, not slept ones, and the debt is unchanged.
  const HistoryView view = historyViewFrom(seeded, log, 8.0f, HistoryRange::TwoWeeks, now);
  for (const Night& n : view.nights) EXPECT_EQ(n.status, NightStatus::Seeded);
  EXPECT_FLOAT_EQ(static_cast<float>(view.debt), -calculateSleepDebt(seeded, 8.0f));
}

// Nights of `hours` from 23:00, the evenings first .. first + count - 1.
std::vector<LoggedNight> steadyLog(Evening first, int count, double hours) {
  std::vector<LoggedNight> log;
  for (int i = 0; i < count; ++i) {
    const Evening e{sys_days(first) + days{i}};
    LoggedNight n;
    n.evening = e;
    const Date bed =
        localDate(static_cast<int>(e.year()), static_cast<unsigned>(e.month()), static_cast<unsigned>(e.day()), 23, 0);
    n.plannedBedtime = bed;
    n.plannedWakeTime = addSeconds(bed, 8 * 3600);
    n.actualBedtime = bed;
    n.actualWakeTime = addSeconds(bed, hours * 3600);
    n.end = NightEnd::Awake;
    log.push_back(n);
  }
  return log;
}

Histories historiesOf(const std::vector<LoggedNight>& log) {
  Histories h;
  for (std::size_t i = log.size() - 14; i < log.size(); ++i) {
    h.bedtimes.push_back(log[i].actualBedtime);
    h.waketimes.push_back(log[i].actualWakeTime);
  }
  return h;
}

TEST_F(SleepLog, TwoWeeksOweWhatHomeSaysAndTonightsPlanIsNeverSlept) {
  const std::vector<LoggedNight> log = steadyLog(ymd(2025, 12, 1), 14, 7.0);
  const struct {
    const char* name;
    Histories histories;
    float want;
  } cases[] = {
      {"seven-hour nights", historiesOf(log), 8.0f},
      {"set-up nights", seedHistories(localDate(2025, 12, 15, 21, 0), 6.5f), 7.5f},
      {"odd wanted sleep", historiesOf(log), 30.0f},
  };
  const Date now = localDate(2025, 12, 15, 21, 0);
  for (const auto& c : cases) {
    const HistoryView view = historyViewFrom(c.histories, log, c.want, HistoryRange::TwoWeeks, now);
    ASSERT_EQ(view.nights.size(), 14u) << c.name;
    EXPECT_FLOAT_EQ(static_cast<float>(view.debt), -calculateSleepDebt(c.histories, c.want)) << c.name;
  }

  // Tonight chosen, 23:00 to 07:00, not closed yet: counted by the arithmetic as Home counts it,
  // but planned, not slept. Once the log closes it, it is slept.
  Histories h = historiesOf(log);
  h.bedtimes.erase(h.bedtimes.begin());
  h.waketimes.erase(h.waketimes.begin());
  h.bedtimes.push_back(localDate(2025, 12, 15, 23, 0));
  h.waketimes.push_back(localDate(2025, 12, 16, 7, 0));
  HistoryView view = historyViewFrom(h, log, 8.0f, HistoryRange::TwoWeeks, now);
  EXPECT_EQ(view.nights[13].status, NightStatus::Planned);
  EXPECT_EQ(view.nights[13].kind, NightKind::Counted);
  EXPECT_EQ(view.nights[12].status, NightStatus::Slept);
  EXPECT_FLOAT_EQ(static_cast<float>(view.debt), -calculateSleepDebt(h, 8.0f));
  // Longer views leave the planned night out of their debt.
  const HistoryView months = historyViewFrom(h, log, 8.0f, HistoryRange::ThreeMonths, now);
  EXPECT_EQ(months.nights.back().status, NightStatus::Planned);
  EXPECT_EQ(months.nights.back().kind, NightKind::LeftOut);
  EXPECT_EQ(months.countedNights, 14);

  std::vector<LoggedNight> closed = log;
  closed.push_back(steadyLog(ymd(2025, 12, 15), 1, 8.0)[0]);
  view = historyViewFrom(h, closed, 8.0f, HistoryRange::TwoWeeks, localDate(2025, 12, 16, 7, 30));
  EXPECT_EQ(view.nights[13].status, NightStatus::Slept);
}

TEST_F(SleepLog, LongViewsWeighSleptAndSeededNightsAndLeaveOutNotSleptAndMissingOnes) {
  // Ninety evenings up to 2025-12-14: 60 logged seven-hour nights (of which one marked not slept,
  // and the first two seeded eight-hour nights), then nothing for the rest.
  std::vector<LoggedNight> log = steadyLog(ymd(2025, 9, 16), 60, 7.0);
  log[0].end = log[1].end = NightEnd::Seeded;
  for (int i : {0, 1}) {
    log[i].actualBedtime.reset();
    log[i].actualWakeTime.reset();
  }
  log[10].notSlept = true;
  const Date now = localDate(2025, 12, 15, 5, 0);  // the evening of the 14th is the last
  const HistoryView view = historyViewFrom(Histories{}, log, 8.0f, HistoryRange::ThreeMonths, now);
  ASSERT_EQ(view.nights.size(), 90u);
  EXPECT_EQ(view.nights.front().evening, ymd(2025, 9, 16));
  EXPECT_EQ(view.nights.back().evening, ymd(2025, 12, 14));
  EXPECT_EQ(view.nights[0].status, NightStatus::Seeded);
  EXPECT_EQ(view.nights[10].status, NightStatus::NotSlept);
  EXPECT_EQ(view.nights[11].status, NightStatus::Slept);
  EXPECT_EQ(view.nights[60].status, NightStatus::Missing);
  EXPECT_EQ(view.countedNights, 59);
  // Seven hours against eight wanted owe 1.5 hours a night; the seeded eight-hour nights nothing.
  EXPECT_NEAR(view.debt, 57 * 1.5, 1e-9);
  EXPECT_NEAR(view.nights[59].runningDebt, view.debt, 1e-9);

  const HistoryView year = historyViewFrom(Histories{}, log, 8.0f, HistoryRange::Year, now);
  EXPECT_EQ(year.nights.size(), 365u);
  EXPECT_NEAR(year.debt, view.debt, 1e-9);
}

TEST_F(SleepLog, ThreeYearsOfNightsReadWholeOrByRangeFromTheRecord) {
  testing::FakeRecord r;
  for (auto& [k, v] : firstLaunchValues()) r.writeKey(k, v);
  const std::vector<LoggedNight> log = steadyLog(ymd(2022, 11, 1), 1100, 7.0);
  for (const LoggedNight& n : log) logNight(r, n);
  const Histories h = historiesOf(log);
  wire::Array beds, wakes;
  for (std::size_t i = 0; i < 14; ++i) {
    beds.emplace_back(*h.bedtimes[i]);
    wakes.emplace_back(*h.waketimes[i]);
  }
  r.writeKey(key::bedtimes, Value::array(beds));
  r.writeKey(key::waketimes, Value::array(wakes));

  const auto all = readLog(&r);
  ASSERT_EQ(all.size(), 1100u);
  EXPECT_TRUE(std::equal(all.begin(), all.end(), log.begin()));
  const Evening last = log.back().evening;
  EXPECT_EQ(readLog(&r, Evening{sys_days(last) - days{13}}, last).size(), 14u);

  const Date now = addSeconds(*log.back().actualWakeTime, -3600);  // still the last evening
  const HistoryView weeks = historyView(&r, HistoryRange::TwoWeeks, now);
  EXPECT_FLOAT_EQ(static_cast<float>(weeks.debt), -calculateSleepDebt(h, 8.0f));
  const HistoryView year = historyView(&r, HistoryRange::Year, now);
  EXPECT_EQ(year.countedNights, 365);
  EXPECT_NEAR(year.debt, 365 * 1.5, 1e-6);
  // Every night in the CSV, one row each.
  const std::string csv = historyCsv(allNights(&r, now));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1101);
}

TEST_F(SleepLog, TextsCsvAndBackupDoNotFollowACommaLocale) {
  testing::FakeRecord r;
  for (auto& [k, v] : firstLaunchValues()) r.writeKey(k, v);
  LoggedNight n = aNight();
  n.actualWakeTime = localDate(2025, 12, 15, 6, 30, 45);
  logNight(r, n);
  const testing::CommaLocaleScope comma;
  ASSERT_TRUE(comma.active()) << "no comma locale on this machine";
  EXPECT_EQ(*r.readKey("night20251214").asText(), "1765771200 1765800000 1765772100 1765798245 awake");
  const std::string csv = historyCsv(allNights(&r, localDate(2025, 12, 15, 12, 0)));
  EXPECT_EQ(csv,
            "date,night,bedtime,wake time,planned bedtime,planned wake time,hours,counted\r\n"
            "2025-12-14,slept,2025-12-14T23:15:00-05:00,2025-12-15T06:30:45-05:00,2025-12-14T23:00:00-05:00,"
            "2025-12-15T07:00:00-05:00,7.26,yes\r\n");
  // Summer time has its own offset.
  EXPECT_EQ(isoLocalText(localDate(2025, 7, 1, 22, 5)), "2025-07-01T22:05:00-04:00");
  const ParsedBackup parsed = parseBackup(backupJson(r));
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.values.back().first, "night20251214");
}

TEST_F(SleepLog, BackupsCarryTheLogAndRefuseANightNotOfItsForm) {
  testing::FakeRecord r;
  for (auto& [k, v] : firstLaunchValues()) r.writeKey(k, v);
  for (const LoggedNight& n : steadyLog(ymd(2025, 11, 1), 40, 7.5)) logNight(r, n);
  r.writeKey("night20251231", Value("not a night"));  // odd: stays on the record, not in the backup
  const std::string text = backupJson(r);
  const ParsedBackup parsed = parseBackup(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.values.size(), 14u + 40u);

  // Imported on another device that logged a night of its own: the backup's nights are added,
  // the other night stays, and exporting gives the backup's nights again.
  testing::FakeRecord other;
  for (auto& [k, v] : firstLaunchValues()) other.writeKey(k, v);
  logNight(other, steadyLog(ymd(2025, 10, 1), 1, 6.0)[0]);
  applyBackup(other, parsed);
  EXPECT_TRUE(recordMatches(other, parsed));
  EXPECT_EQ(readLog(&other).size(), 41u);

  const auto refused = [&](const std::function<void(wire::Json&)>& change) {
    wire::Json j = *wire::parseJson(text);
    change(j);
    return parseBackup(j.dump(2));
  };
  const struct {
    const char* name;
    std::function<void(wire::Json&)> change;
  } cases[] = {
      {"a number", [](wire::Json& j) { j["record"]["night20251105"] = 1765771200; }},
      {"a broken text", [](wire::Json& j) { j["record"]["night20251105"] = "1765771200 - - - nap"; }},
      {"no such date", [](wire::Json& j) { j["record"]["night20251131"] = "- - - - passed"; }},
  };
  for (const auto& c : cases) {
    const ParsedBackup p = refused(c.change);
    EXPECT_FALSE(p.ok()) << c.name;
    EXPECT_TRUE(p.error.find("night20251105") != std::string::npos ||
                p.error.find("night20251131") != std::string::npos)
        << c.name << ": " << p.error;
  }
}

}  // namespace
}  // namespace bedwise::record
