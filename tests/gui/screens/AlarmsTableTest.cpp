// The week alarm table on a real store: what row 0 shows for each kind of stored entry, the alarm
// buttons, the edit action and its save, and the table next to the night editor.
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include "AccessibleTree.h"
#include "ScreensHarness.h"
#include "screens/alarms/AlarmsEditViewController.h"
#include "screens/alarms/AlarmsTableViewController.h"
#include "ui_AlarmsEditViewController.h"
#include "ui_AlarmsTableViewController.h"

namespace bedwise::testing {
namespace {

using screens::AlarmsTableViewController;
using store::Value;

struct TableCase {
  const char* name;
  std::optional<Value> alarms;  // nothing: the key is absent
  const char* bedText;          // shown by sundayMondayWake
  const char* wakeText;         // shown by sundayMondayBed
};

std::ostream& operator<<(std::ostream& os, const TableCase& c) { return os << c.name; }

class AlarmsTableRowZero : public ScreensTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(AlarmsTableRowZero, ShowsTheStoredEntryInTheOppositelyNamedLabels) {
  const TableCase& c = GetParam();
  if (c.alarms)
    storeRecord({{record::key::alarms, *c.alarms}});
  else
    storeRecord({}, {record::key::alarms});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  EXPECT_EQ(table.ui().sundayMondayWake->text().toStdString(), c.bedText);
  EXPECT_EQ(table.ui().sundayMondayBed->text().toStdString(), c.wakeText);
  EXPECT_EQ(table.ui().sundayMondayHours->text(), "8");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AlarmsTableRowZero,
    ::testing::Values(TableCase{"FirstLaunch", alarmsOf({"1130007300"}), "11:30pm", "07:30am"},
                      TableCase{"WrittenByTheEditor", alarmsOf({"0930 073000"}), "09:30pm", "07:30am"},
                      TableCase{"BedtimeAtOneInTheMorning", alarmsOf({"0100 073000"}), "01:00pm", "07:30am"},
                      TableCase{"EditedWakeTime", alarmsOf({"113000615 0"}), "11:30pm", "06:15am"},
                      TableCase{"NineCharactersAreEnough", alarmsOf({"113000730"}), "11:30pm", "07:30am"},
                      TableCase{"EightCharactersLoseTheWakeTime", alarmsOf({"11300073"}), "11:30pm", "--:--"},
                      TableCase{"ThreeCharactersLoseBoth", alarmsOf({"113"}), "--:--", "--:--"},
                      TableCase{"EmptyEntry", alarmsOf({""}), "--:--", "--:--"},
                      TableCase{"LettersWhereDigitsBelong", alarmsOf({"ab:c007300"}), "--:--", "07:30am"},
                      TableCase{"EntryNotText", alarmsOf({Value(1130)}), "--:--", "--:--"},
                      TableCase{"EmptyArray", alarmsOf({}), "--:--", "--:--"},
                      TableCase{"AlarmsNotAnArray", Value("1130007300"), "--:--", "--:--"},
                      TableCase{"AlarmsAbsent", std::nullopt, "--:--", "--:--"}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST_F(ScreensTest, TableWithoutARecordLeavesTheTimesEmptyAndStillShowsEightHours) {
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  EXPECT_EQ(table.ui().sundayMondayWake->text(), "");
  EXPECT_EQ(table.ui().sundayMondayBed->text(), "");
  EXPECT_EQ(table.ui().sundayMondayHours->text(), "8");
  QSignalSpy segue(&table, &AlarmsTableViewController::segueRequested);
  table.show();
  tap(table.ui().sundayMondayEdit);
  EXPECT_EQ(segue.count(), 1);
  EXPECT_EQ(fx.store->countRecords(fx.className()), 0) << "the edit action must not make a record";
}

TEST_F(ScreensTest, TableIsOneSectionOfSevenRowsEachANightOfTheWeek) {
  storeRecord({});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  EXPECT_EQ(table.numberOfSectionsInTableView(), 1);
  EXPECT_EQ(table.numberOfRowsInSection(0), 7);
  table.show();
  // Assistive technology meets the nights as one list of seven items, in the week's order.
  QAccessibleInterface* list = findAccessible(&table, "Nights of the week", QAccessible::List);
  ASSERT_NE(list, nullptr);
  QStringList items;
  for (int i = 0; i < list->childCount(); ++i)
    if (list->child(i)->role() == QAccessible::ListItem) items << list->child(i)->text(QAccessible::Name);
  EXPECT_EQ(items,
            (QStringList{"Sunday to Monday", "Monday to Tuesday", "Tuesday to Wednesday", "Wednesday to Thursday",
                         "Thursday to Friday", "Friday to Saturday", "Saturday to Sunday"}));
}

TEST_F(ScreensTest, AlarmButtonsSwitchImagesOnThisScreenOnlyAndStartOnEachTime) {
  storeRecord({{record::key::alarms, alarmsOf({"0930 0615 0", "1130007300"})}});
  const Value before = stored(record::key::alarms);
  {
    AlarmsTableViewController table(fx.context);
    table.viewDidLoad();
    table.show();
    const auto& ui = table.ui();
    QToolButton* buttons[] = {ui.sundayMondayOnOff,      ui.mondayTuesdayOnOff,  ui.tuesdayWednesdayOnOff,
                              ui.wednesdayThursdayOnOff, ui.thursdayFridayOnOff, ui.fridaySaturdayOnOff,
                              ui.saturdaySundayOnOff};
    for (int row = 0; row < 7; ++row) {
      QToolButton* b = buttons[row];
      EXPECT_EQ(b->property(AlarmsTableViewController::kImageNameProperty).toString(), "alarm_clock-256-BLUE.png");
      EXPECT_TRUE(table.isAlarmOn(row));
      tap(b);
      EXPECT_EQ(b->property(AlarmsTableViewController::kImageNameProperty).toString(), "alarm_clock-256-GRAY.png");
      EXPECT_FALSE(table.isAlarmOn(row));
      EXPECT_FALSE(b->isChecked()) << "assistive technology reads the button as off";
      EXPECT_FALSE(b->icon().isNull()) << "the gray alarm clock is bundled";
      // The other nights are untouched by this one.
      for (int other = row + 1; other < 7; ++other) EXPECT_TRUE(table.isAlarmOn(other)) << row << "/" << other;
    }
    tap(ui.wednesdayThursdayOnOff);
    EXPECT_TRUE(table.isAlarmOn(3));
    EXPECT_TRUE(ui.wednesdayThursdayOnOff->isChecked());
    EXPECT_EQ(ui.wednesdayThursdayOnOff->property(AlarmsTableViewController::kImageNameProperty).toString(),
              "alarm_clock-256-BLUE.png");
    EXPECT_EQ(ui.sundayMondayWake->text(), "09:30pm") << "switching an alarm changes no time";
  }
  EXPECT_EQ(stored(record::key::alarms), before);
  EXPECT_EQ(stored(record::key::alarmNo), Value(0));

  AlarmsTableViewController again(fx.context);
  again.viewDidLoad();
  for (int row = 0; row < 7; ++row) EXPECT_TRUE(again.isAlarmOn(row)) << row;
  EXPECT_EQ(again.ui().fridaySaturdayOnOff->property(AlarmsTableViewController::kImageNameProperty).toString(),
            "alarm_clock-256-BLUE.png");
}

TEST_F(ScreensTest, EditActionStoresAlarmNumberZeroAndAsksForTheEditor) {
  storeRecord({{record::key::alarmNo, Value(4)}});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  QSignalSpy segue(&table, &AlarmsTableViewController::segueRequested);
  tap(table.ui().sundayMondayEdit);
  table.waitForSaves();
  ASSERT_EQ(segue.count(), 1);
  EXPECT_EQ(segue.at(0).at(0).toString(), "editSundayMonday");
  EXPECT_EQ(stored(record::key::alarmNo), Value(0));
  EXPECT_EQ(stored(record::key::alarms), alarmsOf({"1130007300", "1130007300", "1130007300", "1130007300", "1130007300",
                                                   "1130007300", "1130007300"}));
}

TEST_F(ScreensTest, EditActionLeavesAnAlarmNumberOfAnotherTypeAndStillOpensTheEditor) {
  storeRecord({{record::key::alarmNo, Value("Sunday")}});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  QSignalSpy segue(&table, &AlarmsTableViewController::segueRequested);
  tap(table.ui().sundayMondayEdit);
  table.waitForSaves();
  EXPECT_EQ(segue.count(), 1);
  EXPECT_EQ(stored(record::key::alarmNo), Value("Sunday"));
}

// The table was loaded before the editor saved a new entry 0; its edit action must not put the
// entry it loaded back over the editor's.
TEST_F(ScreensTest, EditActionKeepsTheEntryTheEditorSavedAfterTheTableLoaded) {
  storeRecord({});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  EXPECT_EQ(table.ui().sundayMondayBed->text(), "07:30am");

  screens::AlarmsEditViewController editor(fx.context);
  editor.viewDidLoad();
  editor.show();
  tap(editor.ui().timeChooser->timeButton());
  pick(editor.ui().timeChooser->wakeTimePicker(), 6, 15);
  tap(editor.ui().timeChooser->setButton());
  editor.waitForSaves();
  ASSERT_EQ(storedAlarm(0), "113000615 0");

  tap(table.ui().sundayMondayEdit);
  table.waitForSaves();
  EXPECT_EQ(storedAlarm(0), "113000615 0");
  EXPECT_EQ(stored(record::key::alarmNo), Value(0));

  // The table made afresh, as the shell makes it on each visit, shows the editor's time.
  AlarmsTableViewController fresh(fx.context);
  fresh.viewDidLoad();
  EXPECT_EQ(fresh.ui().sundayMondayBed->text(), "06:15am");
}

TEST_F(ScreensTest, TableControlsAndValueLabelsHaveAccessibleNames) {
  storeRecord({});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  for (QAbstractButton* b : table.findChildren<QAbstractButton*>())
    if (b->isVisible()) {
      EXPECT_FALSE(accessibleNameOf(b).isEmpty()) << b->objectName().toStdString();
    }
  for (QLabel* l : table.findChildren<QLabel*>()) {
    const QString n = l->objectName();
    if (n.endsWith("Wake") || n.endsWith("Bed") || n.endsWith("Hours")) {
      EXPECT_FALSE(l->accessibleName().isEmpty()) << n.toStdString();
    }
  }
  EXPECT_EQ(table.ui().sundayMondayWake->accessibleName(), "Sunday to Monday bedtime");
  EXPECT_EQ(table.ui().sundayMondayBed->accessibleName(), "Sunday to Monday wake time");
  EXPECT_TRUE(table.ui().sundayMondayOnOff->isCheckable());
  expectReadOut(table.ui().sundayMondayWake, "11:30pm");
  expectReadOut(table.ui().sundayMondayBed, "07:30am");
  expectReadOut(table.ui().sundayMondayHours, "8");
  expectReadOut(table.ui().fridaySaturdayBed, "07:30am");
}

}  // namespace
}  // namespace bedwise::testing
