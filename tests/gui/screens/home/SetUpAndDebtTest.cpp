// The first-time set-up, the view chosen at load, the sleep-debt texts and the bed graphic.
#include <cmath>

#include "HomeHarness.h"

namespace bedwise::testing {
namespace {

namespace key = record::key;
using wire::Value;

// Each row holds the wanted and usual hours typed at set-up and the figures that must follow. All
// five rows fit debt = 14 × (usual − want) × 24 / (24 − want), and percent = 100 × usual / want
// cut to a whole number. Wanting 8 and getting 7 gives 14 × −1 × 1.5 = −21 h and 87.5, cut to 87.
// A negative debt is sleep owed, and the text shows it with the sign turned round.
struct SetUpCase {
  const char* name;
  double want, usual;
  float debt;
  const char* debtText;
  int percent;
  int wantHrs;
  double wantMins;
};
// GoogleTest finds this through the argument's namespace and prints the row's name when a case
// fails, where it would otherwise dump the struct's bytes.
void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.name; }

class SetUpTest : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(SetUpTest, SeedsTheHistoryAndShowsTheFirstDebt) {
  const SetUpCase& c = GetParam();
  const Date now = onMonday(21, 0);
  HomeHarness home(now);
  home.storeRecord();
  home.open();
  // The rest of the test works the set-up controls, so it stops here if another view came up.
  ASSERT_EQ(home.shownView(), "set-up");

  home.finishSetUp(c.want, c.usual);

  EXPECT_EQ(home.shownView(), "home");
  EXPECT_FLOAT_EQ(home.screen->sleepDebtHours(), c.debt);
  EXPECT_EQ(home.ui().debtLabel->text().toStdString(), c.debtText);
  EXPECT_EQ(home.ui().percentLabel->text(), QString::asprintf("Functioning at %d%%", c.percent));

  auto stored = home.saved();
  ASSERT_TRUE(stored);
  EXPECT_EQ(intOf(stored, key::isSetUp), 1);
  EXPECT_EQ(intOf(stored, key::wantHrs), c.wantHrs);
  // The minutes must be stored as a real number even when they are zero, so the kind is checked
  // apart from the value.
  EXPECT_EQ(stored->readKey(key::wantMins).kind(), Value::Kind::Real);
  // The fallback of −1 matches no row, so a value that can't be read fails even where the expected
  // minutes are 0.
  EXPECT_DOUBLE_EQ(stored->readKey(key::wantMins).asReal().value_or(-1), c.wantMins);
  EXPECT_FLOAT_EQ(record::readFloat(stored.get(), key::sleepDebt), c.debt);
  const auto beds = arrayOf(stored, key::bedtimes), wakes = arrayOf(stored, key::waketimes);
  // The sizes are asserted before entries 0 and 13 are read below.
  ASSERT_EQ(beds->size(), 14u);
  ASSERT_EQ(wakes->size(), 14u);
  // The seeded nights run oldest first, one a day: entry 0 starts 14 × 86400 = 1209600 s before
  // now and entry 13 one day before. Each wake time follows its bedtime by the usual hours, so
  // with 7 hours the first one lies 1209600 − 25200 = 1184400 s back.
  EXPECT_DOUBLE_EQ(secondsBetween(dateOf(beds, 0), now), 1209600.0);
  EXPECT_DOUBLE_EQ(secondsBetween(dateOf(wakes, 0), now), 1209600.0 - c.usual * 3600.0);
  EXPECT_DOUBLE_EQ(secondsBetween(dateOf(beds, 13), now), 86400.0);
  EXPECT_DOUBLE_EQ(secondsBetween(dateOf(wakes, 13), now), 86400.0 - c.usual * 3600.0);

