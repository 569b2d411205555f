// The main window with the real screens on a real store: the tab bar, which screens are made
// afresh, the week table's transition to the night editor and back, closing with alarms pending.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "AccessibleTree.h"
#include "LocalTime.h"
#include "ScreenFixture.h"
#include "app/Shell.h"
#include "app/window/MainWindow.h"
#include "platform/RawImage.h"
#include "record/SleepRecord.h"
#include "screens/alarms/AlarmsEditViewController.h"
#include "screens/alarms/AlarmsTableViewController.h"
#include "screens/goals/GoalsViewController.h"
#include "screens/history/HistoryViewController.h"
#include "screens/home/ViewController.h"
#include "screens/learn_more/LearnMoreViewController.h"
#include "screens/settings/SettingsViewController.h"
#include "tests/support/WaitFor.h"
#include "ui_AlarmsEditViewController.h"

namespace bedwise::app {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  static Date start() {
    testing::pinTimeZone("America/New_York");
    return testing::localDate(2024, 3, 4, 21, 0);
  }
  MainWindowTest() : fixture(start()) {
    fixture.createRecord();
    window = std::make_unique<MainWindow>(fixture.context);
    window->loadHomeScreen();
    window->show();
  }
  void tap(MainWindow::Tab tab) { QTest::mouseClick(window->tabButton(tab), Qt::LeftButton); }

  testing::ScreenFixture fixture;
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, EveryTabIsAnAccessibleButtonThatShowsItsScreen) {
  struct Row {
    MainWindow::Tab tab;
    const char* name;
    std::function<bool(QWidget*)> isExpected;
  };
  const Row rows[] = {
      {MainWindow::Week, "Week", [](QWidget* w) { return qobject_cast<screens::AlarmsTableViewController*>(w); }},
      {MainWindow::Goals, "Goals", [](QWidget* w) { return qobject_cast<screens::GoalsViewController*>(w); }},
      {MainWindow::Learn, "Learn", [](QWidget* w) { return qobject_cast<screens::LearnMoreViewController*>(w); }},
      {MainWindow::Settings, "Settings", [](QWidget* w) { return qobject_cast<screens::SettingsViewController*>(w); }},
      {MainWindow::History, "History", [](QWidget* w) { return qobject_cast<screens::HistoryViewController*>(w); }},
      {MainWindow::Home, "Home", [](QWidget* w) { return qobject_cast<screens::ViewController*>(w); }},
  };
  for (const Row& row : rows) {
    QAbstractButton* button = window->tabButton(row.tab);
    EXPECT_EQ(button->accessibleName(), QLatin1String(row.name));
    EXPECT_FALSE(button->accessibleDescription().isEmpty()) << row.name;
    tap(row.tab);
    EXPECT_EQ(window->currentTab(), row.tab) << row.name;
    EXPECT_TRUE(button->isChecked()) << row.name;
    ASSERT_NE(window->currentScreen(), nullptr) << row.name;
    EXPECT_TRUE(row.isExpected(window->currentScreen())) << row.name;
    EXPECT_TRUE(window->currentScreen()->isVisible()) << row.name;
  }
}

TEST_F(MainWindowTest, HomeLivesWithTheWindowWhileWeekAndSettingsAreMadeAfreshOnEachEntry) {
  QWidget* home = window->currentScreen();
  tap(MainWindow::Week);
  QPointer<QWidget> firstTable = window->currentScreen();
  tap(MainWindow::Settings);
  QPointer<QWidget> firstSettings = window->currentScreen();
  tap(MainWindow::Goals);
  QWidget* goals = window->currentScreen();
  tap(MainWindow::Home);
  EXPECT_EQ(window->currentScreen(), home);
  tap(MainWindow::Week);
  EXPECT_NE(window->currentScreen(), firstTable.data());
  tap(MainWindow::Settings);
  EXPECT_NE(window->currentScreen(), firstSettings.data());
  tap(MainWindow::Goals);
  EXPECT_EQ(window->currentScreen(), goals);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(firstTable.isNull()) << "the table left behind was kept";
  EXPECT_TRUE(firstSettings.isNull()) << "the settings screen left behind was kept";
}

