// The night editor on a real store: its opening state, the prompts, the rewrites of entry 0 and
// their saves, the amount of sleep, and what it does with entries it cannot read.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QToolButton>

#include "ScreensHarness.h"
#include "platform/SegmentedControl.h"
#include "screens/alarms/AlarmsEditViewController.h"
#include "ui_AlarmsEditViewController.h"

namespace bedwise::testing {
namespace {

using screens::AlarmsEditViewController;
using wire::Value;

constexpr int kBed = 0;
constexpr int kWake = 1;

class EditorTest : public ScreensTest {
 protected:
  void open() {
    editor = std::make_unique<AlarmsEditViewController>(fx.context);
    editor->viewDidLoad();
    editor->show();
  }
  const Ui::AlarmsEditViewController& ui() { return editor->ui(); }

  // Choose the segment with its icon, open the picker, turn it and press Set.
  void confirm(int segment, int hour, int minute) {
    tap(segment == kBed ? static_cast<QAbstractButton*>(ui().bedIcon) : ui().wakeIcon);
    tap(ui().timeChooser->timeButton());
    QTimeEdit* picker = segment == kBed ? ui().timeChooser->sleepTimePicker() : ui().timeChooser->wakeTimePicker();
    ASSERT_TRUE(picker->isVisible());
    pick(picker, hour, minute);
    tap(ui().timeChooser->setButton());
    editor->waitForSaves();
  }

  std::unique_ptr<AlarmsEditViewController> editor;
};

TEST_F(EditorTest, OpensOnTheStoredTimesWithTheWakePrompt) {
  storeRecord({{record::key::alarms, alarmsOf({"0930 0615 0"})}});
  open();
  EXPECT_EQ(ui().sleepTime->text(), "9:30 PM");
  EXPECT_EQ(ui().wakeTime->text(), "6:15 AM");
  EXPECT_EQ(ui().timeChooser->sleepWakeController()->selectedSegmentIndex(), kWake);
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "SET WAKE TIME");
  EXPECT_FALSE(ui().sleepAmountLabel->isVisible());
  EXPECT_FALSE(ui().timeChooser->sleepTimePicker()->isVisible());
  EXPECT_FALSE(ui().timeChooser->wakeTimePicker()->isVisible());
  EXPECT_FALSE(ui().timeChooser->setButton()->isVisible());
  // The pickers start at the stored times, read as the labels show them.
  EXPECT_EQ(ui().timeChooser->sleepTimePicker()->time(), QTime(21, 30));
  EXPECT_EQ(ui().timeChooser->wakeTimePicker()->time(), QTime(6, 15));
}

TEST_F(EditorTest, WakeThenBedtimeRewritesEntryZeroAndShowsTheAmountOnceBothAreSet) {
  storeRecord({{record::key::alarms, alarmsOf({"1130007300", "0900 0600 0", "1130007300"})}});
  open();
  confirm(kWake, 6, 15);
  EXPECT_EQ(storedAlarm(0), "113000615 0");
  EXPECT_EQ(ui().wakeTime->text(), "6:15 AM");
  EXPECT_EQ(ui().timeChooser->sleepWakeController()->selectedSegmentIndex(), kBed);
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "SET BED TIME");
  EXPECT_FALSE(ui().sleepAmountLabel->isVisible()) << "a wake time alone gives no amount";

  confirm(kBed, 22, 45);
  EXPECT_EQ(storedAlarm(0), "1045 0615 0");
  EXPECT_EQ(ui().sleepTime->text(), "10:45 PM");
  EXPECT_TRUE(ui().sleepAmountLabel->isVisible());
  EXPECT_EQ(ui().sleepAmountLabel->text(), "7 hrs and 30 mins");
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "10:45 PM");
  EXPECT_EQ(storedAlarm(1), "0900 0600 0") << "only entry 0 changes";
  EXPECT_EQ(storedAlarm(2), "1130007300");

  // Back on a confirmed segment the button shows that time's label; a new visit starts over.
  tap(ui().wakeIcon);
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "6:15 AM");
  tap(ui().bedIcon);
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "10:45 PM");
  open();
  EXPECT_EQ(ui().sleepTime->text(), "10:45 PM");
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "SET WAKE TIME");
  EXPECT_FALSE(ui().sleepAmountLabel->isVisible());
}