  // The bed graphic starts from a zero balance (100 %) and rests on the new percentage.
  auto* bed = home.ui().bedImageView;
  // There is one image for every two percent, from 0 to 50. Integer division takes 87 to image 43,
  // and the clamp holds 112 at image 50.
  const int rest = std::clamp(c.percent, 0, 100) / 2;
  EXPECT_EQ(bed->imageName(), QString::asprintf("graphic%d.png", rest));
  // From 100 % up, the resting image is the starting image 50, so there is nothing to animate.
  if (c.percent < 100) {
    EXPECT_TRUE(bed->isAnimating());
    // A fall flips between just the starting and the resting image, five times over; a rise,
    // tested in BedGraphic below, steps through the images in between.
    EXPECT_EQ(bed->animationImageNames(), (QStringList{"graphic50.png", QString::asprintf("graphic%d.png", rest)}));
    EXPECT_EQ(bed->animationRepeatCount(), 5);
    EXPECT_DOUBLE_EQ(bed->animationDuration(), 0.75);
  } else {
    EXPECT_FALSE(bed->isAnimating());
  }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, SetUpTest,
    ::testing::Values(SetUpCase{"want8_usual7", 8.0, 7.0, -21.0f, "Sleep Debt = 21 hrs 0 mins", 87, 8, 0.0},
                      SetUpCase{"want8_usual8", 8.0, 8.0, 0.0f, "Sleep Debt = 0 hrs 0 mins", 100, 8, 0.0},
                      SetUpCase{"want8_usual9", 8.0, 9.0, 21.0f, "Sleep Debt = -21 hrs 0 mins", 112, 8, 0.0},
                      SetUpCase{"want8_usual6", 8.0, 6.0, -42.0f, "Sleep Debt = 42 hrs 0 mins", 75, 8, 0.0},
                      SetUpCase{"want7h30_usual6", 7.5, 6.0, -30.545454f, "Sleep Debt = 30 hrs 32 mins", 80, 7, 30.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetUpSteppers, StartAtEightAndSevenAndLabelEachStep) {
  HomeHarness home(onMonday(21, 0));
  home.storeRecord();
  home.open();
  auto& ui = home.ui();
  EXPECT_EQ(ui.wantLabel->text(), "8 hrs 0 min");
  EXPECT_EQ(ui.getLabel->text(), "7 hrs 0 min");
  EXPECT_DOUBLE_EQ(ui.wantStepper->minimum(), 4.0);
  EXPECT_DOUBLE_EQ(ui.wantStepper->maximum(), 12.0);
  EXPECT_DOUBLE_EQ(ui.getStepper->minimum(), 0.0);
  EXPECT_DOUBLE_EQ(ui.getStepper->maximum(), 16.0);

  // One click is a quarter of an hour, so 8.0 becomes 7.75 and reads 7 hrs 45 min.
  ui.wantStepper->decrementButton()->click();
  EXPECT_EQ(ui.wantLabel->text(), "7 hrs 45 min");
  ui.wantStepper->decrementButton()->click();
  EXPECT_EQ(ui.wantLabel->text(), "7 hrs 30 min");
  ui.getStepper->incrementButton()->click();
  EXPECT_EQ(ui.getLabel->text(), "7 hrs 15 min");
  EXPECT_EQ(ui.wantLabel->text(), "7 hrs 30 min");  // each stepper labels only its own value

  // Stepping stores nothing; only finishing the set-up does.
  EXPECT_EQ(intOf(home.saved(), key::isSetUp), 0);
}

// The two flags as stored in the record, and the view expected once it has loaded, in the words of
// shownView().
struct LoadCase {
  int isSetUp, isSleeping;
  const char* view;
};

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, ShowsTheViewTheRecordCallsFor) {
  const LoadCase& c = GetParam();
  HomeHarness home(onMonday(21, 0));
  // Both branches write the sleeping flag over the record's defaults, so the set-up state is the
  // other thing that varies.
  if (c.isSetUp) {
    home.storeSetUpRecord(7.0, 8, {{key::isSleeping, Value(c.isSleeping)}});
  } else {
    home.storeRecord({{key::isSleeping, Value(c.isSleeping)}});
  }
  home.open();
  EXPECT_EQ(home.shownView(), c.view);
}

// Without a finished set-up the sleeping flag counts for nothing: both of those rows show the
// set-up.
INSTANTIATE_TEST_SUITE_P(Flags, LoadTest,
                         ::testing::Values(LoadCase{0, 0, "set-up"}, LoadCase{0, 1, "set-up"}, LoadCase{1, 0, "home"},
                                           LoadCase{1, 1, "sleep"}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must differ; the flags 1 and 0 give setUp1_sleeping0.
                           return "setUp" + std::to_string(info.param.isSetUp) + "_sleeping" +
                                  std::to_string(info.param.isSleeping);
                         });

// Before its record is known the screen lays out the view the last start ended in; the record then
// decides, and every view a record has it show is told, so the next start lays that one out.
TEST(FirstLayout, IsTheViewLastSeenUntilTheRecordDecides) {
  // None leaves the store without a record, which is a different case from NotSetUp, a record
  // whose set-up was never finished.
  enum Stored { None, NotSetUp, SetUp };
  const struct {
    // The kept name is not always the word shownView() uses: "tonight" is the view that
    // shownView() calls "home".
    const char* first;
    Stored stored;
    const char* laidOut;  // as shownView() names it
    const char* shown;
    const char* told;  // nothing without a record: that view is not the person's
  } cases[] = {
      {"tonight", NotSetUp, "home", "set-up", "set-up"},  // the record was reset elsewhere
      {"sleep", SetUp, "sleep", "home", "tonight"},       // woken elsewhere
      {"tonight", SetUp, "home", "home", "tonight"},      // as most starts are
      {"", SetUp, "set-up", "home", "tonight"},           // none kept: the set-up's layout
      {"../home", SetUp, "set-up", "home", "tonight"},    // not a view's name
      {"tonight", None, "home", "set-up", nullptr},       // no record to be had
  };
  for (const auto& c : cases) {
    HomeHarness home(onMonday(21, 0));
    if (c.stored == SetUp) home.storeSetUpRecord(7.0, 8);
    if (c.stored == NotSetUp) home.storeRecord({});
    std::vector<QString> told;
    // Both context members are filled in before the screen is built, because the first layout is
    // already made by the constructor.
    home.fixture.context.firstHomeView = QString::fromLatin1(c.first);
    home.fixture.context.homeViewShown = [&told](const QString& view) { told.push_back(view); };
    // The screen is built by hand here, not with open(), so that its state can be examined between
    // construction and viewDidLoad().
    home.screen = std::make_unique<screens::ViewController>(home.fixture.context);
    EXPECT_EQ(home.shownView(), c.laidOut) << c.first;
    EXPECT_TRUE(told.empty()) << "a layout is not a view shown for a record";
    if (home.shownView() == "home")  // no figure is claimed before the record is known
      for (QLabel* value : {home.ui().debtLabel, home.ui().percentLabel, home.ui().sleepTime, home.ui().wakeTime,
                            home.ui().nextAlarmLabel})
        EXPECT_TRUE(value->text().trimmed().isEmpty()) << value->objectName().toStdString();
    // From here the record decides. In the "sleep" row the layout changes from the sleep view to
    // home, because the stored record is not asleep.
    home.screen->viewDidLoad();
    EXPECT_EQ(home.shownView(), c.shown) << c.first;
    if (home.shownView() == "home") EXPECT_TRUE(home.ui().debtLabel->text().startsWith("Sleep Debt = "));
    // Without a record the set-up is shown but not reported, so the name kept from the last start
    // is not replaced by it.
    if (!c.told) {
      EXPECT_TRUE(told.empty()) << c.first;
      continue;
    }
    // back() needs at least one element, hence the assertion before it.
    ASSERT_FALSE(told.empty()) << c.first;
    // Only the last name told is compared, since that is the one the next start would use; the
    // loop below checks that every name told is one viewNamed() knows.
    EXPECT_EQ(told.back(), QString::fromLatin1(c.told)) << c.first;
    for (const QString& name : told) EXPECT_TRUE(screens::ViewController::viewNamed(name)) << name.toStdString();
  }
}

// The debt text truncates toward zero. In sleep mode the screen holds the stored balance as loaded.
struct DebtTextCase {
  // Signed hours, negative when sleep is owed; the text carries the opposite sign.
  float debt;
  const char* text;
};

class DebtTextTest : public ::testing::TestWithParam<DebtTextCase> {};

TEST_P(DebtTextTest, TruncatesHoursAndMinutes) {
  HomeHarness home(onMonday(23, 30));
  home.storeSetUpRecord(7.0, 8, {{key::isSleeping, Value(1)}, {key::sleepDebt, Value(GetParam().debt)}});
  home.open();
  // Nights of 7 hours against a wanted 8 would work out at −21 h. This guard proves that the
  // balance under test came from the record and was not recalculated on loading.
  ASSERT_FLOAT_EQ(home.screen->sleepDebtHours(), GetParam().debt);
  home.screen->displaySleepDebt();
  EXPECT_EQ(home.ui().debtLabel->text().toStdString(), GetParam().text);
}

// The float nearest 10.7 lies just below it, so its fraction gives 41.99 minutes and the text says
// 41. In the surplus row both parts carry the minus sign: −1.25 is cut to −1 hour and −15 minutes,
// where rounding down would have given −2 hours.
INSTANTIATE_TEST_SUITE_P(Balances, DebtTextTest,
                         ::testing::Values(DebtTextCase{-10.7f, "Sleep Debt = 10 hrs 41 mins"},
                                           DebtTextCase{-3.5f, "Sleep Debt = 3 hrs 30 mins"},
                                           DebtTextCase{-0.25f, "Sleep Debt = 0 hrs 15 mins"},
                                           DebtTextCase{1.25f, "Sleep Debt = -1 hrs -15 mins"}));

TEST(BedGraphic, RisesFromTheStoredBalanceAndRestsWhenUnchanged) {
  HomeHarness home(onMonday(21, 0));
  // Stored balance -21 h (87 %); the history now holds fourteen full 8-hour nights (100 %).
  home.storeSetUpRecord(8.0, 8, {{key::sleepDebt, Value(-21.0f)}});
  home.open();
  auto* bed = home.ui().bedImageView;
  EXPECT_EQ(home.ui().percentLabel->text(), "Functioning at 100%");
  // 87 % is image 43 and 100 % is image 50. The seven frames run from the old image up to the one
  // before the new, and image 50 itself is left to be the still picture.
  EXPECT_EQ(bed->animationImageNames(), (QStringList{"graphic43.png", "graphic44.png", "graphic45.png", "graphic46.png",
                                                     "graphic47.png", "graphic48.png", "graphic49.png"}));
  EXPECT_EQ(bed->animationRepeatCount(), 1);
  EXPECT_DOUBLE_EQ(bed->animationDuration(), 3.0);
  EXPECT_TRUE(bed->isAnimating());
  // Four seconds are enough to outlast the single three-second run.
  home.advance(4);
  EXPECT_FALSE(bed->isAnimating());
  // shownImageName() is checked as well as imageName() because the two can differ while frames are
  // playing.
  EXPECT_EQ(bed->shownImageName(), "graphic50.png");

  // Shown again with the same history: no animation, the still image.
  home.screen->displayHomeView();
  EXPECT_FALSE(bed->isAnimating());
  EXPECT_EQ(bed->imageName(), "graphic50.png");
  EXPECT_EQ(bed->shownImageName(), "graphic50.png");
}

TEST(BedGraphic, PercentagesOutsideTheScaleDrawTheEndImages) {
  HomeHarness home(onMonday(21, 0));
  // -176.4 h is 1.05 times the 168 h scale: -5 %. Eight-hour nights bring it back to 100 %.
  home.storeSetUpRecord(8.0, 8, {{key::sleepDebt, Value(-176.4f)}});
  home.open();
  const QStringList frames = home.ui().bedImageView->animationImageNames();
  // Image 0 up to image 49 makes 50 frames. The assertion also keeps first() and last() off an
  // empty list.
  ASSERT_EQ(frames.size(), 50);
  EXPECT_EQ(frames.first(), "graphic0.png");
  EXPECT_EQ(frames.last(), "graphic49.png");

  // 9-hour nights: 112 %, drawn as image 50, which is where it already is: no animation.
  HomeHarness rested(onMonday(21, 0));
  // The stored balance of 0 h stands for 100 %, so the percentage does change, to 112, but the
  // image doesn't. It is the image that decides whether anything moves.
  rested.storeSetUpRecord(9.0, 8, {{key::sleepDebt, Value(0.0f)}});
  rested.open();
  EXPECT_EQ(rested.ui().percentLabel->text(), "Functioning at 112%");
  EXPECT_FALSE(rested.ui().bedImageView->isAnimating());
  EXPECT_EQ(rested.ui().bedImageView->imageName(), "graphic50.png");
}

TEST(Accessibility, EveryControlAndValueLabelHasAName) {
  HomeHarness home(onMonday(21, 0));
  home.storeRecord();
  home.open();
  auto& ui = home.ui();
  // The record is not set up, so the home and sleep widgets are checked without their views being
  // on screen; an accessible name doesn't depend on visibility.
  const QList<QWidget*> named = {ui.wantStepper,
                                 ui.wantLabel,
                                 ui.getStepper,
                                 ui.getLabel,
                                 ui.debtLabel,
                                 ui.percentLabel,
                                 ui.bedImageView,
                                 ui.countDownLabel,
                                 ui.timeChooser->sleepWakeController(),
                                 ui.timeChooser->timeButton(),
                                 ui.timeChooser->sleepTimePicker(),
                                 ui.timeChooser->wakeTimePicker(),
                                 ui.sleepTime,
                                 ui.wakeTime,
                                 ui.sleepAmountLabel,
                                 ui.bedIcon,
                                 ui.wakeIcon,
                                 ui.sleepBedImageView,
                                 ui.sleepTimeDisplay,
                                 ui.countdownToWake};
  for (QWidget* w : named) EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  // Buttons named by their text.
  for (QPushButton* b : {ui.calculateButton, ui.timeChooser->setButton(), ui.sleepNowButton, ui.wakeUpButton})
    EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
}

}  // namespace
}  // namespace bedwise::testing
