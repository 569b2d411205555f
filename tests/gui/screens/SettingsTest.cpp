// The settings screen on a real store: load, toggles, steppers, each change saved at once (all five
// written) and Undo back to the settings the screen opened with.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ScreensHarness.h"
#include "platform/Stepper.h"
#include "screens/settings/SettingsViewController.h"
#include "ui_SettingsViewController.h"

namespace bedwise::testing {
namespace {

using screens::SettingsViewController;
using wire::Value;

// A test stores its record first and then calls open(), because the screen has to find the values
// when it loads. After a change the checks look at two sides: the labels through ui(), which
// follow at once, and the store through stored(), which fetches the record afresh. A call to
// save() has to stand between a change and a look at the store, since saves are queued and may not
// have landed yet.
class SettingsTest : public ScreensTest {
 protected:
  void open() {
    screen = std::make_unique<SettingsViewController>(fx.context);
    screen->viewDidLoad();
    // Qt reports isVisible() as false for the children of a window that was never shown, so the
    // indicator checks and tap() depend on this call.
    screen->show();
  }
  const Ui::SettingsViewController& ui() { return screen->ui(); }
  // Changes are saved as they are made: what they sent has reached the store.
  void save() { screen->waitForSaves(); }
  bool autoSleepShowsOn() {
    // The labels must disagree, so both lit or both hidden fails here. EXPECT_NE lets the test go
    // on, and the result is then simply the state of the ON label.
    EXPECT_NE(ui().autoSleepOnLabel->isVisible(), ui().autoSleepOffLabel->isVisible()) << "exactly one indicator";
    return ui().autoSleepOnLabel->isVisible();
  }
  bool alertsShowOn() {
    EXPECT_NE(ui().bedtimeAlertspOnLabel->isVisible(), ui().bedtimeAlertsOffLabel->isVisible()) << "exactly one";
    return ui().bedtimeAlertspOnLabel->isVisible();
  }