TEST_F(MainWindowTest, EditTransitionOpensTheNightEditorAndBothWaysBackGiveAFreshTable) {
  tap(MainWindow::Week);
  auto* table = qobject_cast<screens::AlarmsTableViewController*>(window->currentScreen());
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(window->backButton()->isVisible());
  emit table->segueRequested(QStringLiteral("editSundayMonday"));
  auto* editor = qobject_cast<screens::AlarmsEditViewController*>(window->currentScreen());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(window->isEditingNight());
  EXPECT_TRUE(window->backButton()->isVisible());
  EXPECT_FALSE(window->backButton()->accessibleName().isEmpty());

  // The editor's own way back.
  emit editor->backRequested();
  auto* second = qobject_cast<screens::AlarmsTableViewController*>(window->currentScreen());
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(window->isEditingNight());

  // The window's back button.
  emit second->segueRequested(QStringLiteral("editSundayMonday"));
  ASSERT_TRUE(window->isEditingNight());
  QTest::mouseClick(window->backButton(), Qt::LeftButton);
  ASSERT_TRUE(bedwise::testing::waitFor(
      [&] { return qobject_cast<screens::AlarmsTableViewController*>(window->currentScreen()) != nullptr; }, 5000));
  EXPECT_FALSE(window->backButton()->isVisible());

  // Any other transition name leaves the table where it is.
  QWidget* current = window->currentScreen();
  emit qobject_cast<screens::AlarmsTableViewController*>(current)->segueRequested(QStringLiteral("somethingElse"));
  EXPECT_EQ(window->currentScreen(), current);
}

TEST_F(MainWindowTest, ClosingKeepsRunningOnlyWhenAskedTo) {
  bool keep = true;
  window->setKeepRunningOnClose([&] { return keep; });
  QSignalSpy hidden(window.get(), &MainWindow::hiddenToTray);
  EXPECT_FALSE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(hidden.count(), 1);

  window->show();
  keep = false;
  EXPECT_TRUE(window->close());
  EXPECT_EQ(hidden.count(), 1);
}

TEST_F(MainWindowTest, HomeFirstPaintIsSignalledOnceWithoutWaitingForTheRecord) {
  // The fixture's window has usually been painted by now; a new one shows the signal's rule. The
  // first frame has the home screen's layout, before its record is asked for.
  MainWindow fresh(fixture.context);
  QSignalSpy painted(&fresh, &MainWindow::homeFirstPainted);
  fresh.show();
  ASSERT_TRUE(painted.wait(3000));
  fresh.loadHomeScreen();
  fresh.homeScreen()->repaint();
  QTest::qWait(50);
  EXPECT_EQ(painted.count(), 1);
}

