// The goals and learn-more screens: the person's figures from their logged nights over bundled
// rings, "not enough nights yet" before them, the log; and the percentage slider with its picture,
// the article's texts and the log line.
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTableWidget>

#include "ScreensHarness.h"
#include "platform/AnimatedImageView.h"
#include "platform/Images.h"
#include "record/SleepLog.h"
#include "screens/goals/GoalsViewController.h"
#include "screens/goals/RingButton.h"
#include "screens/learn_more/LearnMoreViewController.h"
#include "ui_GoalsViewController.h"
#include "ui_LearnMoreViewController.h"

namespace bedwise::testing {
namespace {

using screens::GoalsViewController;
using screens::LearnMoreViewController;

// Nights slept on the evenings before the screens' day (Wednesday 10 January 2024), newest last:
// each from 23:00 for that many hours.
void logNights(store::StoredObject& r, std::initializer_list<int> hours) {
  // Counts the evenings back from 10 January. With fourteen hours given, the first night begins on
  // 27 December and the last, where back is 1, on 9 January.
  int back = static_cast<int>(hours.size());
  for (int h : hours) {
    record::LoggedNight n;
    // A day is taken as 86400 seconds, which keeps every bedtime at 23:00 as long as no clock
    // change falls in the range.
    const Date bed = addSeconds(localDate(2024, 1, 10, 23, 0), -86400.0 * back);
    // Planned and actual times are equal, so the nights differ in their length alone. Saving is
    // left to the caller.
    n.plannedBedtime = n.actualBedtime = bed;
    n.plannedWakeTime = n.actualWakeTime = addSeconds(bed, h * 3600.0);
    record::logNight(r, n);
    --back;
  }
}

TEST_F(ScreensTest, GoalsSayNotEnoughNightsBeforeThePersonHasAny) {
  // The record has a stored debt and a wanted number of hours but no nights. The screen must show
  // dashes and not pass the stored -12.5 off as a figure.
  storeRecord({{record::key::sleepDebt, wire::Value(-12.5)}, {record::key::wantHrs, wire::Value(6)}});
  GoalsViewController goals(fx.context);
  goals.viewDidLoad();
  goals.show();
  const auto& ui = goals.ui();
  for (const auto* figure : {ui.sleepDisplay, ui.streakDisplay, ui.debtDifferenceDisplay}) {
    EXPECT_EQ(figure->text(), "–") << figure->objectName().toStdString();
    EXPECT_EQ(figure->accessibleDescription(), "Not enough nights yet");
  }
  EXPECT_TRUE(ui.goalsNote->isVisible());
  EXPECT_TRUE(ui.goalsNote->text().startsWith("Not enough nights yet")) << ui.goalsNote->text().toStdString();
  EXPECT_EQ(ui.tableViewLog->rowCount(), 0);
  EXPECT_FALSE(ui.tableViewLog->isVisible());

  // A context made by default has no store behind it, and the screen must still load and show the
  // dash.
  screens::ScreenContext noStore;
  GoalsViewController offline(noStore);
  offline.viewDidLoad();
  EXPECT_EQ(offline.ui().sleepDisplay->text(), "–");
}

TEST_F(ScreensTest, GoalsShowThePersonsOwnFiguresAndLog) {
  storeRecord({{record::key::wantHrs, wire::Value(8)}});
  {
    auto r = fx.fetch();
    // The week before: seven nights of 6 hours; this week: 7, 7, 7, 8, 8, 9, 8.
    logNights(*r, {6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 8, 8, 9, 8});
    // The nights have to reach the store before the screen is made, because it reads a record of
    // its own.
    r->queueSave();
    r->waitForSaves();
  }
  GoalsViewController goals(fx.context);
  goals.viewDidLoad();
  goals.show();
  const auto& ui = goals.ui();
  // 96 divided by 14 is 6.857 hours, and the 0.857 is 51.4 minutes, cut to 51.
  EXPECT_EQ(ui.sleepDisplay->text(), "6 hrs\n51 mins");  // 96 hours over 14 nights
  // Counted back from the newest night: 8, 9, 8 and 8 reach the wanted 8 hours, and the 7 before
  // them ends the streak.
  EXPECT_EQ(ui.streakDisplay->text(), "4");
  // Against 8 wanted hours this week's three nights of 7 owe three and the night of 9 pays one
  // back, leaving 2. The sign is a real minus character, not a hyphen, and the comparison is
  // exact.
  EXPECT_EQ(ui.debtDifferenceDisplay->text(), "−12 hrs");  // 2 h owed against 14 h the week before
  EXPECT_FALSE(ui.goalsNote->isVisible());
  ASSERT_EQ(ui.tableViewLog->rowCount(), 14);
  EXPECT_EQ(ui.tableViewLog->item(0, 1)->text(), "11:00 PM") << "newest first, on the person's clock";
  EXPECT_EQ(ui.tableViewLog->item(0, 2)->text(), "7:00 AM");
  expectReadOut(ui.streakDisplay, "4");
}

TEST_F(ScreensTest, GoalsStreakAndDebtShareOneRingAndSleepHasAnother) {
  GoalsViewController goals(fx.context);
  goals.viewDidLoad();
  const auto& ui = goals.ui();
  ASSERT_FALSE(ui.sleepDisplay->backgroundImage().isNull()) << "ring4 is bundled";
  ASSERT_FALSE(ui.streakDisplay->backgroundImage().isNull()) << "ring5 is bundled";
  // Pixmaps have no comparison of their own, so both are turned into images, which compare by
  // their pixels.
  EXPECT_EQ(ui.streakDisplay->backgroundImage().toImage(), ui.debtDifferenceDisplay->backgroundImage().toImage());
  EXPECT_NE(ui.sleepDisplay->backgroundImage().toImage(), ui.streakDisplay->backgroundImage().toImage());
  // The figures lie in front of everything else, the debt difference frontmost.
  const QObjectList& siblings = ui.debtDifferenceDisplay->parentWidget()->children();
  // Qt paints sibling widgets in the order of their parent's child list, so the last child lies on
  // top. Adding a child after the debt difference would break this.
  EXPECT_EQ(siblings.last(), ui.debtDifferenceDisplay);
  // The casts give the list one element type, which the loop needs because the widgets are of
  // different classes.
  for (QWidget* w : {static_cast<QWidget*>(ui.sleepDisplay), static_cast<QWidget*>(ui.streakDisplay),
                     static_cast<QWidget*>(ui.debtDifferenceDisplay), static_cast<QWidget*>(ui.tableViewLog)})
    EXPECT_FALSE(accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
}

TEST_F(ScreensTest, RingButtonWithAMissingImageStillShowsItsTitle) {
  screens::RingButton button;
  button.setBackgroundImage("ring-that-does-not-exist");
  button.setText("8 hrs");
  button.resize(104, 104);
  EXPECT_TRUE(button.backgroundImage().isNull());
  // Grabbing the button makes it paint itself, so this runs the drawing code with a null
  // background.
  EXPECT_FALSE(button.grab().isNull());
  EXPECT_EQ(button.text(), "8 hrs");
}

class LearnMoreTest : public ScreensTest {
 protected:
  // The base fixture is built first, so fx.context exists when the screen takes it, and the screen
  // is destroyed before the context is.
  LearnMoreTest() : screen(fx.context) {
    screen.viewDidLoad();
    screen.show();
  }
  // Moves the slider to value and gives back what the screen wrote to standard error meanwhile.
  std::string slideTo(int value) {
    QSlider* slider = screen.ui().percentSlider;
    // A slider reports a change just when its value differs, so asking for the value it already
    // has, as 50 at the start, would log nothing. It is moved away first, before the capture
    // begins, so that the extra line stays out of the result.
    if (slider->value() == value) slider->setValue(value == 0 ? 1 : 0);
    ::testing::internal::CaptureStderr();
    slider->setValue(value);
    return ::testing::internal::GetCapturedStderr();
  }
  LearnMoreViewController screen;
};

TEST_F(LearnMoreTest, OpensAtFiftyPercentAndLogsNothingOnLoad) {
  ::testing::internal::CaptureStderr();
  // The fixture's own screen was loaded before the capture began, so a second one is needed to see
  // what loading writes.
  LearnMoreViewController fresh(fx.context);
  fresh.viewDidLoad();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const auto& ui = fresh.ui();
  EXPECT_EQ(ui.percentSlider->minimum(), 0);
  EXPECT_EQ(ui.percentSlider->maximum(), 100);
  EXPECT_EQ(ui.percentSlider->value(), 50);
  EXPECT_EQ(ui.percentLabel->text(), "50%");
  // The picture number is half the percentage: 50 gives 25.
  EXPECT_EQ(ui.bedImage->imageName(), "graphic25.png");
  EXPECT_EQ(ui.symptomLabel->text(), "Tired");
  EXPECT_TRUE(ui.symptomExplanation->text().contains("attention")) << ui.symptomExplanation->text().toStdString();
  EXPECT_TRUE(ui.articleNote->text().contains("example.org")) << "says where the article button leads";
  EXPECT_TRUE(ui.articleNote->text().contains("article-url")) << "and the setting that changes it";
}

// A slider value and the list index expected for it. The index is the percentage times 16, divided
// by 100 and cut to a whole number: 13 gives 2.08 and so 2, 99 gives 15.84 and so 15.
struct SlideCase {
  int percent;
  int index;
};

class LearnMoreSlide : public LearnMoreTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(LearnMoreSlide, ShowsPercentPictureAndTextsAndLogsCountSixteen) {
  const SlideCase c = GetParam();
  const std::string log = slideTo(c.percent);
  // The whole output is compared, so a second line from the same move would fail. The logged count
  // is 16 although the lists have 17 entries: it equals the last index, which 100 percent reaches.
  EXPECT_EQ(log, "count = 16, percent = " + std::to_string(c.percent) + ", index = " + std::to_string(c.index) + "\n");
  const auto& ui = screen.ui();
  EXPECT_EQ(ui.percentLabel->text(), QString("%1%").arg(c.percent));
  // Whole-number division: 13 asks for picture 6, and 99 for picture 49.
  EXPECT_EQ(ui.bedImage->imageName(), QString("graphic%1.png").arg(c.percent / 2));
  EXPECT_EQ(ui.bedImage->shownImageName(), QString("graphic%1.png").arg(c.percent / 2));
  EXPECT_TRUE(platform::hasImageNamed(ui.bedImage->imageName()));
  EXPECT_EQ(ui.symptomLabel->text(), LearnMoreViewController::makeSymptomArray()[c.index]);
  EXPECT_EQ(ui.symptomExplanation->text(), LearnMoreViewController::makeExplanationArray()[c.index]);
}

// The article: seventeen entries from six bands, worst first, each band its own words.
TEST_F(LearnMoreTest, TheArticleHasAWordedBandForEveryEntry) {
  const QStringList symptoms = LearnMoreViewController::makeSymptomArray();
  const QStringList explanations = LearnMoreViewController::makeExplanationArray();
  ASSERT_EQ(symptoms.size(), 17);
  ASSERT_EQ(explanations.size(), 17);
  EXPECT_EQ(symptoms[0], "Running on very little sleep");
  EXPECT_EQ(symptoms[16], "Rested");
  // Seventeen entries but six different texts, so neighbouring indexes often share their words.
  EXPECT_EQ(QSet<QString>(symptoms.begin(), symptoms.end()).size(), 6);
  for (const QString& text : explanations) {
    EXPECT_GE(text.size(), 60) << text.toStdString();
    EXPECT_FALSE(text.contains("Explanation")) << "no placeholder";
  }
}

// Most cases sit in pairs on both sides of a step: 56 gives 8.96 and stays at 8, while 57 gives
// 9.12 and moves to 9. The ends, 0 and 100, check the first and last entries.
INSTANTIATE_TEST_SUITE_P(Percentages, LearnMoreSlide,
                         ::testing::Values(SlideCase{0, 0}, SlideCase{6, 0}, SlideCase{7, 1}, SlideCase{12, 1},
                                           SlideCase{13, 2}, SlideCase{25, 4}, SlideCase{31, 4}, SlideCase{32, 5},
                                           SlideCase{50, 8}, SlideCase{51, 8}, SlideCase{56, 8}, SlideCase{57, 9},
                                           SlideCase{75, 12}, SlideCase{81, 12}, SlideCase{99, 15},
                                           SlideCase{100, 16}));

TEST_F(LearnMoreTest, FractionOfAPercentIsTruncated) {
  ::testing::internal::CaptureStderr();
  // Called directly because a slider holds whole numbers. The fraction is dropped before anything
  // else is worked out: rounding 99.9 up would give index 16 and picture 50.
  screen.showPercentage(99.9f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "count = 16, percent = 99, index = 15\n");
  EXPECT_EQ(screen.ui().percentLabel->text(), "99%");
  EXPECT_EQ(screen.ui().bedImage->imageName(), "graphic49.png");
}

TEST_F(LearnMoreTest, SlidingByKeyboardWalksEveryValueWithinTheLists) {
  QSlider* slider = screen.ui().percentSlider;
  slider->setFocus();
  ::testing::internal::CaptureStderr();
  slider->setValue(0);
  // A hundred single steps reach the end from 0, and twenty more push against the maximum. The
  // value must stop at 100, since a higher one would lead past index 16, the last in the lists.
  for (int i = 0; i < 120; ++i) slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(slider->value(), 100);
  EXPECT_NE(log.find("count = 16, percent = 100, index = 16\n"), std::string::npos);
  EXPECT_EQ(screen.ui().symptomLabel->text(), "Rested");
  EXPECT_EQ(screen.ui().bedImage->imageName(), "graphic50.png");
}

TEST_F(LearnMoreTest, ArticleButtonOpensTheConfiguredAddress) {
  tap(screen.ui().articleButton);
  // Must hold before the first element is read below.
  ASSERT_EQ(fx.openedUrls.size(), 1u);
  EXPECT_EQ(fx.openedUrls[0], QUrl("https://example.org/why-sleep-matters"));
  EXPECT_EQ(screen.ui().percentLabel->text(), "50%") << "opening the article changes nothing on the screen";

  // The address is changed after the screen was made, and the taps must follow it, so it is read
  // at the moment of the tap. The first value is empty, the second has a bracket that is not
  // closed.
  fx.context.articleAddress = "";
  tap(screen.ui().articleButton);
  fx.context.articleAddress = "http://[not an address";
  tap(screen.ui().articleButton);
  EXPECT_EQ(fx.openedUrls.size(), 1u) << "an address that cannot be opened is ignored";
}

TEST_F(LearnMoreTest, ControlsAndValueLabelsHaveAccessibleNames) {
  const auto& ui = screen.ui();
  for (QWidget* w : {static_cast<QWidget*>(ui.percentSlider), static_cast<QWidget*>(ui.percentLabel),
                     static_cast<QWidget*>(ui.bedImage), static_cast<QWidget*>(ui.symptomLabel),
                     static_cast<QWidget*>(ui.symptomExplanation), static_cast<QWidget*>(ui.articleButton)})
    EXPECT_FALSE(accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
  expectReadOut(ui.percentLabel, "50%");
  expectReadOut(ui.symptomLabel, "Tired");
  slideTo(13);
  expectReadOut(ui.percentLabel, "13%");
  // 13 percent leads to index 2, yet entry 0 is expected: both belong to the first band and share
  // its explanation.
  expectReadOut(ui.symptomExplanation, LearnMoreViewController::makeExplanationArray()[0]);
}

}  // namespace
}  // namespace bedwise::testing
