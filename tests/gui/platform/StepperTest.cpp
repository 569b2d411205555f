/*
 * Checks a stepper that holds a number within a range and moves it by a fixed step through
 * buttons, keys or accessibility actions. A table of press sequences covers stepping, clamping and
 * button states. Further tests cover values set from code, which send no signal, keyboard input,
 * the accessible interface and the focus ring. Each test has its own stepper, so no state is
 * shared.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/Stepper.h"

namespace bedwise::platform {
namespace {

struct StepCase {
  const char* name;
  double minimum, maximum, step, start;
  const char* presses;  // '+' and '-' in order, as the person presses them
  double value;         // afterwards
  int pushes;           // valuePushed signals sent
  bool minusEnabled, plusEnabled;
};

class StepperSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepperSteps, PressesStepClampAndSignalOnlyOnChange) {
  const StepCase& c = GetParam();
  Stepper stepper;
  // The range goes in before the value because setValue clamps to the bounds in force at the time;
  // setting the start first could clamp it to the default range.
  stepper.setMinimum(c.minimum);
  stepper.setMaximum(c.maximum);
  stepper.setStepValue(c.step);
  stepper.setValue(c.start);
  stepper.show();
  QSignalSpy pushed(&stepper, &Stepper::valuePushed);
  for (const char* p = c.presses; *p; ++p) {
    QToolButton* button = *p == '+' ? stepper.incrementButton() : stepper.decrementButton();
    // Clicking a disabled button does nothing. In DownToMinimumThenStops, 10 goes to 5 and then 0,
    // the minus button is disabled, and the third click sends no signal, giving 2 pushes.
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(stepper.value(), c.value);  // exact: steps must not gather rounding error
  EXPECT_EQ(pushed.count(), c.pushes);
  if (!pushed.isEmpty()) {
    EXPECT_EQ(pushed.last().at(0).toDouble(), c.value);
  }
  EXPECT_EQ(stepper.decrementButton()->isEnabled(), c.minusEnabled);
  EXPECT_EQ(stepper.incrementButton()->isEnabled(), c.plusEnabled);
}

// A step past the end lands on the limit and still signals: 8 + 4 becomes 10 with one push. Adding
// 0.1 a hundred times in doubles gives slightly less than 10, so the hundred-press case fails on
// plain accumulation. Off the grid the offset stays: 7.3333335 + 0.5 is 7.8333335, not 7.5 or 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepperSteps,
    ::testing::Values(StepCase{"HalfHours", 0, 24, 0.5, 8, "++-", 8.5, 3, true, true},
                      StepCase{"LastStepClampsToMaximum", 0, 10, 4, 8, "+", 10, 1, true, false},
                      StepCase{"AtMaximumNothingMoves", 0, 10, 1, 10, "+", 10, 0, true, false},
                      StepCase{"DownToMinimumThenStops", 0, 60, 5, 10, "---", 0, 2, false, true},
                      StepCase{"TenthsLandOnTheGrid", 0, 24, 0.1, 0,
                               "++++++++++++++++++++++++++++++++++++++++++++++++++"
                               "++++++++++++++++++++++++++++++++++++++++++++++++++",
                               10.0, 100, true, true},
                      StepCase{"TenthsDownToZeroExactly", 0, 24, 0.1, 0.3, "---", 0.0, 3, false, true},
                      StepCase{"OffGridValueKeepsItsOffset", 0, 24, 0.5, 7.3333335, "+", 7.8333335, 1, true, true},
                      StepCase{"NegativeRange", -5, -1, 2, -3, "-+", -3, 2, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stepper, ValuesFromCodeAreClampedAndSendNothing) {
  Stepper stepper;
  stepper.setMinimum(1);
  stepper.setMaximum(12);
  QSignalSpy pushed(&stepper, &Stepper::valuePushed);
  stepper.setValue(30);
  EXPECT_EQ(stepper.value(), 12);
  EXPECT_FALSE(stepper.incrementButton()->isEnabled());
  stepper.setValue(-4);
  EXPECT_EQ(stepper.value(), 1);
  stepper.setMinimum(3);  // the value follows a minimum raised past it
  EXPECT_EQ(stepper.value(), 3);
  stepper.setMaximum(2);  // a maximum below the minimum takes the minimum with it
  EXPECT_EQ(stepper.minimum(), 2);
  EXPECT_EQ(stepper.value(), 2);
  stepper.setStepValue(0);  // ignored: it would never move
  EXPECT_EQ(stepper.stepValue(), 1);
  // The spy has watched throughout, so neither the clamping nor the range changes may signal.
  EXPECT_EQ(pushed.count(), 0);
}

TEST(Stepper, KeysStepTheValue) {
  Stepper stepper;
  stepper.setMaximum(24);
  stepper.setStepValue(0.25);
  stepper.setValue(8);
  QSignalSpy pushed(&stepper, &Stepper::valuePushed);
  QTest::keyClick(&stepper, Qt::Key_Up);
  QTest::keyClick(&stepper, Qt::Key_Up);
  QTest::keyClick(&stepper, Qt::Key_Minus);
  // 8 + 0.25 + 0.25 - 0.25; quarters are exact in binary, so plain equality holds.
  EXPECT_EQ(stepper.value(), 8.25);
  EXPECT_EQ(pushed.count(), 3);
}

TEST(Stepper, AssistiveTechnologyReadsNameValueAndActions) {
  Stepper stepper;
  stepper.setMaximum(24);
  stepper.setStepValue(0.5);
  stepper.setValue(8);
  stepper.setAccessibleName("Wanted sleep");
  EXPECT_EQ(stepper.decrementButton()->accessibleName(), "Decrease Wanted sleep");
  EXPECT_EQ(stepper.incrementButton()->accessibleName(), "Increase Wanted sleep");
  // A name given through the base class is picked up when the stepper is shown.
  static_cast<QWidget&>(stepper).setAccessibleName("Sleep you get");
  // QWidget::setAccessibleName is not virtual, so the call through the base reference bypasses the
  // stepper's own version and the buttons are renamed at show().
  stepper.show();
  EXPECT_EQ(stepper.incrementButton()->accessibleName(), "Increase Sleep you get");

  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&stepper);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::SpinBox);
  EXPECT_EQ(a->text(QAccessible::Name), "Sleep you get");
  EXPECT_EQ(a->text(QAccessible::Value), "8");
  QAccessibleValueInterface* value = a->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toDouble(), 8);
  EXPECT_EQ(value->maximumValue().toDouble(), 24);
  EXPECT_EQ(value->minimumStepSize().toDouble(), 0.5);

  QSignalSpy pushed(&stepper, &Stepper::valuePushed);
  QAccessibleActionInterface* actions = a->actionInterface();
  ASSERT_NE(actions, nullptr);
  // Unlike setValue, a change through the accessible interface counts as the person's and signals;
  // this one and the 30 clamped to 24 make the two pushes checked at the end.
  actions->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(stepper.value(), 8.5);
  value->setCurrentValue(30.0);  // clamped like any other value
  EXPECT_EQ(stepper.value(), 24);
  EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
  EXPECT_EQ(pushed.count(), 2);
}

}  // namespace
}  // namespace bedwise::platform

namespace bedwise::platform {
namespace {

// Its buttons take no focus, so the stepper itself shows that it has it.
TEST(Stepper, ShowsAFocusRingWhenFocused) {
  QWidget window;
  auto* stepper = new Stepper(&window);
  auto* other = new QToolButton(&window);
  other->move(0, 60);
  stepper->resize(120, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  // Focus is parked on the other button so that the first image shows the stepper without it.
  other->setFocus();
  const QImage unfocused = stepper->grab().toImage();
  stepper->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  // Without focus the comparison below would prove nothing, so the test stops here.
  ASSERT_TRUE(stepper->hasFocus());
  const QImage focused = stepper->grab().toImage();
  EXPECT_NE(unfocused, focused) << "no focus ring";
  // The ring runs round the edge: its corner row differs, the middle of a button does not.
  EXPECT_NE(unfocused.pixelColor(20, 1), focused.pixelColor(20, 1));
}

}  // namespace
}  // namespace bedwise::platform