// The first frame decodes no picture: each it shows is bundled as pixels, the same as its PNG.
TEST(FirstFrame, PicturesAreBundledAsPixelsThatMatchTheirPngs) {
  const QStringList names = Shell::firstFrameImages();
  // Each tab, chosen and not, and the set-up logo.
  EXPECT_EQ(names.size(), 2 * std::ranges::count_if(screenTable(), [](const ScreenRow& r) { return !r.openedBy; }) + 1);
  for (const QString& name : names) {
    const QString png = QStringLiteral(":/images/") + (name.endsWith(QLatin1String(".png")) ? name : name + ".png");
    QFile pixels(png.chopped(4) + QStringLiteral(".rgba"));
    ASSERT_TRUE(pixels.open(QIODevice::ReadOnly)) << pixels.fileName().toStdString();
    const QImage fromPixels = platform::raw::decode(pixels.readAll());
    const QImage fromPng = QImageReader(png).read();
    ASSERT_FALSE(fromPixels.isNull()) << name.toStdString();
    ASSERT_FALSE(fromPng.isNull()) << name.toStdString();
    EXPECT_EQ(fromPixels.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              fromPng.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << name.toStdString();
  }
}

TEST_F(MainWindowTest, MissedNotificationsAreListedUntilDismissed) {
  EXPECT_FALSE(window->missedBanner()->isVisible());
  window->addMissedNotification(QStringLiteral("Wake Up Time! (due 7:00 AM)"));
  EXPECT_TRUE(window->missedBanner()->isVisible());
  auto* dismiss = window->missedBanner()->findChild<QPushButton*>();
  ASSERT_NE(dismiss, nullptr);
  EXPECT_FALSE(dismiss->accessibleName().isEmpty());
  QTest::mouseClick(dismiss, Qt::LeftButton);
  EXPECT_FALSE(window->missedBanner()->isVisible());
}

// The tab bar as assistive technology meets it: page tabs whose press switches the screen as a tap
// does (a tab that only looked chosen would leave the old screen in place).
TEST_F(MainWindowTest, TabsArePageTabsWhosePressSwitchesTheScreen) {
  QAccessibleInterface* bar = testing::findAccessible(window.get(), "Tab bar");
  ASSERT_NE(bar, nullptr);
  const char* names[] = {"Home", "Week", "Goals", "Learn", "Settings"};
  for (int i : {1, 4, 2, 3, 0}) {
    QAccessibleInterface* tab = testing::findAccessible(bar, names[i], QAccessible::PageTab);
    ASSERT_NE(tab, nullptr) << names[i];
    ASSERT_TRUE(testing::doAccessibleAction(tab, QAccessibleActionInterface::pressAction())) << names[i];
    EXPECT_EQ(window->currentTab(), static_cast<MainWindow::Tab>(i)) << names[i];
    EXPECT_TRUE(tab->state().checked) << names[i];
    EXPECT_TRUE(window->currentScreen()->isVisible()) << names[i];
  }
  // Toggled rather than pressed: the same switch.
  testing::doAccessibleAction(testing::findAccessible(bar, "Goals", QAccessible::PageTab),
                              QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(window->currentTab(), MainWindow::Goals);
}

class MainWindowKeys : public MainWindowTest {
 protected:
  MainWindowKeys() {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, k, m);
  }
};

TEST_F(MainWindowKeys, ControlAndANumberEnterThatTabWithTheKeyboardInTheScreen) {
  const std::pair<Qt::Key, MainWindow::Tab> keys[] = {{Qt::Key_2, MainWindow::Week},
                                                      {Qt::Key_5, MainWindow::Settings},
                                                      {Qt::Key_3, MainWindow::Goals},
                                                      {Qt::Key_4, MainWindow::Learn},
                                                      {Qt::Key_1, MainWindow::Home}};
  for (const auto& [k, tab] : keys) {
    key(k, Qt::ControlModifier);
    EXPECT_EQ(window->currentTab(), tab) << tab;
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << tab;
    EXPECT_TRUE(window->currentScreen()->isAncestorOf(focus))
        << tab << " focus is on " << focus->objectName().toStdString();
  }
}

TEST_F(MainWindowKeys, EscapeLeavesTheNightEditorForAFreshTable) {
  key(Qt::Key_2, Qt::ControlModifier);
  emit qobject_cast<screens::AlarmsTableViewController*>(window->currentScreen())->segueRequested("editSundayMonday");
  ASSERT_TRUE(window->isEditingNight());
  // With a picker open, Escape closes only the picker and the keyboard is back on the time button.
  auto* editor = qobject_cast<screens::AlarmsEditViewController*>(window->currentScreen());
  ASSERT_NE(editor, nullptr);
  screens::TimeChooser* chooser = editor->ui().timeChooser;
  chooser->timeButton()->click();
  ASSERT_FALSE(chooser->setButton()->isHidden());
  key(Qt::Key_Escape);
  EXPECT_TRUE(window->isEditingNight());
  EXPECT_TRUE(chooser->setButton()->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), chooser->timeButton());
  window->currentScreen()->setFocus();
  key(Qt::Key_Escape);
  EXPECT_FALSE(window->isEditingNight());
  EXPECT_NE(qobject_cast<screens::AlarmsTableViewController*>(window->currentScreen()), nullptr);
  key(Qt::Key_Escape);  // on the table there is nowhere further back
  EXPECT_EQ(window->currentTab(), MainWindow::Week);
}