struct ConfirmCase {
  const char* name;
  const char* entry;  // entry 0 before
  int segment;
  int hour, minute;
  const char* stored;  // entry 0 after
  const char* bedText;
  const char* wakeText;
};

std::ostream& operator<<(std::ostream& os, const ConfirmCase& c) { return os << c.name; }

class EditorConfirm : public EditorTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(EditorConfirm, WritesElevenCharactersAndShowsTheFixedHalves) {
  const ConfirmCase& c = GetParam();
  storeRecord({{record::key::alarms, alarmsOf({c.entry, "1130007300"})}});
  open();
  confirm(c.segment, c.hour, c.minute);
  EXPECT_EQ(storedAlarm(0), c.stored);
  EXPECT_EQ(storedAlarm(1), "1130007300");
  EXPECT_EQ(ui().sleepTime->text().toStdString(), c.bedText);
  EXPECT_EQ(ui().wakeTime->text().toStdString(), c.wakeText);
  // With one time confirmed the editor prompts for the other.
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), c.segment == kBed ? "SET WAKE TIME" : "SET BED TIME");
  // The title the confirmation gave shows again when the person returns to that segment.
  tap(c.segment == kBed ? static_cast<QAbstractButton*>(ui().bedIcon) : ui().wakeIcon);
  EXPECT_EQ(ui().timeChooser->timeButton()->text().toStdString(), c.segment == kBed ? c.bedText : c.wakeText);
}

INSTANTIATE_TEST_SUITE_P(
    Times, EditorConfirm,
    ::testing::Values(
        ConfirmCase{"BedtimeHalfPastNine", "1130007300", kBed, 21, 30, "0930 073000", "9:30 PM", "7:30 AM"},
        ConfirmCase{"BedtimeOneInTheMorningShowsAsTheNightAfter", "1130007300", kBed, 1, 0, "0100 073000", "1:00 AM",
                    "7:30 AM"},
        ConfirmCase{"BedtimeMidnight", "1130007300", kBed, 0, 0, "1200 073000", "12:00 AM", "7:30 AM"},
        ConfirmCase{"WakeAtNoonShowsAm", "1130007300", kWake, 12, 5, "113001205 0", "11:30 PM", "12:05 AM"},
        ConfirmCase{"WakeOverAnEditedEntry", "1045 0615 0", kWake, 7, 0, "1045 0700 0", "10:45 PM", "7:00 AM"},
        ConfirmCase{"ShortEntryKeepsItsBedtime", "1130", kWake, 7, 0, "1130 0700 0", "11:30 PM", "7:00 AM"},
        ConfirmCase{"EmptyEntryLeavesTheWakeTimeUnread", "", kBed, 22, 0, "1000      0", "10:00 PM", "--:--"},
        ConfirmCase{"NineCharacters", "113000730", kBed, 23, 0, "1100 0730 0", "11:00 PM", "7:30 AM"}),
    [](const ::testing::TestParamInfo<ConfirmCase>& info) { return std::string(info.param.name); });

// The stored half is the compact form with its added zero; the title is that time on the clock.
TEST_F(EditorTest, ConfirmedTitleIsTheTimeAsTheNightKeepsIt) {
  storeRecord({});
  open();
  confirm(kWake, 7, 0);
  confirm(kBed, 21, 5);
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "9:05 PM");
  EXPECT_EQ(storedAlarm(0), "0905 0700 0");
  EXPECT_EQ(ui().sleepAmountLabel->text(), "9 hrs and 55 mins");
  // Confirming again over the same times keeps the entry and the amount.
  confirm(kBed, 21, 5);
  EXPECT_EQ(storedAlarm(0), "0905 0700 0");
  EXPECT_EQ(ui().sleepAmountLabel->text(), "9 hrs and 55 mins");
}

