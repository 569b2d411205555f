/*
 * Plays frame animations on a hand-moved clock and checks which image name is shown at which
 * millisecond. The fixture gives its clock to the view before any animation starts, so the frames
 * follow that clock instead of real time. play() then steps the clock and returns the changes as a
 * timetable, which the timing tests compare whole. Other tests grab painted pixels, whose red
 * value tells the frame number, or ask the accessibility interface what the view reports while it
 * moves and when it rests.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>

#include <utility>
#include <vector>

#include "TestImages.h"
#include "platform/AnimatedImageView.h"
#include "platform/Clock.h"

namespace bedwise::platform {
namespace {

using Change = std::pair<long long, QString>;  // milliseconds after the start, image shown

// Moves the clock a millisecond at a time and notes every change of the shown image.
std::vector<Change> play(AnimatedImageView& view, ManualClock& clock, long long millis) {
  const Date start = clock.now();
  // The image at time 0 is the first entry, so back() below has something to read and a timetable
  // includes the first frame.
  std::vector<Change> changes{{0, view.shownImageName()}};
  for (long long t = 1; t <= millis; ++t) {
    // One millisecond a step gives each change its exact time; a longer step would date changes
    // late and miss an image that came and went within it.
    clock.advance(Millis{1});
    if (view.shownImageName() != changes.back().second)
      changes.emplace_back((clock.now() - start).count(), view.shownImageName());
  }
  return changes;
}

// Members are destroyed in reverse order, so the view goes before the clock and the pictures it
// was given.
class AnimatedImageViewTest : public ::testing::Test {
 protected:
  AnimatedImageViewTest() {
    // Red is five times the frame number, 225 for frame 45 and 250 for frame 50, so one grabbed
    // pixel tells which frame was painted.
    for (int i : {43, 44, 45, 46, 47, 48, 49, 50}) images.add(QString("animTest%1.png").arg(i), QColor(i * 5, 0, 0));
    view.setClock(&clock);
    view.resize(40, 40);
  }
  testing::TestImages images;
  ManualClock clock{dateFromMillis(1'700'000'000'000)};
  AnimatedImageView view;
};

TEST_F(AnimatedImageViewTest, RisingPlaysSevenFramesOnceOverThreeSecondsThenRests) {
  QStringList frames;
  for (int i = 43; i <= 49; ++i) frames << QString("animTest%1.png").arg(i);
  view.setAnimationImageNames(frames);
  view.setAnimationDuration(3.0);
  view.setAnimationRepeatCount(1);
  view.setImageName("animTest50.png");
  EXPECT_EQ(view.shownImageName(), "animTest50.png");
  view.startAnimating();
  EXPECT_TRUE(view.isAnimating());

  // Seven frames share 3000 ms, about 428.57 ms each, and frame k begins at k * 3000 / 7 rounded
  // to the nearest millisecond: 428.57 becomes 429 and 857.14 becomes 857. Rounding each start
  // from the beginning keeps errors from adding up, so the pass ends at exactly 3000.
  const std::vector<Change> expected{{0, "animTest43.png"},    {429, "animTest44.png"},  {857, "animTest45.png"},
                                     {1286, "animTest46.png"}, {1714, "animTest47.png"}, {2143, "animTest48.png"},
                                     {2571, "animTest49.png"}, {3000, "animTest50.png"}};
  // Playing 1000 ms past the end would bring to light a second pass or a late change.
  EXPECT_EQ(play(view, clock, 4000), expected);
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(clock.activeTimerCount(), 0u);
}

TEST_F(AnimatedImageViewTest, FallingAlternatesFivePassesOfThreeQuartersOfASecond) {
  view.setAnimationImageNames({"animTest50.png", "animTest43.png"});
  view.setAnimationDuration(0.75);
  view.setAnimationRepeatCount(5);
  view.setImageName("animTest43.png");
  view.startAnimating();
  std::vector<Change> expected;
  for (int pass = 0; pass < 5; ++pass) {
    // Two frames share 750 ms, so each lasts 375 ms; pass 2 shows frame 50 at 1500 and frame 43 at
    // 1875.
    expected.emplace_back(pass * 750, "animTest50.png");
    expected.emplace_back(pass * 750 + 375, "animTest43.png");
  }
  // The last frame and the still image are the same picture: it simply stays.
  EXPECT_EQ(play(view, clock, 5000), expected);
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.completedPasses(), 5);
  EXPECT_EQ(view.shownImageName(), "animTest43.png");
}

TEST_F(AnimatedImageViewTest, RepeatCountZeroRunsUntilStoppedAndPaintsEachFrame) {
  view.setAnimationImageNames({"animTest43.png", "animTest44.png", "animTest45.png", "animTest46.png"});
  view.setAnimationDuration(3.0);
  view.setImageName("animTest50.png");
  view.show();
  view.startAnimating();
  clock.advance(std::chrono::hours{2});
  // Two hours are 7,200,000 ms, or 2,400 passes of 3,000 ms. The further 1,510 ms fall 10 ms into
  // the third frame, which lasts from 1,500 to 2,250.
  clock.advance(Millis{750 * 2 + 10});  // two hours is a whole number of passes; then frame 2
  EXPECT_TRUE(view.isAnimating());
  EXPECT_EQ(view.shownImageName(), "animTest45.png");
  EXPECT_EQ(view.grab().toImage().pixelColor(20, 20), QColor(45 * 5, 0, 0));

  // Stopping in the middle of a pass brings back the still image at once, both in the reported
  // name and in the paint, and leaves no timer behind.
  view.stopAnimating();
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.shownImageName(), "animTest50.png");
  EXPECT_EQ(view.grab().toImage().pixelColor(20, 20), QColor(50 * 5, 0, 0));
  EXPECT_EQ(clock.activeTimerCount(), 0u);
}

TEST_F(AnimatedImageViewTest, NothingToPlayShowsTheStillImage) {
  view.setImageName("animTest44.png");
  view.startAnimating();  // no frames
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.shownImageName(), "animTest44.png");
  view.setImageName("missingFrame.png");  // a missing picture shows nothing, and does not crash
  // The reported name is the one that was set, even when no picture is found for it.
  EXPECT_EQ(view.shownImageName(), "missingFrame.png");
  EXPECT_TRUE(view.grab().toImage().pixelColor(20, 20) != QColor(44 * 5, 0, 0));
}

// Read as what it shows, named by the screen; whether it moves is its animated state. A view
// without frames is a still picture.
TEST_F(AnimatedImageViewTest, ReadsAsANamedAnimationThatTellsWhenItMoves) {
  view.setAccessibleName("Bedwise logo");
  view.setAccessibleDescription("The moon rising and setting while you sleep");
  view.setImageName("animTest43.png");
  // The same interface object is asked before, during and after the animation, so role and state
  // have to be worked out at each call and not fixed when it is made.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Graphic);
  view.setAnimationImageNames({"animTest44.png", "animTest45.png"});
  view.setAnimationDuration(1.0);
  view.startAnimating();
  EXPECT_EQ(a->role(), QAccessible::Animation);
  EXPECT_EQ(a->text(QAccessible::Name), "Bedwise logo");
  EXPECT_EQ(a->text(QAccessible::Description), "The moon rising and setting while you sleep");
  EXPECT_TRUE(a->state().animated);
  view.stopAnimating();
  EXPECT_FALSE(a->state().animated);
  EXPECT_EQ(a->text(QAccessible::Description), "The moon rising and setting while you sleep")
      << "the still image's file name is not a description";
}

}  // namespace
}  // namespace bedwise::platform
