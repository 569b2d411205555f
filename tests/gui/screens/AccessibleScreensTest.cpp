// Each screen read and operated the way a screen reader does it: every element found by name in the
// accessibility tree, its role and the value spoken after its name read from there, and every
// control operated only through its accessible actions.
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include "AccessibleTree.h"
#include "ScreensHarness.h"
#include "WaitFor.h"
#include "screens/alarms/AlarmsTableViewController.h"
#include "screens/goals/GoalsViewController.h"
#include "screens/learn_more/LearnMoreViewController.h"
#include "screens/settings/SettingsViewController.h"

namespace bedwise::testing {
namespace {

using wire::Value;

// One element as assistive technology reads it.
struct Reading {
  const char* name;
  // Part of the search, not just a check afterwards: an element with the right name but another
  // role counts as not reachable.
  QAccessible::Role role;
  const char* value;  // spoken after the name (see spokenValue)
};

// A caption may carry the same name as the element it captions; one of the elements so named
// must speak the value.
void expectReadings(QWidget* screen, std::initializer_list<Reading> readings) {
  // The assertion in this loop leaves only this function. The readings after a missing element go
  // unchecked, while the calling test carries on with a failure recorded.
  for (const Reading& r : readings) {
    QList<QAccessibleInterface*> found;
    findAllAccessible(QAccessible::queryAccessibleInterface(screen), QString::fromUtf8(r.name), r.role, found);
    ASSERT_FALSE(found.isEmpty()) << r.name << " is not reachable with role " << r.role;
    QStringList spoken;
    for (QAccessibleInterface* e : found) spoken << spokenValue(e);
    // An empty expected value is a real check as well: one of the elements found must then speak
    // nothing after its name.
    EXPECT_TRUE(spoken.contains(QString::fromUtf8(r.value)))
        << r.name << " speaks " << spoken.join(" | ").toStdString() << ", not " << r.value;
  }
}

// Finds one element to operate. A miss is recorded as a failure and null is returned, because a
// fatal assertion cannot be used in a function that returns a value.
QAccessibleInterface* reach(QWidget* screen, const char* name, QAccessible::Role role = QAccessible::NoRole) {
  QAccessibleInterface* e = findAccessible(screen, QString::fromUtf8(name), role);
  EXPECT_NE(e, nullptr) << name;
  return e;
}

// Press and toggle are separate actions to assistive technology even where both flip the same
// switch, so the tests below use each of them.
const QString kPress = QAccessibleActionInterface::pressAction();
const QString kToggle = QAccessibleActionInterface::toggleAction();
const QString kIncrease = QAccessibleActionInterface::increaseAction();
const QString kDecrease = QAccessibleActionInterface::decreaseAction();

TEST_F(ScreensTest, WeekTableEveryNightReadAndEverySwitchAndEditOperated) {
  // The first night differs from the other six, in its times and in the form of its entry, so a
  // row that showed another night's times would be noticed.
  storeRecord({{record::key::alarms, alarmsOf({"0930 0615 0", "1130007300", "1130007300", "1130007300", "1130007300",
                                               "1130007300", "1130007300"})}});
  screens::AlarmsTableViewController table(fx.context);
  table.viewDidLoad();
  table.show();
  // Hours are spoken as whole hours: 9:30 PM to 6:15 AM is 8 hours 45 minutes and reads as 8, the
  // same as the exact 8 hours from 11:30 PM to 7:30 AM.
  expectReadings(
      &table,
      {
          {"Nights of the week", QAccessible::List, ""},
          {"Sunday to Monday", QAccessible::ListItem, "bedtime 9:30 PM, wake time 6:15 AM, 8 hrs, alarm off"},
          {"Sunday to Monday bedtime", QAccessible::StaticText, "9:30 PM"},
          {"Sunday to Monday wake time", QAccessible::StaticText, "6:15 AM"},
          {"Sunday to Monday hours of sleep", QAccessible::StaticText, "8"},
          {"Thursday to Friday", QAccessible::ListItem, "bedtime 11:30 PM, wake time 7:30 AM, 8 hrs, alarm off"},
          {"Thursday to Friday hours of sleep", QAccessible::StaticText, "8"},
          {"Saturday to Sunday wake time", QAccessible::StaticText, "7:30 AM"},
          {"Edit Sunday to Monday", QAccessible::Button, ""},
      });

  // In row order, starting with Sunday to Monday. The same index is used for isAlarmOn and
  // compared with editedNight, so the order must not change.
  const char* nights[] = {"Sunday to Monday",   "Monday to Tuesday",  "Tuesday to Wednesday", "Wednesday to Thursday",
                          "Thursday to Friday", "Friday to Saturday", "Saturday to Sunday"};
  for (int row = 0; row < 7; ++row) {
    const QString name = QStringLiteral("%1 alarm").arg(nights[row]);
    QAccessibleInterface* alarm = reach(&table, name.toUtf8().constData(), QAccessible::CheckBox);
    ASSERT_NE(alarm, nullptr);
    EXPECT_TRUE(alarm->state().checkable);
    EXPECT_FALSE(alarm->state().checked) << "a record without switches rings nothing";
    // Toggled as assistive technology toggles: the night's alarm goes on, image and all.
    ASSERT_TRUE(doAccessibleAction(alarm, kToggle));
    // The new state is checked in three places that could drift apart: what the accessibility tree
    // reports, what the controller answers, and the picture the button shows.
    EXPECT_TRUE(alarm->state().checked) << nights[row];
    EXPECT_TRUE(table.isAlarmOn(row)) << nights[row];
    EXPECT_EQ(alarm->object()->property(screens::AlarmsTableViewController::kImageNameProperty).toString(),
              "alarm_clock-256-BLUE.png");
  }
  // Pressed rather than toggled: the same tap, so it goes off again.
  ASSERT_TRUE(doAccessibleAction(reach(&table, "Friday to Saturday alarm"), kPress));
  // Row 5 is Friday to Saturday. It stays off from here on, which the skip check further down
  // counts on.
  EXPECT_FALSE(table.isAlarmOn(5));
  EXPECT_FALSE(reach(&table, "Friday to Saturday alarm")->state().checked);

  QSignalSpy segue(&table, &screens::AlarmsTableViewController::segueRequested);
  for (int row = 0; row < 7; ++row) {
    const QString name = QStringLiteral("Edit %1").arg(nights[row]);
    // The condition passed with the press is what the press must bring about. The spy keeps
    // counting over all rows, so after row 0 it must hold one signal, after row 6 seven.
    ASSERT_TRUE(doAccessibleAction(reach(&table, name.toUtf8().constData(), QAccessible::Button), kPress,
                                   [&] { return segue.count() == row + 1; }));
    // The chosen night travels to the editor through the shared context; the signal is checked for
    // its segue name below.
    EXPECT_EQ(fx.context.editedNight, row);
  }
  // The first signal's first argument, which belongs to row 0.
  EXPECT_EQ(segue.at(0).at(0).toString(), "editSundayMonday");

  // Every night is on now but Friday to Saturday: Wednesday to Thursday wakes first.
  QAccessibleInterface* skip = reach(&table, "Skip the next alarm", QAccessible::Button);
  EXPECT_EQ(spokenValue(skip), "The alarm of Thu 11 Jan, 7:30 AM");
  // Pressing gives the control a new name, so the press is complete once an element with this name
  // can be found.
  const QString dontSkip = QStringLiteral("Don't skip the alarm of Thu 11 Jan, 7:30 AM");
  ASSERT_TRUE(doAccessibleAction(skip, kPress, [&] { return findAccessible(&table, dontSkip) != nullptr; }));

  QAccessibleInterface* until = reach(&table, "Pause until", QAccessible::SpinBox);
  ASSERT_NE(until, nullptr);
  EXPECT_TRUE(spokenValue(until).contains("2024")) << spokenValue(until).toStdString();
  // Pausing replaces the controls: success is seen by the resume button turning up, and after
  // resuming by the date field being there again.
  ASSERT_TRUE(doAccessibleAction(reach(&table, "Pause the alarms until the chosen day", QAccessible::Button), kPress,
                                 [&] { return findAccessible(&table, "Resume the alarms") != nullptr; }));
  // The date field was only read, never changed, so this is the day it offers by itself.
  expectReadings(&table, {{"Alarms paused", QAccessible::StaticText, "Paused until Wed 10 Jan"}});
  ASSERT_TRUE(doAccessibleAction(reach(&table, "Resume the alarms", QAccessible::Button), kPress,
                                 [&] { return findAccessible(&table, "Pause until") != nullptr; }));
}

TEST_F(ScreensTest, SettingsReadAndOperatedThroughAccessibleActionsAlone) {
  // One switch on and one off, so that both spoken states are covered.
  storeRecord({{record::key::autoSleep, Value(1)}, {record::key::bedtimeAlerts, Value(0)}});
  screens::SettingsViewController settings(fx.context);
  settings.viewDidLoad();
  settings.show();
  // Each amount appears twice, as a bare number on the control that changes it and as text with
  // its units on a label, and both must agree.
  expectReadings(&settings, {
                                // Switches, read with their state.
                                {"Auto sleep", QAccessible::CheckBox, "ON"},
                                {"Bedtime alerts", QAccessible::CheckBox, "OFF"},
                                {"Snooze length", QAccessible::SpinBox, "5"},
                                {"Snooze length in minutes", QAccessible::StaticText, "5 mins"},
                                {"Wanted sleep", QAccessible::SpinBox, "8"},
                                {"Wanted sleep per night", QAccessible::StaticText, "8 hrs 0 mins"},
                                {"Undo changes", QAccessible::Button,
                                 "Puts back the settings as they were when you opened this screen"},
                            });

  QAccessibleInterface* autoSleep = reach(&settings, "Auto sleep", QAccessible::CheckBox);
  EXPECT_TRUE(autoSleep->state().checkable);
  EXPECT_TRUE(autoSleep->state().checked);
  // Waits for the spoken state rather than the check mark, since OFF is what the person hears.
  ASSERT_TRUE(
      doAccessibleAction(autoSleep, kPress, [&] { return autoSleep->text(QAccessible::Description) == "OFF"; }));
  QAccessibleInterface* snooze = reach(&settings, "Snooze length", QAccessible::SpinBox);
  ASSERT_TRUE(doAccessibleAction(snooze, kIncrease));
  // Two single steps from 5 give the 7 mins expected below.
  ASSERT_TRUE(doAccessibleAction(snooze, kIncrease));
  // The decrease shows that the action is offered and works. The value set right after it fixes
  // the result at 7.5, whatever the size of that step.
  QAccessibleInterface* wanted = reach(&settings, "Wanted sleep", QAccessible::SpinBox);
  ASSERT_TRUE(doAccessibleAction(wanted, kDecrease));
  // A value set directly, as a screen reader's value entry does, counts as the person's change.
  wanted->valueInterface()->setCurrentValue(7.5);
  expectReadings(&settings, {
                                {"Snooze length in minutes", QAccessible::StaticText, "7 mins"},
                                {"Wanted sleep per night", QAccessible::StaticText, "7 hrs 30 mins"},
                            });
  // Each change is kept as it is made.
  ASSERT_TRUE(waitFor([&] {
    // Saves finish later, so pending ones are waited for on each round before the store is read
    // again.
    settings.waitForSaves();
    return stored(record::key::snooze) == Value(7) && stored(record::key::wantMins) == Value(30);
  }));
  // Switches are stored as the numbers 0 and 1, not as true and false.
  EXPECT_EQ(stored(record::key::autoSleep), Value(0));
  // The single value 7.5 is stored in two fields, 7 whole hours and 30 minutes.
  EXPECT_EQ(stored(record::key::wantHrs), Value(7));
  EXPECT_EQ(stored(record::key::wantMins), Value(30));
}

TEST_F(ScreensTest, GoalsFiguresReadAsTextWithTheirValues) {
  screens::GoalsViewController goals(fx.context);
  goals.viewDidLoad();
  goals.show();
  // No nights are stored by this test, so each figure has to say so in words instead of showing a
  // zero or staying silent.
  expectReadings(&goals, {
                             {"Average sleep", QAccessible::StaticText, "Not enough nights yet"},
                             {"Streak in nights", QAccessible::StaticText, "Not enough nights yet"},
                             {"Sleep debt difference", QAccessible::StaticText, "Not enough nights yet"},
                         });
  // Figures only: nothing on them to press.
  QList<QAccessibleInterface*> figures;
  // Collects every element of that name, since a caption may share it, and none of them may offer
  // a press. The readings above have already required at least one, so the loop does not pass for
  // want of elements.
  findAllAccessible(QAccessible::queryAccessibleInterface(&goals), "Average sleep", QAccessible::StaticText, figures);
  for (QAccessibleInterface* e : figures) EXPECT_FALSE(hasAction(e, kPress));
}

TEST_F(ScreensTest, LearnMoreSliderTextsPictureAndArticleThroughAccessibility) {
  screens::LearnMoreViewController learn(fx.context);
  learn.viewDidLoad();
  learn.show();
  // All four follow the one percentage, so they are read together before and after it changes.
  expectReadings(&learn, {
                             {"Percentage", QAccessible::StaticText, "50%"},
                             {"Percentage slider", QAccessible::Slider, "50"},
                             {"Picture for the percentage", QAccessible::Graphic, "Picture for 50 percent"},
                             {"Symptom", QAccessible::StaticText, "Tired"},
                         });
  QAccessibleInterface* slider = reach(&learn, "Percentage slider", QAccessible::Slider);
  ASSERT_NE(slider->valueInterface(), nullptr);
  // Only the slider is touched, and the readings follow at once without a wait: text, picture and
  // symptom must be updated by the time this call returns.
  slider->valueInterface()->setCurrentValue(13);
  expectReadings(&learn, {
                             {"Percentage", QAccessible::StaticText, "13%"},
                             {"Picture for the percentage", QAccessible::Graphic, "Picture for 13 percent"},
                             {"Symptom", QAccessible::StaticText, "Running on very little sleep"},
                         });
  QAccessibleInterface* article = reach(&learn, "Open the article on why sleep matters", QAccessible::Button);
  // Opened addresses are collected in the fixture, where the test can read them. The assertion
  // also protects the access to the first entry below.
  ASSERT_TRUE(doAccessibleAction(article, kPress, [&] { return fx.openedUrls.size() == 1; }));
  EXPECT_EQ(fx.openedUrls[0], QUrl("https://example.org/why-sleep-matters"));
}

}  // namespace
}  // namespace bedwise::testing