struct OddAlarms {
  const char* name;
  std::optional<Value> alarms;  // nothing: absent
};

std::ostream& operator<<(std::ostream& os, const OddAlarms& c) { return os << c.name; }

class EditorOddAlarms : public EditorTest, public ::testing::WithParamInterface<OddAlarms> {};

// A record without a usable week of alarms gets one back: the confirmed half in entry 0 (the other
// half unreadable until it is confirmed too), the other nights as at first launch.
TEST_P(EditorOddAlarms, ConfirmingGivesTheRecordAWeekAgain) {
  if (GetParam().alarms)
    storeRecord({{record::key::alarms, *GetParam().alarms}});
  else
    storeRecord({}, {record::key::alarms});
  open();
  EXPECT_EQ(ui().sleepTime->text(), "--:--");
  EXPECT_EQ(ui().wakeTime->text(), "--:--");
  EXPECT_EQ(ui().timeChooser->sleepTimePicker()->time(), QTime(23, 30));
  EXPECT_EQ(ui().timeChooser->wakeTimePicker()->time(), QTime(7, 30));
  confirm(kBed, 22, 45);
  EXPECT_EQ(ui().sleepTime->text(), "10:45 PM");
  EXPECT_EQ(ui().wakeTime->text(), "--:--");
  confirm(kWake, 6, 15);
  EXPECT_EQ(ui().wakeTime->text(), "6:15 AM");
  const wire::ArrayRef week = stored(record::key::alarms).asArray();
  ASSERT_TRUE(week);
  ASSERT_EQ(week->size(), 7u);
  EXPECT_EQ((*week)[0], Value("1045 0615 0"));
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ((*week)[i], Value("1130007300")) << i;
}

INSTANTIATE_TEST_SUITE_P(Records, EditorOddAlarms,
                         ::testing::Values(OddAlarms{"Absent", std::nullopt}, OddAlarms{"EmptyArray", alarmsOf({})}),
                         [](const ::testing::TestParamInfo<OddAlarms>& info) { return std::string(info.param.name); });

class EditorAlarmsOfAnotherType : public EditorTest, public ::testing::WithParamInterface<Value> {};

// The service keeps one type per key, so an array could never be stored over these; the editor
// leaves the key alone and goes on working, and its other saves are not sunk by a refused change.
TEST_P(EditorAlarmsOfAnotherType, AreLeftAsTheyAreAndTheScreenGoesOn) {
  storeRecord({{record::key::alarms, GetParam()}});
  open();
  confirm(kWake, 6, 15);
  confirm(kBed, 22, 45);
  EXPECT_EQ(ui().sleepTime->text(), "--:--");
  EXPECT_EQ(ui().wakeTime->text(), "--:--");
  EXPECT_EQ(ui().sleepAmountLabel->text(), "7 hrs and 30 mins");
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "10:45 PM");
  EXPECT_EQ(stored(record::key::alarms), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Records, EditorAlarmsOfAnotherType, ::testing::Values(Value("1130007300"), Value(7)));

TEST_F(EditorTest, EntryThatIsNotTextIsReplacedAndTheOtherNightsKept) {
  storeRecord({{record::key::alarms, alarmsOf({Value(1130), "0800 0500 0"})}});
  open();
  EXPECT_EQ(ui().sleepTime->text(), "--:--");
  confirm(kWake, 6, 0);
  EXPECT_EQ(storedAlarm(0), "     0600 0");
  EXPECT_EQ(storedAlarm(1), "0800 0500 0");
}

TEST_F(EditorTest, WithoutARecordNothingIsWrittenAndTheScreenStillWorks) {
  open();
  EXPECT_EQ(ui().sleepTime->text(), "");
  EXPECT_EQ(ui().wakeTime->text(), "");
  confirm(kWake, 6, 15);
  confirm(kBed, 22, 45);
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "10:45 PM");
  EXPECT_EQ(ui().sleepAmountLabel->text(), "7 hrs and 30 mins");
  EXPECT_EQ(ui().sleepTime->text(), "");
  EXPECT_EQ(fx.store->countRecords(fx.className()), 0);
}

