#include "app/window/MainWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/start/StartupTrace.h"
#include "app/window/Notices.h"
#include "app/window/PageStack.h"
#include "app/window/TabBar.h"
#include "platform/Accessibility.h"
#include "platform/ActivityIndicator.h"
#include "ui_MainWindow.h"

namespace bedwise::app {

MainWindow::MainWindow(screens::ScreenContext& context, QWidget* parent) : MainWindow(context, QImage(), parent) {
  build();
}

MainWindow::MainWindow(screens::ScreenContext& context, QImage launchFrame, QWidget* parent)
    : QWidget(parent), context_(context), frames_(new FirstFrames(*this, std::move(launchFrame))) {
  // As MainWindow.ui names and sizes the window, so that the window is the same from its first frame.
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Bedwise"));
  setAccessibleName(QStringLiteral("Bedwise"));
  connect(frames_, &FirstFrames::launchFramePainted, this, &MainWindow::launchFramePainted);
  connect(frames_, &FirstFrames::homeFirstPainted, this, &MainWindow::homeFirstPainted);
}

void MainWindow::setKeepsFirstFrame(bool keep) {
  // Kept only while the record is still on its way and no notice shows: the picture of a layout,
  // nothing of the person's or of the moment.
  frames_->setKeepWhen([this, keep] {
    return keep && !homeScreen()->isEnabled() && !(serviceBanner_ && serviceBanner_->isVisible()) &&
           !ui_->missedBanner->isVisible();
  });
}

void MainWindow::build() {
  if (ui_) return;
  ui_ = std::make_unique<Ui::MainWindow>();
  // Shown already (behind a launch frame) the window keeps its size; the form would set its own.
  const bool shown = isVisible();
  const QSize shownSize = size();
  ui_->setupUi(this);
  if (shown)
    resize(shownSize);
  else
    fitToScreen();
  // No fixed minimum: the layouts give the least width at which every text shows whole, and a
  // screen taller than the window scrolls.
  ui_->statusArea->setAttribute(Qt::WA_StyledBackground);
  platform::setAccessibleRole(ui_->screenTitle, QAccessible::Heading);
  ui_->tabBar->setAttribute(Qt::WA_StyledBackground);

  // Equal side boxes keep the title centred whether or not the back button shows, as wide as the
  // widest back button in the desktop's font and language.
  const int side = std::max(88, widestBackButton(ui_->backButton));
  ui_->statusLeft->setFixedWidth(side);
  ui_->statusRight->setFixedWidth(side);
  connect(ui_->backButton, &QPushButton::clicked, this, &MainWindow::goBack);

  connect(ui_->dismissMissed, &QPushButton::clicked, this,
          [this] { notices::clearMissed(ui_->missedBanner, ui_->missedList); });

  // A page in the stack for each tab; a tab's screens are made inside it.
  for (const ScreenRow& row : screenTable()) {
    if (row.openedBy) continue;
    Page page;
    page.tabRow = &row;
    page.page = new QWidget(ui_->screens);
    page.layout = new QVBoxLayout(page.page);
    page.layout->setContentsMargins(0, 0, 0, 0);
    ui_->screens->addWidget(page.page);
    pages_.push_back(std::move(page));
  }
  buildTabBar();
  startupTrace("window frame and tab bar");

  for (int tab = 0; tab < tabCount(); ++tab) {
    const ScreenRow& row = *pages_[static_cast<std::size_t>(tab)].tabRow;
    if (row.lifetime == Lifetime::Window) place(tab, row, false);
  }
  startupTrace("home screen built");
  frames_->watchHome(homeScreen());

  ui_->screens->setCurrentWidget(page(Home).page);
  updateStatus();
  addShortcuts();

  frames_->endLaunchFrame();
}

MainWindow::~MainWindow() = default;

QSize MainWindow::firstSize(QSize wanted, QRect available) {
  if (!available.isValid()) return wanted;
  // Room for the desktop's title bar around the window, which the window's own size leaves out.
  constexpr int kTitleBar = 48;
  const QSize room(std::max(1, available.width()), std::max(1, available.height() - kTitleBar));
  return wanted.boundedTo(room);
}

void MainWindow::fitToScreen() {
  const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!on) return;
  // The screens scroll below their least height, so a window smaller than the layouts' wish is whole.
  resize(firstSize(size(), on->availableGeometry()));
}

QStringList MainWindow::tabBarImages() { return app::tabBarImages(); }

void MainWindow::buildTabBar() {
  std::vector<const ScreenRow*> tabs;
  for (const Page& p : pages_) tabs.push_back(p.tabRow);
  tabs_ = new QButtonGroup(this);
  tabButtons_ = buildTabButtons(tabs, ui_->tabBar, ui_->tabRow, tabs_);
  connect(tabs_, &QButtonGroup::idClicked, this, [this](int id) { showTab(static_cast<Tab>(id)); });
}

void MainWindow::place(int tab, const ScreenRow& row, bool load) {
  Page& p = pages_.at(static_cast<std::size_t>(tab));
  // The old screen may be the sender of the signal that brought us here: let it finish first. Its
  // saves need no waiting for: a screen made next fetches the record after them.
  if (p.widget) {
    p.widget->hide();
    p.layout->removeWidget(p.widget);
    p.widget->deleteLater();
  }
  p.screen = row.make(context_, p.page);
  p.widget = p.screen->widget();
  p.shown = &row;
  p.loaded = false;
  p.layout->addWidget(p.widget);
  QPointer<QWidget> placed = p.widget;
  p.screen->onNavigation(this, [this, tab, placed](const QString& identifier) {
    // Only the screen the page shows now leads anywhere.
    if (placed && placed == pages_.at(static_cast<std::size_t>(tab)).widget) navigate(tab, identifier);
  });
  if (load) loadPlaced(p);
}

