/*
 * Drives a segmented control by code, mouse, arrow keys and accessibility actions, and checks that
 * the selected index, the checked buttons and the segmentPushed signal agree. A selection made in
 * code changes the state silently, while a person's pick also signals, once per change. Each test
 * builds its own control; where signals matter, a spy is attached after the segments are set.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "platform/SegmentedControl.h"

namespace bedwise::platform {
namespace {

// Adds the checked flags as 0 or 1. A consistent control gives 0 with no selection and 1
// otherwise; 2 would mean the old segment was not released.
int checkedCount(const SegmentedControl& control) {
  int n = 0;
  for (int i = 0; i < control.numberOfSegments(); ++i) n += control.segmentButton(i)->isChecked();
  return n;
}

TEST(SegmentedControl, OnlyThePersonsPickSendsAndOnlyOnChange) {
  SegmentedControl control;
  control.setSegments({"Bedtime", "Wake time"});
  control.show();
  QSignalSpy pushed(&control, &SegmentedControl::segmentPushed);
  EXPECT_EQ(control.selectedSegmentIndex(), SegmentedControl::kNoSegment);
  EXPECT_EQ(checkedCount(control), 0);

  control.setSelectedSegmentIndex(1);
  EXPECT_TRUE(control.segmentButton(1)->isChecked());
  EXPECT_EQ(pushed.count(), 0);

  QTest::mouseClick(control.segmentButton(0), Qt::LeftButton);
  ASSERT_EQ(pushed.count(), 1);
  EXPECT_EQ(pushed.at(0).at(0).toInt(), 0);
  EXPECT_EQ(control.selectedSegmentIndex(), 0);
  EXPECT_EQ(checkedCount(control), 1);

  QTest::mouseClick(control.segmentButton(0), Qt::LeftButton);  // already selected
  EXPECT_EQ(pushed.count(), 1);
  EXPECT_TRUE(control.segmentButton(0)->isChecked());

  control.setSelectedSegmentIndex(SegmentedControl::kNoSegment);
  EXPECT_EQ(checkedCount(control), 0);
  control.setSelectedSegmentIndex(7);  // out of range clears too
  EXPECT_EQ(control.selectedSegmentIndex(), SegmentedControl::kNoSegment);
  QTest::mouseClick(control.segmentButton(0), Qt::LeftButton);  // a pick after a clear is a change
  // One for the first click on segment 0 and one for this; the repeat click and the changes from
  // code added nothing.
  EXPECT_EQ(pushed.count(), 2);
  // With two segments, index 2 is one past the end and yields null.
  EXPECT_EQ(control.segmentButton(2), nullptr);
}

TEST(SegmentedControl, ArrowKeysPickTheNeighbouringSegment) {
  SegmentedControl control;
  control.setSegments({"Bedtime", "Wake time"});
  control.setSelectedSegmentIndex(0);
  control.show();
  // The arrow key acts from the focused button, hence the window is activated and the button
  // focused first.
  QApplication::setActiveWindow(&control);
  control.segmentButton(0)->setFocus();
  QSignalSpy pushed(&control, &SegmentedControl::segmentPushed);
  QTest::keyClick(control.segmentButton(0), Qt::Key_Right);
  ASSERT_EQ(pushed.count(), 1);
  EXPECT_EQ(pushed.at(0).at(0).toInt(), 1);
  EXPECT_EQ(control.selectedSegmentIndex(), 1);
}

TEST(SegmentedControl, NewSegmentsKeepASelectionStillInRange) {
  SegmentedControl control;
  control.setSegments({"A", "B", "C"});
  control.setSelectedSegmentIndex(2);
  // Selection is kept by position, not by label: index 2 was C and is now Nap.
  control.setSegments({"Bedtime", "Wake time", "Nap"});
  EXPECT_EQ(control.selectedSegmentIndex(), 2);
  EXPECT_TRUE(control.segmentButton(2)->isChecked());
  // With two segments left, index 2 no longer exists. The selection is cleared, not moved to the
  // last segment.
  control.setSegments({"Bedtime", "Wake time"});
  EXPECT_EQ(control.selectedSegmentIndex(), SegmentedControl::kNoSegment);
  EXPECT_EQ(checkedCount(control), 0);
  EXPECT_EQ(control.segments(), (QStringList{"Bedtime", "Wake time"}));
}

TEST(SegmentedControl, SegmentsReadAsNamedRadioButtonsWithTheirState) {
  SegmentedControl control;
  control.setAccessibleName("Bedtime or wake time");
  control.setSegments({"Bedtime", "Wake time"});
  control.setSelectedSegmentIndex(1);
  control.show();
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&control);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  EXPECT_EQ(group->text(QAccessible::Name), "Bedtime or wake time");
  // The two buttons are the group's sole children, so a screen reader meets nothing else inside
  // it.
  ASSERT_EQ(group->childCount(), 2);
  QAccessibleInterface* wake = QAccessible::queryAccessibleInterface(control.segmentButton(1));
  EXPECT_EQ(wake->role(), QAccessible::RadioButton);
  EXPECT_EQ(wake->text(QAccessible::Name), "Wake time");
  EXPECT_TRUE(wake->state().checked);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(control.segmentButton(0))->state().checked);
}

// Pressing or toggling a segment through assistive technology is a tap: the segment is picked and
// segmentPushed runs the screen's switching; the segment already picked sends nothing.
TEST(SegmentedControl, AccessibleActionsPickASegmentAsATapDoes) {
  SegmentedControl control;
  control.setSegments({"Bedtime", "Wake time"});
  control.setSelectedSegmentIndex(1);
  control.show();
  QSignalSpy pushed(&control, &SegmentedControl::segmentPushed);
  // Qt owns and caches these interfaces, so they are not deleted here and stay usable while the
  // buttons live.
  QAccessibleInterface* bed = QAccessible::queryAccessibleInterface(control.segmentButton(0));
  QAccessibleInterface* wake = QAccessible::queryAccessibleInterface(control.segmentButton(1));
  ASSERT_TRUE(bed->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  bed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(pushed.count(), 1);
  EXPECT_EQ(pushed.at(0).at(0).toInt(), 0);
  EXPECT_EQ(control.selectedSegmentIndex(), 0);
  EXPECT_TRUE(bed->state().checked);
  bed->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(pushed.count(), 1) << "the segment already picked";
  EXPECT_TRUE(bed->state().checked) << "a toggle cannot leave no segment picked";
  // Toggling an unpicked segment picks it and releases the other, which brings the count to two.
  wake->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  ASSERT_EQ(pushed.count(), 2);
  EXPECT_EQ(pushed.at(1).at(0).toInt(), 1);
  EXPECT_FALSE(bed->state().checked);
}

}  // namespace
}  // namespace bedwise::platform
