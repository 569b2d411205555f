// The week alarm table on a real store: what a row shows for each kind of stored entry, every
// night's times and hours, the alarm switches kept in the record, the Edit buttons and the editor
// they open, skipping the next alarm and pausing the plan.
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "AccessibleTree.h"
#include "ScreensHarness.h"
#include "record/WeekPlan.h"
#include "screens/alarms/AlarmsEditViewController.h"
#include "screens/alarms/AlarmsTableViewController.h"
#include "ui_AlarmsEditViewController.h"
#include "ui_AlarmsTableViewController.h"

namespace bedwise::testing {
namespace {

using screens::AlarmsTableViewController;
using wire::Value;

// One stored alarms value and what row 0 must show for it. The cases imply fixed positions:
// characters 0 to 3 hold the bedtime on a twelve-hour clock and characters 5 to 8 the wake time,
// so "1130007300" splits into 1130, 0, 0730 and 0. AM or PM is not among those digits and shows up
// just in the expected texts.
struct TableCase {
  const char* name;
  std::optional<Value> alarms;  // nothing: the key is absent
  const char* bedText;          // shown by sundayMondayWake
  const char* wakeText;         // shown by sundayMondayBed
  const char* hours;            // hours of sleep; empty when the times cannot be read
};

// GoogleTest picks this operator up when it prints a failing parameter. Without it the struct
// would come out as a dump of raw bytes.
std::ostream& operator<<(std::ostream& os, const TableCase& c) { return os << c.name; }

// WithParamInterface adds GetParam() to the ordinary screen fixture, so these cases run on the
// same kind of store and context as the plain tests.
class AlarmsTableRowZero : public ScreensTest, public ::testing::WithParamInterface<TableCase> {};

// The labels are named the other way round from what they hold: the one ending in Wake shows the
// bedtime and the one ending in Bed the wake time. Swapping them in the table or in one test alone
// breaks the agreement on which the whole file rests.
TEST_P(AlarmsTableRowZero, ShowsTheStoredEntryInTheOppositelyNamedLabels) {
  const TableCase& c = GetParam();
  // An absent key needs the second argument, which leaves the key out. With storeRecord({}) alone
  // the record would get its default alarms, seven times "1130007300", and the case would test
  // something else.
  if (c.alarms)
    storeRecord({{record::key::alarms, *c.alarms}});
  else
    storeRecord({}, {record::key::alarms});
  // The record has to be stored before the table loads, because viewDidLoad() fills the labels.
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  EXPECT_EQ(table.ui().sundayMondayWake->text().toStdString(), c.bedText);
  EXPECT_EQ(table.ui().sundayMondayBed->text().toStdString(), c.wakeText);
  EXPECT_EQ(table.ui().sundayMondayHours->text().toStdString(), c.hours);
}

// Hours are whole hours with the rest cut off: 1:00 to 7:30 is six and a half and shows 6, 11:30
// PM to 6:15 AM is six and three quarters and also shows 6. The two times fail separately: eight
// characters still give a bedtime, and letters in the first four still leave 7:30 AM, but the
// hours need both. The last argument names each test after its case, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, AlarmsTableRowZero,
    ::testing::Values(TableCase{"FirstLaunch", alarmsOf({"1130007300"}), "11:30 PM", "7:30 AM", "8"},
                      TableCase{"WrittenByTheEditor", alarmsOf({"0930 073000"}), "9:30 PM", "7:30 AM", "10"},
                      TableCase{"BedtimeAtOneInTheMorning", alarmsOf({"0100 073000"}), "1:00 AM", "7:30 AM", "6"},
                      TableCase{"EditedWakeTime", alarmsOf({"113000615 0"}), "11:30 PM", "6:15 AM", "6"},
                      TableCase{"NineCharactersAreEnough", alarmsOf({"113000730"}), "11:30 PM", "7:30 AM", "8"},
                      TableCase{"EightCharactersLoseTheWakeTime", alarmsOf({"11300073"}), "11:30 PM", "--:--", ""},
                      TableCase{"ThreeCharactersLoseBoth", alarmsOf({"113"}), "--:--", "--:--", ""},
                      TableCase{"EmptyEntry", alarmsOf({""}), "--:--", "--:--", ""},
                      TableCase{"LettersWhereDigitsBelong", alarmsOf({"ab:c007300"}), "--:--", "7:30 AM", ""},
                      TableCase{"EntryNotText", alarmsOf({Value(1130)}), "--:--", "--:--", ""},
                      TableCase{"EmptyArray", alarmsOf({}), "--:--", "--:--", ""},
                      TableCase{"AlarmsNotAnArray", Value("1130007300"), "--:--", "--:--", ""},
                      TableCase{"AlarmsAbsent", std::nullopt, "--:--", "--:--", ""}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// No storeRecord() here, so there is no record at all. That is a different state from a record
// with unreadable alarms: the labels stay empty instead of showing "--:--".
TEST_F(ScreensTest, TableWithoutARecordLeavesTheTimesEmptyAndStoresNothing) {
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  EXPECT_EQ(table.ui().sundayMondayWake->text(), "");
  EXPECT_EQ(table.ui().sundayMondayBed->text(), "");
  EXPECT_EQ(table.ui().sundayMondayHours->text(), "");
  table.show();
  // Nothing to keep a switch, a skip or a pause in.
  EXPECT_FALSE(table.ui().sundayMondayOnOff->isEnabled());
  // These two checks matter because skip and pause are kept in the same record as the switches,
  // and a button that looked usable would lose what the person chose.
  EXPECT_FALSE(table.ui().skipButton->isEnabled());
  EXPECT_FALSE(table.ui().pauseButton->isEnabled());
  QSignalSpy segue(&table, &AlarmsTableViewController::segueRequested);
  // Editing still works without a record, because the night travels in the shared context. Rows
  // count from 0 at Sunday to Monday, which makes Friday to Saturday 5.
  tap(table.ui().fridaySaturdayEdit);
  EXPECT_EQ(segue.count(), 1);
  EXPECT_EQ(fx.context.editedNight, 5);
  EXPECT_EQ(fx.store->countRecords(fx.className()), 0) << "the edit action must not make a record";
}

TEST_F(ScreensTest, EveryRowShowsItsOwnNightsTimesAndHours) {
  // The entries differ from row to row, so a label wired to the wrong night shows up. The entry
  // "113" sits in the middle on purpose for the check: an unreadable night must blank its own row
  // and leave rows 5 and 6 in place.
  storeRecord({{record::key::alarms, alarmsOf({"1130007300", "1045 0615 0", "0930 073000", "1200 0700 0", "113",
                                               "0100 0900 0", "0600 1100 0"})}});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  const auto& ui = table.ui();
  // Bedtimes come from the labels ending in Wake, wake times from those ending in Bed. All three
  // arrays keep the order of the week, since the row number indexes them and the expected texts
  // alike.
  const QLabel* beds[] = {ui.sundayMondayWake,      ui.mondayTuesdayWake,  ui.tuesdayWednesdayWake,
                          ui.wednesdayThursdayWake, ui.thursdayFridayWake, ui.fridaySaturdayWake,
                          ui.saturdaySundayWake};
  const QLabel* wakes[] = {ui.sundayMondayBed,   ui.mondayTuesdayBed,  ui.tuesdayWednesdayBed, ui.wednesdayThursdayBed,
                           ui.thursdayFridayBed, ui.fridaySaturdayBed, ui.saturdaySundayBed};
  const QLabel* hours[] = {ui.sundayMondayHours,      ui.mondayTuesdayHours,  ui.tuesdayWednesdayHours,
                           ui.wednesdayThursdayHours, ui.thursdayFridayHours, ui.fridaySaturdayHours,
                           ui.saturdaySundayHours};
  // The half of the day follows from the digits: 1200 and 0100 become night hours after midnight,
  // 0600 becomes 6:00 PM. The wake time is then the next time the clock shows its digits, so 1100
  // after 6:00 PM is 11:00 PM, five hours on. Row 1 runs from 10:45 PM to 6:15 AM, seven and a
  // half hours, shown as 7.
  const char* expected[][3] = {{"11:30 PM", "7:30 AM", "8"}, {"10:45 PM", "6:15 AM", "7"}, {"9:30 PM", "7:30 AM", "10"},
                               {"12:00 AM", "7:00 AM", "7"}, {"--:--", "--:--", ""},       {"1:00 AM", "9:00 AM", "8"},
                               {"6:00 PM", "11:00 PM", "5"}};
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(beds[row]->text().toStdString(), expected[row][0]) << row;
    EXPECT_EQ(wakes[row]->text().toStdString(), expected[row][1]) << row;
    EXPECT_EQ(hours[row]->text().toStdString(), expected[row][2]) << row;
  }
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
  // An assertion rather than an expectation, because the loop below would follow a null pointer.
  ASSERT_NE(list, nullptr);
  QStringList items;
  // The list may have children of other roles, so the items are picked by role and then compared
  // as a whole, which checks both their number and their order.
  for (int i = 0; i < list->childCount(); ++i)
    if (list->child(i)->role() == QAccessible::ListItem) items << list->child(i)->text(QAccessible::Name);
  EXPECT_EQ(items,
            (QStringList{"Sunday to Monday", "Monday to Tuesday", "Tuesday to Wednesday", "Wednesday to Thursday",
                         "Thursday to Friday", "Friday to Saturday", "Saturday to Sunday"}));
}

TEST_F(ScreensTest, SwitchesAreStoredAtOnceAndSurviveLeavingTheTabAndARestart) {
  // The record has two alarm entries but no switches. Seven switches must still work, and the
  // shorter alarms array must come through unchanged.
  storeRecord({{record::key::alarms, alarmsOf({"0930 0615 0", "1130007300"})}});
  const Value alarmsBefore = stored(record::key::alarms);
  // Fetches the record anew on each call, so it tells what the store holds and not what a table
  // has in memory.
  auto storedSwitches = [this] {
    std::array<bool, 7> on{};
    const record::WeekPlan plan = record::readWeekPlan(fx.fetch().get());
    for (std::size_t i = 0; i < 7; ++i) on[i] = plan.nights[i].on;
    return on;
  };
  int planChanges = 0;
  // Counts the announcements that the alarm plan has changed. The callback sits in the shared
  // context and refers to a local of this test, as the context outlives no further than the
  // fixture.
  fx.context.onAlarmsChanged = [&] { ++planChanges; };
  {
    // The table lives in a block of its own, so its destruction at the closing brace stands for
    // leaving the tab.
    AlarmsTableViewController table(fx.context);
    table.viewDidLoad();
    table.show();
    for (int row = 0; row < 7; ++row) {
      EXPECT_FALSE(table.isAlarmOn(row)) << "a record without switches rings nothing";
      EXPECT_FALSE(table.alarmButton(row)->isChecked());
      EXPECT_EQ(table.alarmButton(row)->property(AlarmsTableViewController::kImageNameProperty).toString(),
                "alarm_clock-256-GRAY.png");
    }
    // Sunday to Monday is tapped twice and ends up off again. Four taps therefore leave two
    // switches on, yet must announce four changes, since the count follows the taps and not the
    // final state.
    tap(table.ui().wednesdayThursdayOnOff);
    tap(table.ui().saturdaySundayOnOff);
    tap(table.ui().sundayMondayOnOff);
    tap(table.ui().sundayMondayOnOff);
    EXPECT_TRUE(table.isAlarmOn(3));
    EXPECT_TRUE(table.ui().wednesdayThursdayOnOff->isChecked()) << "assistive technology reads it as on";
    EXPECT_EQ(table.ui().wednesdayThursdayOnOff->property(AlarmsTableViewController::kImageNameProperty).toString(),
              "alarm_clock-256-BLUE.png");
    EXPECT_FALSE(table.ui().wednesdayThursdayOnOff->icon().isNull()) << "the blue alarm clock is bundled";
    EXPECT_EQ(table.ui().sundayMondayWake->text(), "9:30 PM") << "switching an alarm changes no time";
    // Saving goes on after the tap returns, so the test waits here before the table is destroyed
    // and the store is read.
    table.waitForSaves();
    EXPECT_EQ(planChanges, 4);
  }
  // Index 3 is Wednesday to Thursday and index 6 Saturday to Sunday.
  const std::array<bool, 7> expected = {false, false, false, true, false, false, true};
  EXPECT_EQ(storedSwitches(), expected);
  // Comparing the whole value shows that storing switches neither rewrites the two entries nor
  // fills the array up to seven.
  EXPECT_EQ(stored(record::key::alarms), alarmsBefore);

  // The tab entered again: a new table shows the stored switches.
  AlarmsTableViewController again(fx.context);
  again.viewDidLoad();
  for (int row = 0; row < 7; ++row) EXPECT_EQ(again.isAlarmOn(row), expected[row]) << row;
  EXPECT_TRUE(again.ui().saturdaySundayOnOff->isChecked());

  // And after a restart of the program.
  fx.restart();
  AlarmsTableViewController restarted(fx.context);
  restarted.viewDidLoad();
  for (int row = 0; row < 7; ++row) EXPECT_EQ(restarted.alarmButton(row)->isChecked(), expected[row]) << row;
}

TEST_F(ScreensTest, SwitchTheRecordCannotKeepGoesBack) {
  // The switches key holds text where an array belongs, so there is no place to put a single
  // night's switch.
  storeRecord({{record::key::alarmsOn, Value("all")}});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  tap(table.ui().mondayTuesdayOnOff);
  // Checked before waiting for saves: the button has to be back by the time the tap returns, so
  // that it does not claim an alarm that was not stored.
  EXPECT_FALSE(table.ui().mondayTuesdayOnOff->isChecked());
  table.waitForSaves();
  EXPECT_EQ(stored(record::key::alarmsOn), Value("all"));
}

TEST_F(ScreensTest, EachEditButtonStoresItsNightAndAsksForTheEditor) {
  // The loop starts at row 6 and goes down by one, so each tap has to store a number different
  // from the one already there, beginning with 6 over this 4. A tap that stored nothing would be
  // noticed.
  storeRecord({{record::key::alarmNo, Value(4)}});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  const char* nights[] = {"Sunday to Monday",   "Monday to Tuesday",  "Tuesday to Wednesday", "Wednesday to Thursday",
                          "Thursday to Friday", "Friday to Saturday", "Saturday to Sunday"};
  QSignalSpy segue(&table, &AlarmsTableViewController::segueRequested);
  for (int row = 6; row >= 0; --row) {
    EXPECT_EQ(accessibleNameOf(table.editButton(row)), QStringLiteral("Edit %1").arg(nights[row]));
    tap(table.editButton(row));
    // Without this wait the stored number read below could still be the previous row's.
    table.waitForSaves();
    EXPECT_EQ(fx.context.editedNight, row);
    EXPECT_EQ(stored(record::key::alarmNo), Value(row));
  }
  ASSERT_EQ(segue.count(), 7);
  // The same segue name is used for all seven rows. It does not tell the nights apart, so whoever
  // opens the editor depends on editedNight being set.
  for (const auto& args : segue) EXPECT_EQ(args.at(0).toString(), "editSundayMonday");
  // The record was stored without alarms of its own, so these are the defaults, and seven edit
  // taps must leave them alone.
  EXPECT_EQ(stored(record::key::alarms), alarmsOf({"1130007300", "1130007300", "1130007300", "1130007300", "1130007300",
                                                   "1130007300", "1130007300"}));
}

TEST_F(ScreensTest, EditActionLeavesAnAlarmNumberOfAnotherTypeAndStillOpensTheEditor) {
  // Text where a number belongs is kept as it is rather than overwritten. The editor still gets
  // night 2 from the context, which does not depend on the stored number.
  storeRecord({{record::key::alarmNo, Value("Sunday")}});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  QSignalSpy segue(&table, &AlarmsTableViewController::segueRequested);
  tap(table.ui().tuesdayWednesdayEdit);
  table.waitForSaves();
  EXPECT_EQ(segue.count(), 1);
  EXPECT_EQ(fx.context.editedNight, 2);
  EXPECT_EQ(stored(record::key::alarmNo), Value("Sunday"));
}

TEST_F(ScreensTest, EditingWednesdayToThursdayChangesOnlyItsEntry) {
  storeRecord({});
  int planChanges = 0;
  fx.context.onAlarmsChanged = [&] { ++planChanges; };
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  // This tap sets editedNight to 3 in the context. It has to come before the editor is made,
  // because the editor learns its night from there.
  tap(table.ui().wednesdayThursdayEdit);

  screens::AlarmsEditViewController editor(fx.context);
  editor.viewDidLoad();
  editor.show();
  // The title draws an arrow for the eye, while the accessible name spells the word out for a
  // screen reader.
  EXPECT_EQ(editor.ui().titleLabel->text(), "Wednesday → Thursday");
  EXPECT_EQ(accessibleNameOf(editor.ui().titleLabel), "Wednesday to Thursday night");
  EXPECT_EQ(accessibleNameOf(editor.ui().wakeTime), "Wednesday to Thursday wake time");
  // The steps a person takes: open the chooser, turn the wake time picker, then confirm. The
  // confirmed time is what gets saved.
  tap(editor.ui().timeChooser->timeButton());
  pick(editor.ui().timeChooser->wakeTimePicker(), 6, 15);
  tap(editor.ui().timeChooser->setButton());
  editor.waitForSaves();
  // One change for the whole sequence: the edit tap announces none, the confirmed time announces
  // one.
  EXPECT_EQ(planChanges, 1);
  // The new entry keeps 1130 and the 0 after it, puts 0615 in the place of 0730 and ends in a
  // space and 0. The other six stay at the default.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(storedAlarm(i), i == 3 ? "113000615 0" : "1130007300") << i;

  AlarmsTableViewController fresh(fx.context);
  fresh.viewDidLoad();
  EXPECT_EQ(fresh.ui().wednesdayThursdayBed->text(), "6:15 AM");
  // 11:30 PM to 6:15 AM is six hours and 45 minutes, cut to 6.
  EXPECT_EQ(fresh.ui().wednesdayThursdayHours->text(), "6");
  EXPECT_EQ(fresh.ui().sundayMondayBed->text(), "7:30 AM");
}

// The table was loaded before the editor saved a new entry 0; its edit action must not put the
// entry it loaded back over the editor's.
TEST_F(ScreensTest, EditActionKeepsTheEntryTheEditorSavedAfterTheTableLoaded) {
  storeRecord({});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  EXPECT_EQ(table.ui().sundayMondayBed->text(), "7:30 AM");

  // No edit button was tapped, so the editor opens on night 0, the context's initial value, while
  // the table still shows the entry it loaded.
  screens::AlarmsEditViewController editor(fx.context);
  editor.viewDidLoad();
  editor.show();
  tap(editor.ui().timeChooser->timeButton());
  pick(editor.ui().timeChooser->wakeTimePicker(), 6, 15);
  tap(editor.ui().timeChooser->setButton());
  editor.waitForSaves();
  ASSERT_EQ(storedAlarm(0), "113000615 0");

  // The table's own copy is out of date by now. The tap may store the alarm number, here 0, but
  // has to leave the alarms in the record as the editor saved them.
  tap(table.ui().sundayMondayEdit);
  table.waitForSaves();
  EXPECT_EQ(storedAlarm(0), "113000615 0");
  EXPECT_EQ(stored(record::key::alarmNo), Value(0));

  // The table made afresh, as the shell makes it on each visit, shows the editor's time.
  AlarmsTableViewController fresh(fx.context);
  fresh.viewDidLoad();
  EXPECT_EQ(fresh.ui().sundayMondayBed->text(), "6:15 AM");
}

TEST_F(ScreensTest, TableControlsAndValueLabelsHaveAccessibleNames) {
  storeRecord({});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  // Hidden buttons are passed over, such as the resume button while no pause is set. That makes
  // show() necessary first, since nothing is visible before it and the loop would check nothing.
  for (QAbstractButton* b : table.findChildren<QAbstractButton*>())
    if (b->isVisible()) {
      EXPECT_FALSE(accessibleNameOf(b).isEmpty()) << b->objectName().toStdString();
    }
  // Value labels are recognised by the endings of their object names, so a renamed label would
  // drop out of this check unnoticed.
  for (QLabel* l : table.findChildren<QLabel*>()) {
    const QString n = l->objectName();
    if (n.endsWith("Wake") || n.endsWith("Bed") || n.endsWith("Hours")) {
      EXPECT_FALSE(l->accessibleName().isEmpty()) << n.toStdString();
    }
  }
  EXPECT_EQ(table.ui().sundayMondayWake->accessibleName(), "Sunday to Monday bedtime");
  EXPECT_EQ(table.ui().sundayMondayBed->accessibleName(), "Sunday to Monday wake time");
  EXPECT_TRUE(table.ui().sundayMondayOnOff->isCheckable());
  expectReadOut(table.ui().sundayMondayWake, "11:30 PM");
  expectReadOut(table.ui().sundayMondayBed, "7:30 AM");
  expectReadOut(table.ui().sundayMondayHours, "8");
  expectReadOut(table.ui().fridaySaturdayBed, "7:30 AM");
}

TEST_F(ScreensTest, SkipStoresTheNextWakeTimeOfANightThatIsOnAndDontSkipClearsIt) {
  // Wednesday 10 January, 20:00: of the nights that are on, Wednesday to Thursday wakes first.
  storeRecord({{record::key::alarms, alarmsOf({"1130007300", "1130007300", "1130007300", "1045 0615 0", "1130007300",
                                               "1130007300", "1130007300"})},
               {record::key::alarmsOn, alarmsOf({1, 0, 0, 1, 0, 0, 0})}});
  int planChanges = 0;
  fx.context.onAlarmsChanged = [&] { ++planChanges; };
  // The skip is empty when none is stored, so the result can be compared with a date or tested as
  // a truth value.
  auto storedSkip = [this] { return record::readWeekPlan(fx.fetch().get()).skip; };
  {
    AlarmsTableViewController table(fx.context);
    table.viewDidLoad();
    table.show();
    QPushButton* skip = table.ui().skipButton;
    EXPECT_EQ(accessibleNameOf(skip), "Skip the next alarm");
    // The description names the alarm before the tap, so the person knows which one would be
    // skipped. Sunday to Monday is on too, but its next wake time is Monday 15 January, later than
    // Thursday at 6:15.
    EXPECT_EQ(skip->accessibleDescription(), "The alarm of Thu 11 Jan, 6:15 AM");
    tap(skip);
    table.waitForSaves();
    EXPECT_EQ(storedSkip(), localDate(2024, 1, 11, 6, 15));
    EXPECT_EQ(skip->text(), "Don't skip the alarm of Thu 11 Jan, 6:15 AM");
    EXPECT_EQ(accessibleNameOf(skip), skip->text());
  }
  // Still skipped when the tab is entered again; taken back there.
  AlarmsTableViewController again(fx.context);
  again.viewDidLoad();
  again.show();
  EXPECT_EQ(again.ui().skipButton->text(), "Don't skip the alarm of Thu 11 Jan, 6:15 AM");
  tap(again.ui().skipButton);
  again.waitForSaves();
  EXPECT_FALSE(storedSkip());
  EXPECT_EQ(again.ui().skipButton->text(), "Skip the next alarm");
  // One change for the skip and one for taking it back.
  EXPECT_EQ(planChanges, 2);

  // Once the skipped alarm has passed, the next one can be skipped.
  tap(again.ui().skipButton);
  // At 9:00 on Thursday the 6:15 alarm is over. The skip no longer counts, and of the nights that
  // are on the next to wake is Sunday to Monday, on 15 January at 7:30.
  fx.clock.set(localDate(2024, 1, 11, 9, 0));
  AlarmsTableViewController later(fx.context);
  later.viewDidLoad();
  EXPECT_EQ(later.ui().skipButton->text(), "Skip the next alarm");
  EXPECT_EQ(later.ui().skipButton->accessibleDescription(), "The alarm of Mon 15 Jan, 7:30 AM");
}

TEST_F(ScreensTest, SkipIsUnavailableWhenNoNightIsOn) {
  // A record without switches has all seven nights off, so there is no next alarm. The description
  // gives the reason why the button is disabled.
  storeRecord({});
  AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  EXPECT_FALSE(table.ui().skipButton->isEnabled());
  EXPECT_EQ(table.ui().skipButton->accessibleDescription(), "No alarm is on");
}

TEST_F(ScreensTest, PauseStoresTheMidnightAfterTheChosenDayAndResumeClearsIt) {
  storeRecord({});
  auto storedPause = [this] { return record::readWeekPlan(fx.fetch().get()).pause; };
  {
    AlarmsTableViewController table(fx.context);
    table.viewDidLoad();
    table.show();
    const auto& ui = table.ui();
    // A widget counts as visible just when its window is shown, so without show() above these two
    // checks would pass whatever the table did.
    EXPECT_FALSE(ui.pauseLabel->isVisible());
    EXPECT_FALSE(ui.resumeButton->isVisible());
    EXPECT_EQ(ui.pauseDate->minimumDate(), QDate(2024, 1, 10)) << "no pause ends in the past";
    ui.pauseDate->setDate(QDate(2024, 1, 23));
    tap(ui.pauseButton);
    table.waitForSaves();
    // The chosen day is still part of the pause, so the stored end is the midnight after it: 23
    // January becomes 24 January, 0:00. The label goes back by that day and names the 23rd.
    EXPECT_EQ(storedPause(), localDate(2024, 1, 24, 0, 0));
    EXPECT_TRUE(ui.pauseLabel->isVisible());
    expectReadOut(ui.pauseLabel, "Paused until Tue 23 Jan");
    EXPECT_FALSE(ui.pauseButton->isVisible());
    // The tapped button hides itself, which would otherwise leave the keyboard focus to wander to
    // some other control.
    EXPECT_EQ(table.focusWidget(), ui.resumeButton) << "the keyboard goes on from where the pause was set";
  }
  AlarmsTableViewController again(fx.context);
  again.viewDidLoad();
  again.show();
  EXPECT_EQ(again.ui().pauseLabel->text(), "Paused until Tue 23 Jan");
  tap(again.ui().resumeButton);
  again.waitForSaves();
  EXPECT_FALSE(storedPause());
  EXPECT_FALSE(again.ui().pauseLabel->isVisible());
  EXPECT_TRUE(again.ui().pauseButton->isVisible());
}

}  // namespace
}  // namespace bedwise::testing
