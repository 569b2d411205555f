/*
 * Checks how typed settings are read out of a sleep record and how two of them are written back.
 * Where stored values matter, a test builds its own FakeRecord, fills it with writeKey or by
 * setting its value map, and reads it through functions that also accept a null record. The
 * expected results pin down the fallbacks: a missing or wrongly typed value yields a usable
 * default, so callers need no error path. The last test needs no record and checks how the
 * settings decide which notifications are shown.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <map>

#include "record/AlarmSettings.h"
#include "record/SleepRecord.h"
#include "tests/unit/record/FakeRecord.h"

using namespace bedwise;
using namespace bedwise::store;
using bedwise::wire::Value;
using namespace bedwise::record;

namespace {

using bedwise::testing::FakeRecord;

TEST(SleepRecord, FirstLaunchValuesInOrder) {
  const auto values = firstLaunchValues();
  // Compared by position, so a key added in the middle or moved fails here. The fresh-container
  // test below depends on this order too: its index 12 is alarms.
  const char* order[] = {"autoSleep",  "bedtimeAlerts", "snooze",      "sleepDebt", "wantHrs",   "wantMins", "isSetUp",
                         "isSleeping", "bedtimeSet",    "waketimeSet", "bedtimes",  "waketimes", "alarms",   "alarmNo"};
  ASSERT_EQ(values.size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(values[i].first, order[i]);

  FakeRecord r;
  for (const auto& [k, v] : values) r.writeKey(k, v);
  // The map sorts its keys by pointer, not by text. That is enough here because it is only
  // iterated, never searched.
  const std::map<const char*, int> ints = {{key::autoSleep, 1},   {key::bedtimeAlerts, 1}, {key::snooze, 5},
                                           {key::sleepDebt, 0},   {key::wantHrs, 8},       {key::wantMins, 0},
                                           {key::isSetUp, 0},     {key::isSleeping, 0},    {key::bedtimeSet, 0},
                                           {key::waketimeSet, 0}, {key::alarmNo, 0}};
  for (const auto& [k, expected] : ints) {
    EXPECT_EQ(readInt(&r, k), expected) << k;
    // readInt also accepts a real (45.0 reads as 45 further down), so the value check alone would
    // not notice a default stored as a real.
    EXPECT_EQ(r.readKey(k).kind(), Value::Kind::Integer) << k;
  }
  EXPECT_TRUE(readArray(&r, key::bedtimes)->empty());
  EXPECT_TRUE(readArray(&r, key::waketimes)->empty());
  const auto alarms = readArray(&r, key::alarms);
  ASSERT_EQ(alarms->size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(textAt(alarms, i), "1130007300");
}

TEST(SleepRecord, EachCallGivesFreshContainers) {
  auto a = firstLaunchValues(), b = firstLaunchValues();
  // Compares the addresses of the two alarms arrays. readArray hands out the record's own array,
  // so a container shared between calls would let an edit in one record show up in another.
  EXPECT_NE(a[12].second.asArray().get(), b[12].second.asArray().get());
}

TEST(SleepRecord, ClassNameFromVendorIdentifier) {
  // The hyphens go, the letters keep their case and a z is put in front, so 36 characters become
  // 33.
  EXPECT_EQ(classNameForVendorIdentifier("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"), "z0A1B2C3D4E5F60718293A4B5C6D7E8F9");
}

TEST(SleepRecord, MissingRecordReadsAsZeroAndEmpty) {
  EXPECT_EQ(readInt(nullptr, key::isSetUp), 0);
  EXPECT_EQ(readFloat(nullptr, key::sleepDebt), 0.0f);
  auto a = readArray(nullptr, key::bedtimes);
  // Even without a record the array pointer is not null, so callers may dereference it at once;
  // dateAt past the end gives no date instead of failing.
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->empty());
  EXPECT_FALSE(dateAt(a, 13));
}

TEST(SleepRecord, OddValuesReadSafely) {
  FakeRecord r;
  r.writeKey(key::wantMins, Value(45.0));         // a real where an integer was stored
  r.writeKey(key::wantHrs, Value("eight"));       // wrong type
  r.writeKey(key::sleepDebt, Value(-30.545454));  // real debt
  r.writeKey(key::snooze, Value(1e30));           // beyond any integer
  r.writeKey(key::bedtimes, Value("not an array"));
  r.writeKey(key::waketimes, Value::array({Value(dateFromMillis(1000)), Value("x")}));  // short, mixed
  EXPECT_EQ(readInt(&r, key::wantMins), 45);
  EXPECT_EQ(readInt(&r, key::wantHrs), 0);
  EXPECT_FLOAT_EQ(readFloat(&r, key::sleepDebt), -30.545454f);
  // An integer out of range falls back to 0 and is not clamped, whereas readFloat below stops at
  // the largest float of the same sign.
  EXPECT_EQ(readInt(&r, key::snooze), 0);
  r.writeKey(key::sleepDebt, Value(-1e300));  // beyond float: saturates rather than overflowing
  EXPECT_EQ(readFloat(&r, key::sleepDebt), -FLT_MAX);
  EXPECT_TRUE(readArray(&r, key::bedtimes)->empty());
  // The array is taken although its elements are mixed. Index 0 is a date, index 1 is text and
  // index 13 lies past the end; the last two both read as no date.
  auto w = readArray(&r, key::waketimes);
  EXPECT_EQ(dateAt(w, 0), dateFromMillis(1000));
  EXPECT_FALSE(dateAt(w, 1));
  EXPECT_FALSE(dateAt(w, 13));
}

TEST(SleepRecord, ReadArrayGivesTheRecordsOwnArray) {
  FakeRecord r;
  r.writeKey(key::alarms, Value::array({Value("1130007300")}));
  // Writes through the returned pointer with no writeKey, and the next read sees the change. Code
  // that wants a private copy has to make one before editing.
  readArray(&r, key::alarms)->at(0) = Value("1045 0615 0");
  EXPECT_EQ(textAt(readArray(&r, key::alarms), 0), "1045 0615 0");
}

struct AlarmCase {
  const char* text;
  const char* bedHour;
  const char* bedMinute;
  const char* wakeHour;
  const char* wakeMinute;
  bool complete;
};
class AlarmStrings : public ::testing::TestWithParam<AlarmCase> {};

// The fields are cut at fixed offsets: characters 0-1, 2-3, 5-6 and 7-8. Character 4 and anything
// from 9 on are ignored, whether digit or space.
TEST_P(AlarmStrings, FieldsByPosition) {
  const AlarmCase c = GetParam();
  const AlarmFields f = readAlarmString(c.text);
  EXPECT_EQ(f.bedHour, c.bedHour);
  EXPECT_EQ(f.bedMinute, c.bedMinute);
  EXPECT_EQ(f.wakeHour, c.wakeHour);
  EXPECT_EQ(f.wakeMinute, c.wakeMinute);
  EXPECT_EQ(f.complete(), c.complete);
}

// In "1045 0615 0" the space at offset 4 is skipped, giving 10, 45, 06 and 15. Nine characters are
// enough for a complete string; with eight, "11300073" has only half of its last pair, so
// wakeMinute is empty rather than "3", and "113" loses its bedMinute the same way.
INSTANTIATE_TEST_SUITE_P(Cases, AlarmStrings,
                         ::testing::Values(AlarmCase{"1130007300", "11", "30", "07", "30", true},
                                           AlarmCase{"1130 073000", "11", "30", "07", "30", true},
                                           AlarmCase{"113000730 0", "11", "30", "07", "30", true},
                                           AlarmCase{"1045 0615 0", "10", "45", "06", "15", true},
                                           AlarmCase{"113000730", "11", "30", "07", "30", true},
                                           AlarmCase{"11300073", "11", "30", "07", "", false},
                                           AlarmCase{"113", "11", "", "", "", false},
                                           AlarmCase{"", "", "", "", "", false}));

}  // namespace

namespace {

// One row of the table. The name becomes the suffix of the generated test's name, so it must be
// unique and hold only letters, digits and underscores.
struct AlarmSettingsCase {
  const char* name;
  Value autoSleep, bedtimeAlerts, snooze;
  bool wantAutoSleep, wantBedtimeAlerts;
  std::int32_t wantSnooze;
};

class AlarmSettingsRead : public ::testing::TestWithParam<AlarmSettingsCase> {};

TEST_P(AlarmSettingsRead, FlagsAndASnoozeTheActionCanWait) {
  const auto& c = GetParam();
  FakeRecord r;
  // Sets the map directly, so the absent row stores a default Value under each key instead of
  // leaving the keys out.
  r.values = {{"autoSleep", c.autoSleep}, {"bedtimeAlerts", c.bedtimeAlerts}, {"snooze", c.snooze}};
  const AlarmSettings s = readAlarmSettings(&r);
  EXPECT_EQ(s.autoSleep, c.wantAutoSleep);
  EXPECT_EQ(s.bedtimeAlerts, c.wantBedtimeAlerts);
  EXPECT_EQ(s.snoozeMinutes, c.wantSnooze);
}

// A flag is on for a nonzero number, so 2 counts as on, while text counts as off. Snooze keeps 1
// to 60, cuts 90 to 60 and truncates 9.9 to 9; zero, negative, empty and text values give 5, and
// the text "10" is not parsed.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmSettingsRead,
    ::testing::Values(AlarmSettingsCase{"firstLaunch", Value(1), Value(1), Value(5), true, true, 5},
                      AlarmSettingsCase{"bothOff", Value(0), Value(0), Value(10), false, false, 10},
                      AlarmSettingsCase{"flagTwoIsOn", Value(2), Value(0), Value(1), true, false, 1},
                      AlarmSettingsCase{"longestKept", Value(1), Value(1), Value(60), true, true, 60},
                      AlarmSettingsCase{"overAnHourCut", Value(1), Value(1), Value(90), true, true, 60},
                      AlarmSettingsCase{"realTruncated", Value(1), Value(1), Value(9.9), true, true, 9},
                      AlarmSettingsCase{"zeroIsFirstLaunch", Value(1), Value(1), Value(0), true, true, 5},
                      AlarmSettingsCase{"negativeIsFirstLaunch", Value(1), Value(1), Value(-3), true, true, 5},
                      AlarmSettingsCase{"absentIsOffAndFive", Value(), Value(), Value(), false, false, 5},
                      AlarmSettingsCase{"textIsOffAndFive", Value(std::string("on")), Value(std::string("1")),
                                        Value(std::string("10")), false, false, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// With no record at all both flags are on, unlike a record whose flags are empty, which reads them
// as off.
TEST(AlarmSettingsRead, NoRecordGivesTheFirstLaunchValues) {
  const AlarmSettings s = readAlarmSettings(nullptr);
  EXPECT_TRUE(s.autoSleep);
  EXPECT_TRUE(s.bedtimeAlerts);
  EXPECT_EQ(s.snoozeMinutes, 5);
  EXPECT_EQ(s.sound, AlarmSettings::Chime);
  EXPECT_EQ(s.riseSeconds, 30);
}

// Out-of-range values are replaced here, not cut: a rise of 61 becomes 30, whereas a snooze of 90
// becomes 60. Both ends of the rise range, 0 and 60, are kept.
TEST(AlarmSettingsRead, TheSoundAndTheRiseTimeKeepToTheirRangeAndAreWrittenBack) {
  struct Case {
    const char* name;
    Value sound, rise;
    std::int32_t wantSound, wantRise;
  };
  const Case cases[] = {
      {"absent", Value(), Value(), AlarmSettings::Chime, 30},
      {"bellsNoRise", Value(2), Value(0), AlarmSettings::Bells, 0},
      {"fileLongest", Value(3), Value(60), AlarmSettings::SoundFile, 60},
      {"unknownSoundTooLong", Value(7), Value(61), AlarmSettings::Chime, 30},
      {"negative", Value(-1), Value(-5), AlarmSettings::Chime, 30},
      {"text", Value(std::string("1")), Value(std::string("10")), AlarmSettings::Chime, 30},
  };
  for (const Case& c : cases) {
    FakeRecord r;
    r.values = {{"alarmSound", c.sound}, {"alarmRise", c.rise}};
    const AlarmSettings s = readAlarmSettings(&r);
    EXPECT_EQ(s.sound, c.wantSound) << c.name;
    EXPECT_EQ(s.riseSeconds, c.wantRise) << c.name;
  }
  FakeRecord r;
  // Starts from a record without either key, so the write has to create both.
  writeAlarmSound(r, AlarmSettings::Beeps, 45);
  EXPECT_EQ(readAlarmSettings(&r).sound, AlarmSettings::Beeps);
  EXPECT_EQ(readAlarmSettings(&r).riseSeconds, 45);
  // A key the record holds as text is left; the other still goes out.
  r.values["alarmSound"] = Value(std::string("bells"));
  writeAlarmSound(r, AlarmSettings::Bells, 10);
  // Looks at the stored value itself, because readAlarmSettings turns text into Chime and would
  // not show that the text survived.
  EXPECT_EQ(r.values["alarmSound"], Value(std::string("bells")));
  EXPECT_EQ(readAlarmSettings(&r).riseSeconds, 10);
}

}  // namespace

namespace {

TEST(AlarmSettingsShown, TheBedtimeNotificationsFollowBedtimeAlertsAndTheWakeAlarmAlwaysRings) {
  // The on settings rely on the defaults of AlarmSettings, where bedtimeAlerts is true; a changed
  // default would fail the loop below.
  AlarmSettings on, off;
  off.bedtimeAlerts = false;
  for (const auto kind : {NotificationKind::Bedtime, NotificationKind::EarlyBedtime}) {
    EXPECT_TRUE(isShown(kind, on));
    EXPECT_FALSE(isShown(kind, off));
  }
  EXPECT_TRUE(isShown(NotificationKind::Wake, on));
  EXPECT_TRUE(isShown(NotificationKind::Wake, off));
}

}  // namespace
