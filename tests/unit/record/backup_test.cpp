// Backups of the record: the file's form, a round trip, and every way an import is refused.
#include <gtest/gtest.h>

#include <functional>

#include "record/AlarmSettings.h"
#include "record/Backup.h"
#include "record/HomeRecord.h"
#include "record/Nights.h"
#include "record/SleepRecord.h"
#include "record/WeekPlan.h"
#include "tests/unit/record/FakeRecord.h"
#include "wire/Json.h"

namespace bedwise::record {
namespace {

using wire::Json;
using wire::Value;

// A set-up record: first-launch values, an edited alarm, a real debt and wanted minutes, histories.
testing::FakeRecord setUpRecord() {
  testing::FakeRecord r;
  // Comes first because a backup lacking one of the basic keys is refused; the writes below then
  // replace single values.
  for (auto& [k, v] : firstLaunchValues()) r.writeKey(k, v);
  // Once this is 1 the histories must hold 14 dates each, which the loop below supplies.
  r.writeKey(key::isSetUp, Value(1));
  // The many digits show whether a number survives being written as text and read again.
  r.writeKey(key::sleepDebt, Value(-30.545454025268555));
  r.writeKey(key::wantMins, Value(30.0));
  wire::Array beds, wakes;
  for (int i = 0; i < 14; ++i) {
    beds.emplace_back(dateFromMillis(1765000000000 + i * 86400000LL));
    // Nights lie 86400000 ms apart, one day, and each lasts 25200123 ms: 7 hours and 123 ms, so
    // dropping the milliseconds would show.
    wakes.emplace_back(dateFromMillis(1765000000000 + i * 86400000LL + 25200123));
  }
  r.writeKey(key::bedtimes, Value::array(beds));
  r.writeKey(key::waketimes, Value::array(wakes));
  // readKey returns a Value by copy, but asArray() reaches the array it shares with the record, so
  // this assignment changes the stored alarm.
  r.readKey(key::alarms).asArray()->at(0) = Value("1130 073000");
  return r;
}

TEST(Backup, FileNamesItsFormatAndKeepsTheKeysInCreationOrder) {
  const std::string text = backupJson(setUpRecord());
  const auto root = wire::parseJson(text);
  ASSERT_TRUE(root);
  EXPECT_EQ((*root)["format"], "bedwise-record");
  EXPECT_EQ((*root)["version"], 1);
  // The first bedtime, 1765000000000 ms, written out in UTC with its milliseconds.
  EXPECT_EQ((*root)["record"]["bedtimes"][0], (Json{{"__type", "Date"}, {"iso", "2025-12-06T05:46:40.000Z"}}));
  // Each key must be found further on than the one before. The quotes in the search keep a name
  // from matching inside a longer one.
  std::size_t last = 0;
  for (const auto& [k, v] : firstLaunchValues()) {
    const auto at = text.find("\"" + k + "\"");
    ASSERT_NE(at, std::string::npos) << k;
    EXPECT_GT(at, last) << k;
    last = at;
  }
  EXPECT_EQ(text.back(), '\n');
}

TEST(Backup, ImportingAnExportAndExportingAgainGivesTheSameBytes) {
  const std::string first = backupJson(setUpRecord());
  const ParsedBackup parsed = parseBackup(first);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  testing::FakeRecord other;
  // The target starts from first-launch values, so the debt, histories and edited alarm can come
  // from the import alone.
  for (auto& [k, v] : firstLaunchValues()) other.writeKey(k, v);
  applyBackup(other, parsed);
  EXPECT_TRUE(recordMatches(other, parsed));
  // Equal bytes cover key order and number formatting as well, which comparing values would miss.
  EXPECT_EQ(backupJson(other), first);
  // The record got its own arrays, not the parsed ones.
  EXPECT_NE(other.readKey(key::bedtimes).asArray(), parsed.values[10].second.asArray());
}

// The week plan's switches, skip and pause go into the backup and come back; a backup made before
// they were kept still loads, and odd values in them refuse the file.
TEST(Backup, TheWeekPlanRoundTripsAndOlderBackupsWithoutItLoad) {
  testing::FakeRecord r = setUpRecord();
  // Night 2 alone is switched on; night 1 is checked below to show that its neighbour is
  // untouched.
  ASSERT_TRUE(writeNightOn(r, 2, true));
  ASSERT_TRUE(writeSkip(r, dateFromMillis(1766000000000)));
  ASSERT_TRUE(writePause(r, dateFromMillis(1767000000000)));
  const std::string text = backupJson(r);
  const ParsedBackup parsed = parseBackup(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  testing::FakeRecord other;
  for (auto& [k, v] : firstLaunchValues()) other.writeKey(k, v);
  applyBackup(other, parsed);
  const WeekPlan plan = readWeekPlan(&other);
  EXPECT_TRUE(plan.nights[2].on);
  EXPECT_FALSE(plan.nights[1].on);
  EXPECT_EQ(plan.skip, dateFromMillis(1766000000000));
  EXPECT_EQ(plan.pause, dateFromMillis(1767000000000));
  EXPECT_EQ(backupJson(other), text);

  Json older = *wire::parseJson(text);
  // These three keys may be absent, unlike snooze, whose absence refuses the file in a later test.
  for (const char* k : {key::alarmsOn, key::alarmSkip, key::alarmPause}) older["record"].erase(k);
  EXPECT_TRUE(parseBackup(older.dump()).ok());
  for (const auto& [change, says] : std::vector<std::pair<std::function<void(Json&)>, std::string>>{
           {[](Json& j) { j["record"]["alarmsOn"].erase(0); }, "alarmsOn must be a list of 7 whole numbers"},
           {[](Json& j) { j["record"]["alarmsOn"][3] = "on"; }, "alarmsOn must be a list of 7 whole numbers"},
           {[](Json& j) { j["record"]["alarmSkip"] = 5; }, "alarmSkip must be a date"},
       }) {
    // Parsed afresh for every change, so one fault does not carry over into the next.
    Json j = *wire::parseJson(text);
    change(j);
    const ParsedBackup p = parseBackup(j.dump());
    EXPECT_FALSE(p.ok()) << says;
    EXPECT_NE(p.error.find(says), std::string::npos) << p.error;
  }
}

// Histories without dates are accepted while isSetUp is not 1; the same empty list in a set-up
// record is refused below.
TEST(Backup, ARecordNotYetSetUpRoundTripsWithEmptyHistories) {
  testing::FakeRecord fresh;
  for (auto& [k, v] : firstLaunchValues()) fresh.writeKey(k, v);
  EXPECT_TRUE(parseBackup(backupJson(fresh)).ok());
}

struct Refusal {
  const char* name;
  std::function<void(Json&)> change;  // applied to a sound backup
  const char* says;                   // part of the message
};

TEST(Backup, AnythingOffRefusesTheWholeFileWithAClearMessage) {
  // Built once and copied for each case, so that every refusal has a single cause.
  const Json sound = *wire::parseJson(backupJson(setUpRecord()));
  // Some rows pass an early check to reach a later one. A snooze of -2147483648 fits in 32 bits
  // and so fails on its range, while an alarmNo of 4294967296 is 2^32 and fails as a number. A
  // credit of -337 hours is one more than a fortnight holds, 14 × 24 = 336.
  const Refusal cases[] = {
      {"another format", [](Json& j) { j["format"] = "something-else"; }, "not a Bedwise backup"},
      {"a later version", [](Json& j) { j["version"] = 2; }, "version 2"},
      {"an unknown entry", [](Json& j) { j["extra"] = 1; }, "unknown entry \"extra\""},
      {"no record", [](Json& j) { j.erase("record"); }, "holds no record"},
      {"an unknown key", [](Json& j) { j["record"]["nickname"] = "x"; }, "unknown key \"nickname\""},
      {"a missing key", [](Json& j) { j["record"].erase("snooze"); }, "lacks the key \"snooze\""},
      {"text for a number", [](Json& j) { j["record"]["snooze"] = "5"; }, "snooze must be a whole number"},
      {"a fraction for a whole number", [](Json& j) { j["record"]["isSetUp"] = 1.5; },
       "isSetUp must be a whole number"},
      {"beyond 32 bits", [](Json& j) { j["record"]["alarmNo"] = 4294967296LL; }, "alarmNo must be a whole number"},
      {"debt not a number", [](Json& j) { j["record"]["sleepDebt"] = Json::array(); }, "sleepDebt must be a number"},
      {"sixty wanted minutes", [](Json& j) { j["record"]["wantMins"] = 60; }, "wantMins must lie from 0"},
      {"a wanted sleep of 24 hours",
       [](Json& j) {
         // Both parts are set so that the total is exactly 24 hours: the upper bound itself is
         // already refused.
         j["record"]["wantHrs"] = 24;
         j["record"]["wantMins"] = 0;
       },
       "between 0 and 24"},
      {"a short history", [](Json& j) { j["record"]["bedtimes"].erase(0); },
       "bedtimes holds 13 dates; a set-up record has 14"},
      {"empty histories once set up", [](Json& j) { j["record"]["waketimes"] = Json::array(); },
       "waketimes holds 0 dates"},
      {"a history entry that is text", [](Json& j) { j["record"]["waketimes"][3] = "2026-12-01"; },
       "waketimes entry 3 is not a date"},
      {"a date that cannot be read", [](Json& j) { j["record"]["bedtimes"][0]["iso"] = "yesterday"; },
       "bedtimes entry 0 is not a date"},
      {"six alarms", [](Json& j) { j["record"]["alarms"].erase(6); }, "list of 7 alarm texts"},
      {"an alarm in another layout", [](Json& j) { j["record"]["alarms"][2] = "11:30pm 7:"; },
       "alarms entry 2 is not an alarm text"},
      // Values of the right type but outside what the program can show or use.
      {"an alarm of 99:99", [](Json& j) { j["record"]["alarms"][0] = "9999099990"; },
       "alarms entry 0 is not an alarm text"},
      {"a control character in an alarm's filler",
       [](Json& j) {
         // The literal is in two pieces because a hex escape takes in every hex digit after it;
         // joined, the 07300 would become part of the escape.
         j["record"]["alarms"][1] =
             "1130\x1b"
             "07300";
       },
       "alarms entry 1 is not an alarm text"},
      {"a thirteen o'clock alarm", [](Json& j) { j["record"]["alarms"][3] = "1330 073000"; },
       "alarms entry 3 is not an alarm text"},
      {"a negative snooze", [](Json& j) { j["record"]["snooze"] = -2147483648LL; }, "snooze must lie from 1 to 60"},
      {"a snooze past an hour", [](Json& j) { j["record"]["snooze"] = 61; }, "snooze must lie from 1 to 60"},
      {"a debt beyond any fortnight", [](Json& j) { j["record"]["sleepDebt"] = 1e308; }, "sleepDebt must lie within"},
      {"a credit beyond any fortnight", [](Json& j) { j["record"]["sleepDebt"] = -337; }, "sleepDebt must lie within"},
      {"a wanted sleep of 25 hours less minutes", [](Json& j) { j["record"]["wantHrs"] = 25; },
       "wanted sleep must lie between 0 and 24"},
  };
  for (const Refusal& c : cases) {
    Json j = sound;
    c.change(j);
    const ParsedBackup p = parseBackup(j.dump());
    EXPECT_FALSE(p.ok()) << c.name;
    EXPECT_NE(p.error.find(c.says), std::string::npos) << c.name << ": " << p.error;
    // A refused file yields no values at all, so part of a faulty backup cannot be applied by
    // mistake.
    EXPECT_TRUE(p.values.empty()) << c.name;
  }
}

TEST(Backup, TextThatIsNotABackupIsRefusedBeforeAnyKeyIsLookedAt) {
  // The text of blanks is one byte over the limit and must be called too large, not bad JSON, so
  // size is judged before parsing. The nested brackets are well formed but 100 deep, and are
  // refused for that depth.
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"{\"format\": \"bedwise-record\", \"version\": 1, \"record\": {", "not JSON: "},
      {"", "not JSON"},
      {"[1, 2]", "not a Bedwise backup"},
      {std::string(kMaxBackupBytes + 1, ' '), "too large"},
      {std::string(100, '[') + std::string(100, ']'), "not JSON"},
  };
  for (const auto& c : cases) {
    const ParsedBackup p = parseBackup(c.text);
    // Prints just the first 40 characters, as one of the texts is as large as the limit.
    EXPECT_NE(p.error.find(c.says), std::string::npos) << c.text.substr(0, 40) << ": " << p.error;
    // The JSON library's own exception prefix must not reach the person reading the message.
    EXPECT_EQ(p.error.find("[json.exception"), std::string::npos) << p.error;
  }
}

// Values from the service outside their range read as the documented fallback, and reading them
// writes nothing back.
TEST(RecordFromTheService, OutOfRangeValuesReadAsTheirFallback) {
  // Wanted hours and minutes fall back together: 8 hours with -30 minutes is not read as 7.5. A
  // debt out of range reads as 0. A snooze below the range becomes the first-launch one, but one
  // above it the longest: 2^32 + 5 would turn into an ordinary 5 if it were cut to 32 bits before
  // the check.
  const struct {
    const char* name;
    std::int64_t wantHrs, wantMins;
    double debt;
    std::int64_t snooze;
    float wanted, readDebt;
    std::int32_t snoozeMinutes;
  } cases[] = {
      {"in range", 7, 30, -12.5, 9, 7.5f, -12.5f, 9},
      {"a wanted sleep of 2^63-1 hours", INT64_MAX, 0, 0.0, 5, kFallbackWantedHours, 0.0f, 5},
      {"negative wanted minutes", 8, -30, 0.0, 5, kFallbackWantedHours, 0.0f, 5},
      {"24 hours and 30 minutes", 24, 30, 0.0, 5, kFallbackWantedHours, 0.0f, 5},
      {"a debt of 1e308 hours", 8, 0, 1e308, 5, 8.0f, 0.0f, 5},
      {"a credit past a fortnight", 8, 0, -400.0, 5, 8.0f, 0.0f, 5},
      {"a snooze of -2^31", 8, 0, 0.0, -2147483648LL, 8.0f, 0.0f, AlarmSettings::kFirstLaunchSnooze},
      {"a snooze that narrows to 5", 8, 0, 0.0, (std::int64_t{1} << 32) + 5, 8.0f, 0.0f, AlarmSettings::kLongestSnooze},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeRecord record;
    // Set directly and without the other keys, so the readers also have to cope with a record that
    // holds just these four.
    record.values[key::wantHrs] = Value(c.wantHrs);
    record.values[key::wantMins] = Value(c.wantMins);
    record.values[key::sleepDebt] = Value(c.debt);
    record.values[key::snooze] = Value(c.snooze);
    // A copy taken before any reader runs, to compare with afterwards.
    const auto before = record.values;
    const HomeState home = readHomeState(&record);
    // Exact comparison works because 7.5 and -12.5 have exact float forms.
    EXPECT_EQ(home.wantedHours, c.wanted);
    EXPECT_EQ(home.debt, c.readDebt);
    // The separate reader of wanted hours must agree with the home state, fallback included.
    EXPECT_EQ(wantedHoursOf(&record), c.wanted);
    EXPECT_EQ(readAlarmSettings(&record).snoozeMinutes, c.snoozeMinutes);
    // The loop below visits the old keys only, so a key added by a reader shows up in the size
    // alone.
    EXPECT_EQ(record.values.size(), before.size());
    for (const auto& [k, v] : before) EXPECT_EQ(wire::encodeText(record.values[k]), wire::encodeText(v)) << k;
  }
}

}  // namespace
}  // namespace bedwise::record
