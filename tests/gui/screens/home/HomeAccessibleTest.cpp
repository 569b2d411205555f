// The home screen's three views read through the accessibility tree and operated by accessible
// actions alone, as a screen reader drives them.
#include "AccessibleTree.h"
#include "HomeHarness.h"

namespace bedwise::testing {
namespace {

const QString kPress = QAccessibleActionInterface::pressAction();
const QString kIncrease = QAccessibleActionInterface::increaseAction();

// The value a screen reader speaks after the name, from the showing element of that name.
QString readOut(QWidget* screen, const char* name, QAccessible::Role role = QAccessible::NoRole) {
  return spokenValue(findAccessible(screen, QString::fromUtf8(name), role));
}

QAccessibleInterface* reach(QWidget* screen, const char* name, QAccessible::Role role = QAccessible::NoRole) {
  QAccessibleInterface* e = findAccessible(screen, QString::fromUtf8(name), role);
  EXPECT_NE(e, nullptr) << name;
  return e;
}

TEST(HomeAccessible, EveryViewReadAndOperatedThroughAccessibility) {
  HomeHarness h(onMonday(21, 0));
  h.storeRecord();
  auto& screen = h.open();

  // Set-up: the steppers and their labels, then CALCULATE.
  EXPECT_EQ(readOut(&screen, "Wanted sleep", QAccessible::SpinBox), "8");
  EXPECT_EQ(readOut(&screen, "Wanted sleep amount"), "8 hrs 0 min");
  EXPECT_EQ(readOut(&screen, "Usual sleep amount"), "7 hrs 0 min");
  ASSERT_TRUE(doAccessibleAction(reach(&screen, "Wanted sleep", QAccessible::SpinBox), kIncrease));
  EXPECT_EQ(readOut(&screen, "Wanted sleep amount"), "8 hrs 15 min");
  QAccessibleInterface* calculate = reach(&screen, "CALCULATE", QAccessible::Button);
  ASSERT_TRUE(doAccessibleAction(calculate, kPress, [&] { return h.shownView() == "home"; }));

  // Home: the debt, the percentage and the graphic say their values.
  EXPECT_TRUE(readOut(&screen, "Sleep debt").startsWith("Sleep Debt = "));
  EXPECT_TRUE(readOut(&screen, "Functioning percentage").startsWith("Functioning at "));
  EXPECT_TRUE(readOut(&screen, "Sleep balance bed graphic").startsWith("A bed filled to "));
  EXPECT_EQ(readOut(&screen, "Tonight's time", QAccessible::Button), "SET WAKE TIME");

  // The segments are radio buttons whose press switches the prompt, as a tap does.
  QAccessibleInterface* bedtime = reach(&screen, "BED TIME", QAccessible::RadioButton);
  ASSERT_TRUE(doAccessibleAction(bedtime, kPress));
  EXPECT_TRUE(bedtime->state().checked);
  EXPECT_EQ(readOut(&screen, "Tonight's time", QAccessible::Button), "SET BED TIME");

  // Open the bedtime picker, step its hour, confirm: the countdown is read out and keeps counting.
  ASSERT_TRUE(doAccessibleAction(reach(&screen, "Tonight's time", QAccessible::Button), kPress,
                                 [&] { return findAccessible(&screen, "Bedtime picker") != nullptr; }));
  EXPECT_NE(reach(&screen, "Bedtime picker"), nullptr);
  ASSERT_TRUE(doAccessibleAction(reach(&screen, "Set", QAccessible::Button), kPress,
                                 [&] { return findAccessible(&screen, "Set", QAccessible::Button) == nullptr; }));
  EXPECT_EQ(readOut(&screen, "Tonight's bedtime"), "11:00 PM");
  EXPECT_EQ(readOut(&screen, "Tonight's time", QAccessible::Button), "SET WAKE TIME")
      << "the time button keeps its name; its description asks for the wake time next";

  // The wake time the same way: then the countdown is read out and keeps counting.
  ASSERT_TRUE(doAccessibleAction(reach(&screen, "Tonight's time", QAccessible::Button), kPress,
                                 [&] { return findAccessible(&screen, "Wake time picker") != nullptr; }));
  ASSERT_TRUE(doAccessibleAction(reach(&screen, "Set", QAccessible::Button), kPress,
                                 [&] { return findAccessible(&screen, "Set", QAccessible::Button) == nullptr; }));
  EXPECT_EQ(readOut(&screen, "Tonight's time", QAccessible::Button), readOut(&screen, "Tonight's wake time"));
  h.advance(1);  // the countdown's first tick
  const QString countdown = readOut(&screen, "Bedtime countdown");
  EXPECT_TRUE(countdown.startsWith("Bedtime in ")) << countdown.toStdString();
  h.advance(1);
  EXPECT_NE(readOut(&screen, "Bedtime countdown"), countdown) << "each second reaches the reader";

  // Sleep: the current time, the countdown and the animation.
  ASSERT_TRUE(doAccessibleAction(reach(&screen, "SLEEP NOW", QAccessible::Button), kPress,
                                 [&] { return h.shownView() == "sleep"; }));
  h.advance(1);
  EXPECT_FALSE(readOut(&screen, "Current time").isEmpty());
  EXPECT_TRUE(readOut(&screen, "Time until wake-up").endsWith(" secs"));
  QAccessibleInterface* logo = reach(&screen, "Sleeping animation", QAccessible::Animation);
  ASSERT_NE(logo, nullptr);
  EXPECT_FALSE(logo->text(QAccessible::Description).isEmpty());
  ASSERT_TRUE(doAccessibleAction(reach(&screen, "I'M AWAKE", QAccessible::Button), kPress,
                                 [&] { return h.shownView() == "home"; }));
}

}  // namespace
}  // namespace bedwise::testing
