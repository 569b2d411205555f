#pragma once
// The phone-shaped main window: a status area (screen title, network activity), the screens, and
// a bottom tab bar. The frame is MainWindow.ui; the tabs, their screens and when each is made come
// from the screen table (app/window/ScreenTable.cpp, the tabs' rows in app/window/Tabs.h): the home
// screen lives as long as the window (or until the record is replaced under it); a screen made
// afresh each time its tab is entered shows what was saved since.
// Keys: Ctrl+1 onwards the tabs in order, Ctrl+W closes the window, Ctrl+Q quits, F1 opens the
// learn-more article, Escape leaves the night editor.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/start/FirstFrames.h"
#include "app/window/ScreenTable.h"
#include "screens/ScreenContext.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace bedwise::platform {
class ActivityIndicator;
}

namespace bedwise::app {

namespace Ui {
class MainWindow;
}

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The tabs in the order of the screen table's tab rows.
  enum Tab {
#define BEDWISE_TAB(id, ...) id,
#include "app/window/Tabs.h"
#undef BEDWISE_TAB
  };

  // Builds the frame (MainWindow.ui), a page and a tab for each tab row of the screen table, and the
  // screens made with the window (the home screen), not yet loaded: see loadHomeScreen().
  explicit MainWindow(screens::ScreenContext& context, QWidget* parent = nullptr);
  // A window that shows `launchFrame` (app/start/LaunchFrame.h, its device pixel ratio set), at its size,
  // until build() is called; until then nothing but show() and build() may be asked of it.
  MainWindow(screens::ScreenContext& context, QImage launchFrame, QWidget* parent = nullptr);
  ~MainWindow() override;

  // What the first constructor does; nothing once done.
  void build();
  bool isBuilt() const { return ui_ != nullptr; }

  // Loads the screens made with the window (the home screen's viewDidLoad()): called once, after
  // the launch has found out whether the device's record had to be made.
  void loadHomeScreen();

  int tabCount() const { return static_cast<int>(pages_.size()); }
  void showTab(Tab tab);
  Tab currentTab() const { return current_; }
  QAbstractButton* tabButton(Tab tab) const;
  QWidget* homeScreen() const;
  // What the window shows now: a screen, or in the Week tab the table or the editor.
  QWidget* currentScreen() const;
  bool isEditingNight() const;
  // The record was replaced (an import, another device's record): a new home screen loads it. The
  // other screens that read the record are made afresh on entry anyway.
  void reloadHomeScreen();
  // The "editSundayMonday" transition: the night editor in place of the week table.
  void openNightEditor();
  // The way back from a screen opened by a transition (the night editor) to its tab's screen.
  QPushButton* backButton() const;

  // The network activity indicator in the status area.
  platform::ActivityIndicator* activityIndicator() const;

  // The notice about the record service (not owned until placed): right under the status area.
  void setServiceBanner(QWidget* banner);
  QWidget* serviceBanner() const { return serviceBanner_; }

  // A notification whose time passed while Bedwise was not running, listed above the screens
  // until dismissed.
  void addMissedNotification(const QString& text);
  QWidget* missedBanner() const;

  // Asked when the window is closed: true keeps Bedwise running (the window only hides).
  void setKeepRunningOnClose(std::function<bool()> keepRunning) { keepRunning_ = std::move(keepRunning); }

  // The pictures of the tab bar, by name.
  static QStringList tabBarImages();

  // True once the home screen's first frame is on screen (homeFirstPainted has been emitted).
  bool homeFirstFrameShown() const { return frames_->homeShown(); }
  // Keeps a picture of the home screen's first frame, taken as it is painted, if the home screen then
  // still waits for its record and no banner shows; takeFirstFrame() hands it over once.
  void setKeepsFirstFrame(bool keep);
  QImage takeFirstFrame() { return frames_->take(); }

 signals:
  void tabShown(int tab);
  // Once, after the launch frame has been painted (a window made with one).
  void launchFramePainted();
  // Once, after the home screen's first frame has been painted.
  void homeFirstPainted();
  // The window was closed but Bedwise keeps running.
  void hiddenToTray();
  // The person asked to quit Bedwise from the keyboard (Ctrl+Q).
  void quitRequested();

 public:
  // The window's first size: what it asks for, within the screen's free area less a title bar.
  static QSize firstSize(QSize wanted, QRect available);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A tab's place in the stack and the screen it shows now: its own, or one its screen opened.
  struct Page {
    const ScreenRow* tabRow = nullptr;
    QWidget* page = nullptr;
    QVBoxLayout* layout = nullptr;
    const ScreenRow* shown = nullptr;  // the row of the screen on the page, nullptr before the first
    QPointer<QWidget> widget;
    screens::Screen* screen = nullptr;  // the same object as `widget`, valid while it is
    bool loaded = false;
  };

  void buildTabBar();
  void fitToScreen();
  Page& page(Tab tab) { return pages_.at(static_cast<std::size_t>(tab)); }
  const Page& page(Tab tab) const { return pages_.at(static_cast<std::size_t>(tab)); }
  // Makes the row's screen in place of what the tab's page shows; `load` calls its viewDidLoad().
  void place(int tab, const ScreenRow& row, bool load);
  void loadPlaced(Page& page);
  // Where the screen on a tab's page asked to go: a transition, or back to the tab's screen.
  void navigate(int tab, const QString& identifier);
  void goBack();
  bool showsOpenedScreen(const Page& page) const { return page.shown && page.shown->openedBy; }
  void updateStatus();
  void addShortcuts();

  screens::ScreenContext& context_;
  std::unique_ptr<Ui::MainWindow> ui_;
  std::vector<Page> pages_;
  Tab current_ = Home;
  QWidget* serviceBanner_ = nullptr;
  QButtonGroup* tabs_ = nullptr;
  std::vector<QAbstractButton*> tabButtons_;
  std::function<bool()> keepRunning_;
  FirstFrames* frames_;
};

}  // namespace bedwise::app