TEST_F(EditorTest, PickerOpensForTheSelectedSegmentAndSwitchingClosesIt) {
  storeRecord({});
  open();
  tap(ui().timeChooser->timeButton());
  EXPECT_FALSE(ui().timeChooser->timeButton()->isVisible());
  EXPECT_TRUE(ui().timeChooser->setButton()->isVisible());
  EXPECT_TRUE(ui().timeChooser->wakeTimePicker()->isVisible());
  EXPECT_FALSE(ui().timeChooser->sleepTimePicker()->isVisible());
  // The person picks the other segment on the segmented control itself.
  ui().timeChooser->sleepWakeController()->segmentButton(kBed)->click();
  EXPECT_EQ(ui().timeChooser->sleepWakeController()->selectedSegmentIndex(), kBed);
  EXPECT_TRUE(ui().timeChooser->timeButton()->isVisible());
  EXPECT_FALSE(ui().timeChooser->wakeTimePicker()->isVisible());
  EXPECT_FALSE(ui().timeChooser->setButton()->isVisible());
  EXPECT_EQ(ui().timeChooser->timeButton()->text(), "SET BED TIME");
  tap(ui().timeChooser->timeButton());
  EXPECT_TRUE(ui().timeChooser->sleepTimePicker()->isVisible());
  EXPECT_FALSE(ui().timeChooser->wakeTimePicker()->isVisible());
}

// On the day the clocks go forward 2:30 AM does not exist on the clock; the amount still comes from
// the times the texts show.
TEST_F(EditorTest, AmountAcrossAClockChangeFollowsTheTimesShown) {
  storeRecord({});
  fx.clock.set(localDate(2024, 3, 31, 1, 0));
  open();
  confirm(kWake, 2, 30);
  confirm(kBed, 22, 0);
  EXPECT_EQ(ui().wakeTime->text(), "2:30 AM");
  EXPECT_EQ(ui().sleepTime->text(), "10:00 PM");
  EXPECT_EQ(ui().sleepAmountLabel->text(), "4 hrs and 30 mins");
}

TEST_F(EditorTest, BackControlAsksToReturnToTheTable) {
  storeRecord({});
  open();
  QSignalSpy back(editor.get(), &AlarmsEditViewController::backRequested);
  confirm(kWake, 5, 45);
  tap(ui().backButton);
  EXPECT_EQ(back.count(), 1);
  EXPECT_EQ(storedAlarm(0), "113000545 0");
}

TEST_F(EditorTest, ControlsAndValueLabelsHaveAccessibleNames) {
  storeRecord({});
  open();
  for (QWidget* w : editor->findChildren<QWidget*>()) {
    if (!w->isVisible() && !qobject_cast<QTimeEdit*>(w) && w != ui().timeChooser->setButton()) continue;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTimeEdit*>(w) ||
        qobject_cast<platform::SegmentedControl*>(w)) {
      EXPECT_FALSE(accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
    }
  }
  EXPECT_FALSE(ui().sleepTime->accessibleName().isEmpty());
  EXPECT_FALSE(ui().wakeTime->accessibleName().isEmpty());
  EXPECT_FALSE(ui().sleepAmountLabel->accessibleName().isEmpty());
  confirm(kWake, 6, 15);
  confirm(kBed, 22, 45);
  EXPECT_EQ(accessibleNameOf(ui().timeChooser->timeButton()), "Chosen time") << "the name stays";
  EXPECT_TRUE(ui().timeChooser->timeButton()->accessibleDescription().contains("10:45 PM"))
      << "the chosen time is read out";
  expectReadOut(ui().sleepTime, "10:45 PM");
  expectReadOut(ui().wakeTime, "6:15 AM");
  expectReadOut(ui().sleepAmountLabel, "7 hrs and 30 mins");
}

}  // namespace
}  // namespace bedwise::testing