TEST_F(MainWindowKeys, ControlWClosesControlQQuitsF1OpensTheArticle) {
  key(Qt::Key_F1);
  ASSERT_EQ(fixture.openedUrls.size(), 1u);
  EXPECT_EQ(fixture.openedUrls[0], QUrl("https://example.org/why-sleep-matters"));

  QSignalSpy quit(window.get(), &MainWindow::quitRequested);
  key(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quit.count(), 1);

  // Closing by keyboard asks the same question as the window's close button.
  int asked = 0;
  window->setKeepRunningOnClose([&] { return ++asked, true; });
  QSignalSpy hidden(window.get(), &MainWindow::hiddenToTray);
  key(Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(hidden.count(), 1);
  EXPECT_FALSE(window->isVisible());
}

// A whole evening by keyboard alone: set-up, tonight's wake time and bedtime, sleep, wake. After each
// confirmation the keyboard stays on the time button, so the next Space cannot start sleep mode.
TEST_F(MainWindowKeys, AWholeEveningByKeyboardAlone) {
  auto focusName = [] {
    QWidget* f = QApplication::focusWidget();
    return f ? testing::spokenName(f) : QString();
  };
  // Tab on until the named control has the focus, as a person listening to a screen reader does.
  auto tabTo = [&](const QString& name) {
    for (int i = 0; i < 40 && focusName() != name; ++i) key(Qt::Key_Tab);
    return focusName() == name;
  };
  // After every action the keyboard is on a control a screen reader names, in sight.
  auto expectFocusNamed = [&](const char* after) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr) << after;
    EXPECT_TRUE(f->isVisible()) << after << ": " << f->objectName().toStdString();
    EXPECT_FALSE(focusName().isEmpty()) << after << ": " << f->metaObject()->className() << " "
                                        << f->objectName().toStdString();
  };
  auto home = qobject_cast<screens::ViewController*>(window->homeScreen());
  ASSERT_NE(home, nullptr);
  auto stored = [&](const char* k) {
    if (home->userRecord()) home->userRecord()->waitForSaves();
    auto r = fixture.fetch();
    return r ? r->readKey(k) : wire::Value();
  };

  key(Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(tabTo("Wanted sleep"));
  key(Qt::Key_Up);
  key(Qt::Key_Up);  // 8 h 30 min
  ASSERT_TRUE(tabTo("Usual sleep"));
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  key(Qt::Key_Down);  // 6 h
  ASSERT_TRUE(tabTo("CALCULATE"));
  key(Qt::Key_Space);
  EXPECT_EQ(stored(record::key::isSetUp), wire::Value(1));
  expectFocusNamed("CALCULATE");
  EXPECT_EQ(focusName(), "Tonight's time") << "the next step: choosing tonight's times";
  QAccessibleInterface* debt = testing::findAccessible(home, "Sleep debt");
  ASSERT_NE(debt, nullptr);
  EXPECT_TRUE(debt->text(QAccessible::Description).startsWith("Sleep Debt = "))
      << debt->text(QAccessible::Description).toStdString();

  // The wake time is asked first: open its picker, set the hour, confirm.
  ASSERT_TRUE(tabTo("Tonight's time"));
  key(Qt::Key_Space);
  EXPECT_EQ(focusName(), "Wake time picker") << "opening a picker puts the keyboard in it";
  key(Qt::Key_Up);
  ASSERT_TRUE(tabTo("Set"));
  key(Qt::Key_Space);
  EXPECT_EQ(focusName(), "Tonight's time") << "focus after confirming";
  EXPECT_EQ(stored(record::key::waketimeSet), wire::Value(1));

  // The bedtime is asked next. Escape first closes its picker without confirming anything.
  key(Qt::Key_Space);
  EXPECT_EQ(focusName(), "Bedtime picker");
  key(Qt::Key_Escape);
  EXPECT_EQ(focusName(), "Tonight's time");
  EXPECT_EQ(stored(record::key::bedtimeSet), wire::Value(0));
  key(Qt::Key_Space);
  key(Qt::Key_Up);
  ASSERT_TRUE(tabTo("Set"));
  key(Qt::Key_Space);
  EXPECT_EQ(focusName(), "Tonight's time");
  key(Qt::Key_Space);  // a second Space opens the picker again; it does not start sleep mode
  EXPECT_EQ(stored(record::key::isSleeping), wire::Value(0));
  key(Qt::Key_Escape);
  QAccessibleInterface* amount = testing::findAccessible(home, "Amount of sleep");
  ASSERT_NE(amount, nullptr);
  EXPECT_TRUE(amount->text(QAccessible::Description).endsWith(" mins"))
      << amount->text(QAccessible::Description).toStdString();

  // Sleep, then wake.
  ASSERT_TRUE(tabTo("SLEEP NOW"));
  key(Qt::Key_Space);
  EXPECT_EQ(stored(record::key::isSleeping), wire::Value(1));
  expectFocusNamed("SLEEP NOW");
  EXPECT_EQ(focusName(), "I'M AWAKE");
  QAccessibleInterface* now = testing::findAccessible(home, "Current time");
  ASSERT_NE(now, nullptr);
  EXPECT_FALSE(now->text(QAccessible::Description).isEmpty());
  ASSERT_TRUE(tabTo("I'M AWAKE"));
  key(Qt::Key_Space);
  EXPECT_EQ(stored(record::key::isSleeping), wire::Value(0));
  EXPECT_NE(testing::findAccessible(home, "Sleep debt"), nullptr) << "the home view is back";
  expectFocusNamed("I'M AWAKE");
  EXPECT_EQ(focusName(), "Tonight's time");
}

// Tab walks every screen through named controls in sight only: no silent stop on a filler.
TEST_F(MainWindowKeys, EveryTabStopIsANamedControlInSight) {
  for (MainWindow::Tab tab : {MainWindow::Home, MainWindow::Week, MainWindow::Goals, MainWindow::Learn,
                              MainWindow::Settings, MainWindow::History}) {
    window->showTab(tab);
    window->currentScreen()->setFocus();
    for (int i = 0; i < 40; ++i) {
      key(Qt::Key_Tab);
      QWidget* f = QApplication::focusWidget();
      ASSERT_NE(f, nullptr) << tab;
      EXPECT_TRUE(f->isVisible()) << tab << ": " << f->objectName().toStdString();
      EXPECT_FALSE(testing::spokenName(f).isEmpty())
          << tab << ": " << f->metaObject()->className() << " " << f->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace bedwise::app
