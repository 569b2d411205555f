// The goals and learn-more screens: fixed figures over bundled rings, the empty log, and the
// percentage slider with its picture, texts and log line.
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include "ScreensHarness.h"
#include "platform/AnimatedImageView.h"
#include "platform/Images.h"
#include "screens/goals/GoalsViewController.h"
#include "screens/goals/RingButton.h"
#include "screens/learn_more/LearnMoreViewController.h"
#include "ui_GoalsViewController.h"
#include "ui_LearnMoreViewController.h"

namespace bedwise::testing {
namespace {

using screens::GoalsViewController;
using screens::LearnMoreViewController;

void expectFixedFigures(const GoalsViewController& goals) {
  const auto& ui = goals.ui();
  EXPECT_EQ(ui.sleepDisplay->text(), "8 hrs");
  EXPECT_EQ(ui.streakDisplay->text(), "7");
  EXPECT_EQ(ui.debtDifferenceDisplay->text(), "10%");
  EXPECT_EQ(ui.sleepDisplay->backgroundImageName(), "ring4");
  EXPECT_EQ(ui.streakDisplay->backgroundImageName(), "ring5.png");
  EXPECT_EQ(ui.debtDifferenceDisplay->backgroundImageName(), "ring5");
  EXPECT_EQ(ui.tableViewLog->rowCount(), 0);
}

TEST_F(ScreensTest, GoalsShowFixedFiguresWhateverTheRecordHolds) {
  storeRecord({{record::key::sleepDebt, store::Value(-12.5)}, {record::key::wantHrs, store::Value(6)}});
  GoalsViewController goals(fx.context);
  goals.viewDidLoad();
  expectFixedFigures(goals);

  screens::ScreenContext noStore;
  GoalsViewController offline(noStore);
  offline.viewDidLoad();
  expectFixedFigures(offline);
}

TEST_F(ScreensTest, GoalsStreakAndDebtShareOneRingAndSleepHasAnother) {
  GoalsViewController goals(fx.context);
  goals.viewDidLoad();
  const auto& ui = goals.ui();
  ASSERT_FALSE(ui.sleepDisplay->backgroundImage().isNull()) << "ring4 is bundled";
  ASSERT_FALSE(ui.streakDisplay->backgroundImage().isNull()) << "ring5 is bundled";
  EXPECT_EQ(ui.streakDisplay->backgroundImage().toImage(), ui.debtDifferenceDisplay->backgroundImage().toImage());
  EXPECT_NE(ui.sleepDisplay->backgroundImage().toImage(), ui.streakDisplay->backgroundImage().toImage());
  // The figures lie in front of everything else, the debt difference frontmost.
  const QObjectList& siblings = ui.debtDifferenceDisplay->parentWidget()->children();
  EXPECT_EQ(siblings.last(), ui.debtDifferenceDisplay);
  for (QWidget* w : {static_cast<QWidget*>(ui.sleepDisplay), static_cast<QWidget*>(ui.streakDisplay),
                     static_cast<QWidget*>(ui.debtDifferenceDisplay), static_cast<QWidget*>(ui.tableViewLog)})
    EXPECT_FALSE(accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
  expectReadOut(ui.sleepDisplay, "8 hrs");
  expectReadOut(ui.debtDifferenceDisplay, "10%");
}

TEST_F(ScreensTest, RingButtonWithAMissingImageStillShowsItsTitle) {
  screens::RingButton button;
  button.setBackgroundImage("ring-that-does-not-exist");
  button.setText("8 hrs");
  button.resize(104, 104);
  EXPECT_TRUE(button.backgroundImage().isNull());
  EXPECT_FALSE(button.grab().isNull());
  EXPECT_EQ(button.text(), "8 hrs");
}

class LearnMoreTest : public ScreensTest {
 protected:
  LearnMoreTest() : screen(fx.context) {
    screen.viewDidLoad();
    screen.show();
  }
  // Moves the slider to value and gives back what the screen wrote to standard error meanwhile.
  std::string slideTo(int value) {
    QSlider* slider = screen.ui().percentSlider;
    if (slider->value() == value) slider->setValue(value == 0 ? 1 : 0);
    ::testing::internal::CaptureStderr();
    slider->setValue(value);
    return ::testing::internal::GetCapturedStderr();
  }
  LearnMoreViewController screen;
};

TEST_F(LearnMoreTest, OpensAtFiftyPercentAndLogsNothingOnLoad) {
  ::testing::internal::CaptureStderr();
  LearnMoreViewController fresh(fx.context);
  fresh.viewDidLoad();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const auto& ui = fresh.ui();
  EXPECT_EQ(ui.percentSlider->minimum(), 0);
  EXPECT_EQ(ui.percentSlider->maximum(), 100);
  EXPECT_EQ(ui.percentSlider->value(), 50);
  EXPECT_EQ(ui.percentLabel->text(), "50%");
  EXPECT_EQ(ui.bedImage->imageName(), "graphic25.png");
  EXPECT_EQ(ui.symptomLabel->text(), "Symptom 8");
  EXPECT_EQ(ui.symptomExplanation->text(), "Explanation 8");
}

struct SlideCase {
  int percent;
  int index;
};

class LearnMoreSlide : public LearnMoreTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(LearnMoreSlide, ShowsPercentPictureAndTextsAndLogsCountSixteen) {
  const SlideCase c = GetParam();
  const std::string log = slideTo(c.percent);
  EXPECT_EQ(log, "count = 16, percent = " + std::to_string(c.percent) + ", index = " + std::to_string(c.index) + "\n");
  const auto& ui = screen.ui();
  EXPECT_EQ(ui.percentLabel->text(), QString("%1%").arg(c.percent));
  EXPECT_EQ(ui.bedImage->imageName(), QString("graphic%1.png").arg(c.percent / 2));
  EXPECT_EQ(ui.bedImage->shownImageName(), QString("graphic%1.png").arg(c.percent / 2));
  EXPECT_TRUE(platform::hasImageNamed(ui.bedImage->imageName()));
  EXPECT_EQ(ui.symptomLabel->text(), QString("Symptom %1").arg(c.index));
  EXPECT_EQ(ui.symptomExplanation->text(), QString("Explanation %1").arg(c.index));
}

INSTANTIATE_TEST_SUITE_P(Percentages, LearnMoreSlide,
                         ::testing::Values(SlideCase{0, 0}, SlideCase{6, 0}, SlideCase{7, 1}, SlideCase{12, 1},
                                           SlideCase{13, 2}, SlideCase{25, 4}, SlideCase{31, 4}, SlideCase{32, 5},
                                           SlideCase{50, 8}, SlideCase{51, 8}, SlideCase{56, 8}, SlideCase{57, 9},
                                           SlideCase{75, 12}, SlideCase{81, 12}, SlideCase{99, 15},
                                           SlideCase{100, 16}));

TEST_F(LearnMoreTest, FractionOfAPercentIsTruncated) {
  ::testing::internal::CaptureStderr();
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
  for (int i = 0; i < 120; ++i) slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(slider->value(), 100);
  EXPECT_NE(log.find("count = 16, percent = 100, index = 16\n"), std::string::npos);
  EXPECT_EQ(screen.ui().symptomLabel->text(), "Symptom 16");
  EXPECT_EQ(screen.ui().bedImage->imageName(), "graphic50.png");
}

TEST_F(LearnMoreTest, ArticleButtonOpensTheConfiguredAddress) {
  tap(screen.ui().articleButton);
  ASSERT_EQ(fx.openedUrls.size(), 1u);
  EXPECT_EQ(fx.openedUrls[0], QUrl("https://example.org/why-sleep-matters"));
  EXPECT_EQ(screen.ui().percentLabel->text(), "50%") << "opening the article changes nothing on the screen";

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
  expectReadOut(ui.symptomLabel, "Symptom 8");
  slideTo(13);
  expectReadOut(ui.percentLabel, "13%");
  expectReadOut(ui.symptomExplanation, "Explanation 2");
}

}  // namespace
}  // namespace bedwise::testing
