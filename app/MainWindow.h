#pragma once
// The phone-shaped main window: a status area (screen title, network activity), the screens, and
// a bottom tab bar for Home, Week, Goals, Learn, Settings and History. The home screen lives as long
// as the window (or until the record is replaced under it); the week table, the settings screen and
// the history are made afresh each time they are entered, so they show what was saved since; goals
// and learn-more are made on first entry and kept.
// Keys: Ctrl+1 to Ctrl+6 the tabs, Ctrl+W closes the window, Ctrl+Q quits, F1 opens the
// learn-more article, Escape leaves the night editor.
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

#include "app/ScreenFactory.h"
#include "screens/ScreenContext.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace bedwise::platform { class ActivityIndicator; }

namespace bedwise::app {

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  enum Tab { Home = 0, Week, Goals, Learn, Settings, History };
  static constexpr int kTabCount = 6;

  // Builds the home screen at once (its view is loaded later by loadHomeScreen()).
  explicit MainWindow(screens::ScreenContext& context, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The home screen's viewDidLoad(): called once, after the launch has found out whether the
  // device's record had to be made.
  void loadHomeScreen();

  void showTab(Tab tab);
  Tab currentTab() const { return current_; }
  QAbstractButton* tabButton(Tab tab) const;
  QWidget* homeScreen() const { return home_; }
  // What the window shows now: a screen, or in the Week tab the table or the editor.
  QWidget* currentScreen() const;
  bool isEditingNight() const { return editor_ != nullptr; }
  // The record was replaced (an import, another device's record): a new home screen loads it. The
  // other screens that read the record are made afresh on entry anyway.
  void reloadHomeScreen();
  // The "editSundayMonday" transition: the night editor in place of the week table.
  void openNightEditor();
  // The way back from the night editor to the week table.
  QPushButton* backButton() const { return back_; }

  // The network activity indicator in the status area.
  platform::ActivityIndicator* activityIndicator() const { return activity_; }

  // The notice about the record service (not owned until placed): right under the status area.
  void setServiceBanner(QWidget* banner);
  QWidget* serviceBanner() const { return serviceBanner_; }

  // A notification whose time passed while Bedwise was not running, listed above the screens
  // until dismissed.
  void addMissedNotification(const QString& text);
  QWidget* missedBanner() const;

  // Asked when the window is closed: true keeps Bedwise running (the window only hides).
  void setKeepRunningOnClose(std::function<bool()> keepRunning) { keepRunning_ = std::move(keepRunning); }

 signals:
  void tabShown(int tab);
  // Once, after the home screen's first frame has been painted.
  void homeFirstPainted();
  // The window was closed but Bedwise keeps running.
  void hiddenToTray();
  // The person asked to quit Bedwise from the keyboard (Ctrl+Q).
  void quitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildStatusArea();
  QWidget* buildTabBar();
  void showWeekTable();
  void replaceWeekScreen(QWidget* screen);
  void updateTitle();
  void addShortcuts();
  void enterTabByKeyboard(Tab tab);
  void focusFirstControl(QWidget* screen);
  void openArticle();

  screens::ScreenContext& context_;
  Tab current_ = Home;
  QStackedWidget* stack_ = nullptr;
  QWidget* home_ = nullptr;
  QWidget* weekPage_ = nullptr;       // holds the table or the editor
  QVBoxLayout* weekLayout_ = nullptr;
  QPointer<QWidget> weekScreen_;      // the table or the editor on the week page
  QPointer<QWidget> editor_;          // set while the night editor is shown
  QWidget* goals_ = nullptr;
  QWidget* learn_ = nullptr;
  QWidget* settingsPage_ = nullptr;
  QVBoxLayout* settingsLayout_ = nullptr;
  QPointer<QWidget> settings_;
  QWidget* historyPage_ = nullptr;
  QVBoxLayout* historyLayout_ = nullptr;
  QPointer<QWidget> history_;
  QLabel* title_ = nullptr;
  QPushButton* back_ = nullptr;
  platform::ActivityIndicator* activity_ = nullptr;
  QWidget* missed_ = nullptr;
  QWidget* serviceBanner_ = nullptr;
  QVBoxLayout* missedList_ = nullptr;
  QButtonGroup* tabs_ = nullptr;
  std::array<QAbstractButton*, kTabCount> tabButtons_{};
  std::function<bool()> keepRunning_;
  bool homeLoaded_ = false;
  bool homePainted_ = false;
};

}  // namespace bedwise::app