void MainWindow::loadPlaced(Page& p) {
  p.loaded = true;
  p.screen->viewDidLoad();
  keepScrollersWide(p.widget);
}

void MainWindow::navigate(int tab, const QString& identifier) {
  Page& p = pages_.at(static_cast<std::size_t>(tab));
  if (identifier == QLatin1String(screens::Screen::kBack)) {
    // Back to a fresh copy of the tab's own screen, which shows what was saved meanwhile.
    place(tab, *p.tabRow, true);
  } else {
    const auto& rows = screenTable();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ScreenRow& r) {
      return r.openedBy && identifier == QLatin1String(r.openedBy) && qstrcmp(r.tab, p.tabRow->tab) == 0;
    });
    if (row == rows.end()) return;  // a transition this tab has no screen for: stay
    if (current_ != tab) showTab(static_cast<Tab>(tab));
    place(tab, *row, true);
  }
  updateStatus();
}

void MainWindow::goBack() {
  Page& p = page(current_);
  if (!showsOpenedScreen(p) || !p.widget) return;
  // The screen's own way back asks for kBack itself; otherwise the window goes back.
  if (!p.screen->goBack()) navigate(current_, QString::fromLatin1(screens::Screen::kBack));
}

void MainWindow::addShortcuts() {
  addWindowShortcuts(this, tabCount(),
                     {.quit = [this] { emit quitRequested(); },
                      .close = [this] { close(); },
                      .enterTab =
                          [this](int tab) {
                            // As a tap on the tab; then the keyboard continues in the screen.
                            tabButton(static_cast<Tab>(tab))->click();
                            if (QWidget* screen = currentScreen()) focusFirstControl(this, screen);
                          },
                      .openArticle =
                          [this] {
                            const QUrl url(context_.articleAddress);
                            if (url.isValid() && !url.isEmpty() && context_.openUrl) context_.openUrl(url);
                          }});
}

void MainWindow::loadHomeScreen() {
  for (Page& p : pages_) {
    if (p.tabRow->lifetime == Lifetime::Window && p.widget && !p.loaded) loadPlaced(p);
  }
}

void MainWindow::reloadHomeScreen() {
  // The old screen may hold a save still on its way; it is deleted later, which lets that finish.
  place(Home, *page(Home).tabRow, true);
  updateStatus();
}

QAbstractButton* MainWindow::tabButton(Tab tab) const { return tabButtons_.at(static_cast<std::size_t>(tab)); }

QWidget* MainWindow::homeScreen() const { return page(Home).widget; }

QWidget* MainWindow::currentScreen() const { return page(current_).widget; }

bool MainWindow::isEditingNight() const { return showsOpenedScreen(page(Week)); }

QPushButton* MainWindow::backButton() const { return ui_->backButton; }

platform::ActivityIndicator* MainWindow::activityIndicator() const { return ui_->activityIndicator; }

QWidget* MainWindow::missedBanner() const { return ui_->missedBanner; }

void MainWindow::showTab(Tab tab) {
  const bool reentered = tab != current_;
  current_ = tab;
  tabButtons_.at(static_cast<std::size_t>(tab))->setChecked(true);
  Page& p = page(tab);
  switch (p.tabRow->lifetime) {
    case Lifetime::Window: break;
    case Lifetime::Kept:
      if (!p.widget || showsOpenedScreen(p)) place(tab, *p.tabRow, true);
      break;
    case Lifetime::Afresh:
      // Entered afresh, or tapped again while a screen it opened is up: a new one that shows what
      // was saved.
      if (reentered || !p.widget || showsOpenedScreen(p)) place(tab, *p.tabRow, true);
      break;
  }
  ui_->screens->setCurrentWidget(p.page);
  updateStatus();
  emit tabShown(tab);
}

void MainWindow::openNightEditor() {
  if (current_ != Week) showTab(Week);
  navigate(Week, QStringLiteral("editSundayMonday"));
}

void MainWindow::updateStatus() {
  const Page& p = page(current_);
  const ScreenRow& row = p.shown ? *p.shown : *p.tabRow;
  // The title is the screen's heading: read by its own words, not as "Screen title".
  ui_->screenTitle->setText(tableText(row.title));
  ui_->screenTitle->setAccessibleName(tableText(row.title));
  const bool opened = showsOpenedScreen(p);
  if (opened) {
    ui_->backButton->setText(tableText(row.backText));
    ui_->backButton->setAccessibleName(tableText(row.backName));
  }
  ui_->backButton->setVisible(opened);
}

void MainWindow::setServiceBanner(QWidget* banner) {
  notices::placeServiceBanner(ui_->rootLayout, banner);
  serviceBanner_ = banner;
}

void MainWindow::addMissedNotification(const QString& text) {
  notices::addMissed(ui_->missedBanner, ui_->missedList, text);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Escape reaches the window only when nothing inside took it (an open picker closes first).
  if (ui_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
      showsOpenedScreen(page(current_))) {
    ui_->backButton->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (keepRunning_ && keepRunning_()) {
    hide();
    event->ignore();
    emit hiddenToTray();
    return;
  }
  event->accept();
}

}  // namespace bedwise::app