  // As a member of the derived class it is destroyed before fx, whose context the screen was built
  // with.
  std::unique_ptr<SettingsViewController> screen;
};

TEST_F(SettingsTest, FirstLaunchValuesShowBothOnFiveMinutesAndEightHours) {
  storeRecord({});
  open();
  EXPECT_TRUE(autoSleepShowsOn());
  EXPECT_TRUE(alertsShowOn());
  EXPECT_EQ(ui().autoSleepOnLabel->text(), "ON");
  EXPECT_EQ(ui().autoSleepOffLabel->text(), "OFF");
  EXPECT_EQ(ui().snoozeTimeLabel->text(), "5 mins");
  EXPECT_EQ(ui().wantedLabel->text(), "8 hrs 0 mins");
  EXPECT_EQ(ui().wantedStepper->value(), 8.0);
  EXPECT_EQ(ui().snoozeStepper->value(), 5.0);
}

// One record and what the screen must show for it. The values are written over the first-launch
// ones, so a case lists just the keys that differ.
struct LoadCase {
  const char* name;
  std::vector<std::pair<const char*, Value>> values;
  bool autoSleepOn, alertsOn;
  const char* snooze;
  const char* wanted;
};

// GoogleTest prints a failing parameter through this operator, so a failure shows the case's name
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

class SettingsLoad : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, ShowsWhatTheRecordHolds) {
  auto r = fx.store->makeRecord(fx.className());
  // storeRecord() takes an initializer_list, which cannot be made from the case's vector at run
  // time, so its steps are repeated here. The defaults go in first so that the case's values win.
  for (auto& [k, v] : record::firstLaunchValues()) r->writeKey(k, v);
  for (const auto& [k, v] : GetParam().values) r->writeKey(k, v);
  r->queueSave();
  r->waitForSaves();
  open();
  EXPECT_EQ(autoSleepShowsOn(), GetParam().autoSleepOn);
  EXPECT_EQ(alertsShowOn(), GetParam().alertsOn);
  EXPECT_EQ(ui().snoozeTimeLabel->text().toStdString(), GetParam().snooze);
  EXPECT_EQ(ui().wantedLabel->text().toStdString(), GetParam().wanted);
}

// A flag counts as on when it is not zero, so 2 shows ON. Reals lose their fraction: 7.9 hours and
// 45.0 minutes read as 7 hrs 45 mins. Text and arrays read as 0 even when they hold a number, so
// "8" gives 0 hrs. Keys a case leaves out keep their first-launch value, which is why alerts stay
// on in the last case. The lambda turns the name into part of the test's name, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, SettingsLoad,
    ::testing::Values(
        LoadCase{"FlagStoredAsTwoIsOn",
                 {{"autoSleep", Value(2)}, {"bedtimeAlerts", Value(0)}},
                 true,
                 false,
                 "5 mins",
                 "8 hrs 0 mins"},
        LoadCase{
            "NoSingularForms", {{"snooze", Value(1)}, {"wantHrs", Value(1)}}, true, true, "1 mins", "1 hrs 0 mins"},
        LoadCase{"RealMinutesReadAsIntegers",
                 {{"wantMins", Value(45.0)}, {"wantHrs", Value(7.9)}},
                 true,
                 true,
                 "5 mins",
                 "7 hrs 45 mins"},
        LoadCase{"WrongTypesReadAsZero",
                 {{"autoSleep", Value("yes")}, {"snooze", Value::array({Value(5)})}, {"wantHrs", Value("8")}},
                 false,
                 true,
                 "0 mins",
                 "0 hrs 0 mins"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, AbsentKeysAndNoRecordShowZeroAndOff) {
  // Both keys are missing from an otherwise complete record, so they must read as zero while the
  // alerts flag, still present, shows on.
  storeRecord({}, {record::key::snooze, record::key::autoSleep});
  open();
  EXPECT_EQ(ui().snoozeTimeLabel->text(), "0 mins");
  EXPECT_FALSE(autoSleepShowsOn());
  EXPECT_TRUE(alertsShowOn());

  // A second fixture whose store never receives a record. It is declared before its screen so that
  // it outlives it.
  ScreenFixture empty(screensStart());
  SettingsViewController none(empty.context);
  none.viewDidLoad();
  none.show();
  EXPECT_TRUE(none.ui().autoSleepOffLabel->isVisible());
  EXPECT_FALSE(none.ui().autoSleepOnLabel->isVisible());
  EXPECT_TRUE(none.ui().bedtimeAlertsOffLabel->isVisible());
  EXPECT_EQ(none.ui().snoozeTimeLabel->text(), "0 mins");
  EXPECT_EQ(none.ui().wantedLabel->text(), "0 hrs 0 mins");
  // The toggle asks for a save although there is no record to write to; the count below is taken
  // after the wait, when a wrongly created record would have arrived.
  none.ui().autoSleepButton->click();
  none.waitForSaves();
  EXPECT_EQ(empty.store->countRecords(empty.className()), 0) << "a save without a record makes none";
}

TEST_F(SettingsTest, EachChangeIsKeptAtOnceAndUndoPutsBackTheOpenedSettings) {
  // The flag starts as 2 to tell a loaded value from a written one: switching off stores 0, and
  // switching on again stores 1, not the 2 it began with.
  storeRecord({{record::key::autoSleep, Value(2)}});
  open();
  EXPECT_FALSE(ui().undoButton->isEnabled()) << "nothing to undo yet";
  EXPECT_TRUE(ui().autoSleepButton->isCheckable() && ui().autoSleepButton->isChecked()) << "a switch, on";
  tap(ui().autoSleepButton);
  EXPECT_FALSE(autoSleepShowsOn());
  EXPECT_FALSE(ui().autoSleepButton->isChecked());
  save();
  EXPECT_EQ(stored(record::key::autoSleep), Value(0)) << "kept without a Save";
  // The running alarm reads the shared context, not the store, so a change must reach both.
  EXPECT_FALSE(fx.context.alarmSettings.autoSleep) << "and in force for the running alarm";
  tap(ui().autoSleepButton);
  EXPECT_TRUE(autoSleepShowsOn());
  tap(ui().bedtimeAlertsButton);
  EXPECT_FALSE(alertsShowOn());
  EXPECT_TRUE(autoSleepShowsOn()) << "each toggle has its own flag";
  ui().snoozeStepper->incrementButton()->click();
  save();
  EXPECT_EQ(stored(record::key::autoSleep), Value(1));
  EXPECT_EQ(stored(record::key::bedtimeAlerts), Value(0));
  EXPECT_EQ(stored(record::key::snooze), Value(6));
  EXPECT_TRUE(fx.context.alarmSettings.autoSleep);
  EXPECT_FALSE(fx.context.alarmSettings.bedtimeAlerts);

  // Leaving the screen loses nothing: a new one shows what was kept.
  screen.reset();
  // This screen takes its own starting point for Undo: auto sleep on, alerts off, snooze 6 and 8
  // hours, as the first screen left them.
  open();
  EXPECT_TRUE(autoSleepShowsOn());
  EXPECT_FALSE(alertsShowOn());
  tap(ui().bedtimeAlertsButton);
  ui().wantedStepper->incrementButton()->click();
  ASSERT_TRUE(ui().undoButton->isEnabled());
  tap(ui().undoButton);
  save();
  EXPECT_FALSE(alertsShowOn()) << "back to how this screen opened";
  EXPECT_EQ(ui().wantedLabel->text(), "8 hrs 0 mins");
  // Alerts were on at first launch but off when this screen opened, so Undo must store 0. The
  // wanted time had gone up to 8 hrs 15 mins, so its minutes go back from 15 to 0.
  EXPECT_EQ(stored(record::key::bedtimeAlerts), Value(0));
  EXPECT_EQ(stored(record::key::wantMins), Value(0));
  EXPECT_FALSE(ui().undoButton->isEnabled());
  // A button that becomes disabled cannot keep the focus, so it should move to the first switch.
  // Focus is given only in an active window, and where the platform does not activate the test's
  // window the check passes without it.
  EXPECT_TRUE(ui().autoSleepButton->hasFocus() || !screen->isActiveWindow()) << "the focus is not lost";
}

// A stepper value in hours, with the label and the two stored integers it must become.
struct WantedCase {
  double stepperValue;
  const char* text;
  int hrs, mins;
};

class SettingsWanted : public SettingsTest, public ::testing::WithParamInterface<WantedCase> {};

// Minutes are truncated from the stepper's hours, never rounded.
TEST_P(SettingsWanted, StepperHoursBecomeHoursAndTruncatedMinutes) {
  storeRecord({});
  open();
  // Clicks move in quarter hours and could not reach 7.999, so the value is set directly and the
  // press handler is called by hand.
  ui().wantedStepper->setValue(GetParam().stepperValue);
  screen->wantedStepperPressed();
  EXPECT_EQ(ui().wantedLabel->text().toStdString(), GetParam().text);
  save();
  EXPECT_EQ(stored(record::key::wantHrs), Value(GetParam().hrs));
  EXPECT_EQ(stored(record::key::wantMins), Value(GetParam().mins));
}

// For 7.999 the fraction gives 0.999 * 60 = 59.94, which must become 59; rounding would make it 60
// minutes. 4 and 12 are the ends of the stepper's range.
INSTANTIATE_TEST_SUITE_P(Values, SettingsWanted,
                         ::testing::Values(WantedCase{7.5, "7 hrs 30 mins", 7, 30},
                                           WantedCase{8.75, "8 hrs 45 mins", 8, 45},
                                           WantedCase{7.999, "7 hrs 59 mins", 7, 59},
                                           WantedCase{4.0, "4 hrs 0 mins", 4, 0},
                                           WantedCase{12.0, "12 hrs 0 mins", 12, 0}));

TEST_F(SettingsTest, SteppersStepInQuarterHoursAndMinutesWithinTheirRanges) {
  storeRecord({{record::key::snooze, Value(59)}});
  open();
  ui().wantedStepper->incrementButton()->click();
  EXPECT_EQ(ui().wantedLabel->text(), "8 hrs 15 mins");
  // Forty clicks are ten hours, more than the whole range, so from 8.25 the value must stop at 12,
  // and forty back must stop at 4.
  for (int i = 0; i < 40; ++i) ui().wantedStepper->incrementButton()->click();
  EXPECT_EQ(ui().wantedLabel->text(), "12 hrs 0 mins");
  for (int i = 0; i < 40; ++i) ui().wantedStepper->decrementButton()->click();
  EXPECT_EQ(ui().wantedLabel->text(), "4 hrs 0 mins");
  // From 59 the first click reaches 60 and the second must change nothing.
  ui().snoozeStepper->incrementButton()->click();
  ui().snoozeStepper->incrementButton()->click();
  EXPECT_EQ(ui().snoozeTimeLabel->text(), "60 mins");
  for (int i = 0; i < 70; ++i) ui().snoozeStepper->decrementButton()->click();
  EXPECT_EQ(ui().snoozeTimeLabel->text(), "1 mins");
  save();
  EXPECT_EQ(stored(record::key::snooze), Value(1));
  EXPECT_EQ(stored(record::key::wantHrs), Value(4));
  EXPECT_EQ(stored(record::key::wantMins), Value(0));
}

// The fields come from the record, not from the single-precision stepper: 7 h 20 min is saved back
// as 7 and 20, and a real 45.0 goes back as the integer 45.
TEST_F(SettingsTest, SavingWritesTheLoadedValuesBackAsIntegers) {
  storeRecord({{record::key::wantHrs, Value(7)},
               {record::key::wantMins, Value(20.0)},
               {record::key::snooze, Value(9.0)},
               {record::key::autoSleep, Value(0)}});
  open();
  // 7 + 20 / 60 is held in single precision, so the expected value is a float widened to double;
  // the double nearest to 7 1/3 would not compare equal.
  EXPECT_EQ(ui().wantedStepper->value(), static_cast<double>(7.3333335f));
  EXPECT_EQ(ui().wantedLabel->text(), "7 hrs 20 mins");
  // A toggle there and back: the save writes all five, the untouched four as loaded.
  tap(ui().bedtimeAlertsButton);
  tap(ui().bedtimeAlertsButton);
  save();
  EXPECT_EQ(stored(record::key::wantHrs), Value(7));
  const Value mins = stored(record::key::wantMins);
  // The kind is checked as well as the number, because the minutes were stored as the real 20.0
  // and must come back as an integer.
  EXPECT_EQ(mins.kind(), Value::Kind::Integer);
  EXPECT_EQ(mins, Value(20));
  EXPECT_EQ(stored(record::key::snooze).kind(), Value::Kind::Integer);
  EXPECT_EQ(stored(record::key::autoSleep), Value(0));
  EXPECT_EQ(stored(record::key::bedtimeAlerts), Value(1));
}

// A save reads the record again: what another screen stored since the load survives in the keys
// this screen does not write.
TEST_F(SettingsTest, SaveReadsTheRecordAgainAndKeepsOtherKeys) {
  storeRecord({});
  open();
  {
    // This save has to come after open(): the screen's loaded values are then older than the
    // store, and writing back a whole old copy would lose these two keys.
    auto other = fx.fetch();
    other->writeKey(record::key::isSetUp, Value(1));
    other->writeKey(record::key::alarms, alarmsOf({"0930 0615 0"}));
    other->queueSave();
    other->waitForSaves();
  }
  ui().snoozeStepper->incrementButton()->click();
  save();
  EXPECT_EQ(stored(record::key::snooze), Value(6));
  EXPECT_EQ(stored(record::key::isSetUp), Value(1));
  EXPECT_EQ(storedAlarm(0), "0930 0615 0");
}

// Keys stored as another type cannot take a number; the service would refuse the whole save. They
// are left as they are and the other settings are still stored.
TEST_F(SettingsTest, SaveSkipsKeysOfAnotherTypeAndStoresTheRest) {
  storeRecord({{record::key::autoSleep, Value("yes")}, {record::key::wantHrs, Value::array({Value(8)})}});
  open();
  EXPECT_FALSE(autoSleepShowsOn());
  // The switch changes on the screen, but its key holds text, so the stored "yes" must survive the
  // save that carries the new snooze.
  tap(ui().autoSleepButton);
  ui().snoozeStepper->incrementButton()->click();
  save();
  EXPECT_EQ(stored(record::key::snooze), Value(6));
  EXPECT_EQ(stored(record::key::wantMins), Value(0));
  EXPECT_EQ(stored(record::key::autoSleep), Value("yes"));
  EXPECT_EQ(stored(record::key::wantHrs), Value::array({Value(8)}));
}

TEST_F(SettingsTest, QuickSecondSaveIsTheOneThatStays) {
  storeRecord({});
  open();
  // The snooze goes 5, 4, 5, 6 with no wait between clicks, so saves can overlap. If an earlier
  // one landed last, the store would keep 4 or 5.
  ui().snoozeStepper->decrementButton()->click();
  ui().snoozeStepper->incrementButton()->click();
  ui().snoozeStepper->incrementButton()->click();
  screen->waitForSaves();
  EXPECT_EQ(stored(record::key::snooze), Value(6));
}

TEST_F(SettingsTest, ControlsAndValueLabelsHaveAccessibleNames) {
  storeRecord({});
  open();
  // One label of each ON/OFF pair is hidden at this point; its name and description are checked
  // all the same, because it can be shown later.
  QWidget* named[] = {ui().autoSleepButton,       ui().bedtimeAlertsButton,  ui().snoozeStepper,
                      ui().wantedStepper,         ui().undoButton,           ui().snoozeTimeLabel,
                      ui().wantedLabel,           ui().autoSleepOnLabel,     ui().autoSleepOffLabel,
                      ui().bedtimeAlertspOnLabel, ui().bedtimeAlertsOffLabel};
  for (QWidget* w : named) EXPECT_FALSE(accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
  EXPECT_EQ(accessibleNameOf(ui().wantedStepper), "Wanted sleep");
  expectReadOut(ui().snoozeTimeLabel, "5 mins");
  expectReadOut(ui().wantedLabel, "8 hrs 0 mins");
  expectReadOut(ui().autoSleepOnLabel, "ON");
  expectReadOut(ui().bedtimeAlertsOffLabel, "OFF");
  // The description must follow the value; one set just at load would still say 8 hrs 0 mins.
  ui().wantedStepper->incrementButton()->click();
  expectReadOut(ui().wantedLabel, "8 hrs 15 mins");
}

}  // namespace
}  // namespace bedwise::testing
