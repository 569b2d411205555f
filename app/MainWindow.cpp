#include "app/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/PageStack.h"
#include "app/StartupTrace.h"
#include "platform/Accessibility.h"
#include "platform/ActivityIndicator.h"
#include "platform/Images.h"
#include "ui_MainWindow.h"

namespace bedwise::app {
namespace {

// The screen table's texts.
QString tableText(const char* text) { return text ? QCoreApplication::translate("MainWindow", text) : QString(); }

QEvent::Type firstFrameEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Fewer rows than Qt draws on more than one thread.
constexpr int kLaunchFrameBandRows = 64;

QEvent::Type launchFrameEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// A tab's pictures: not chosen, chosen.
QStringList tabImages(const char* name) {
  const QString base = QStringLiteral("tab-%1").arg(QLatin1String(name));
  return {base, base + QStringLiteral("-active")};
}

QIcon tabIcon(const char* name) {
  QIcon icon;
  const QStringList images = tabImages(name);
  icon.addPixmap(platform::imageNamed(images[0]), QIcon::Normal, QIcon::Off);
  icon.addPixmap(platform::imageNamed(images[1]), QIcon::Normal, QIcon::On);
  return icon;
}

}  // namespace

MainWindow::MainWindow(screens::ScreenContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  build();
}

MainWindow::MainWindow(screens::ScreenContext& context, QImage launchFrame, QWidget* parent)
    : QWidget(parent), context_(context), launchFrame_(std::move(launchFrame)) {
  // As MainWindow.ui names and sizes the window, so that the window is the same from its first frame.
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Bedwise"));
  setAccessibleName(QStringLiteral("Bedwise"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize((QSizeF(launchFrame_.size()) / launchFrame_.devicePixelRatio()).toSize());
  // In the window's own pixel format, so that drawing it is a copy of its rows.
  launchFrame_.convertTo(QImage::Format_ARGB32_Premultiplied);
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
  int side = 88;
  for (const ScreenRow& row : screenTable()) {
    if (!row.backText) continue;
    ui_->backButton->setText(tableText(row.backText));
    side = std::max(side, ui_->backButton->sizeHint().width());
  }
  ui_->statusLeft->setFixedWidth(side);
  ui_->statusRight->setFixedWidth(side);
  connect(ui_->backButton, &QPushButton::clicked, this, &MainWindow::goBack);

  connect(ui_->dismissMissed, &QPushButton::clicked, this, [this] {
    ui_->missedBanner->hide();
    while (auto* item = ui_->missedList->takeAt(0)) {
      delete item->widget();
      delete item;
    }
  });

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
  if (QWidget* home = homeScreen()) home->installEventFilter(this);

  ui_->screens->setCurrentWidget(page(Home).page);
  updateStatus();
  addShortcuts();

  if (launchFrame_.isNull()) return;
  // Built behind the launch frame, in a window already shown: what it holds shows in the next frame,
  // laid out, and covers the picture.
  launchFrame_ = QImage();
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
  }
  if (layout()) layout()->activate();
  update();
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

QStringList MainWindow::tabBarImages() {
  QStringList names;
  for (const ScreenRow& row : screenTable())
    if (!row.openedBy && row.icon) names << tabImages(row.icon);
  return names;
}

void MainWindow::buildTabBar() {
  tabs_ = new QButtonGroup(this);
  tabs_->setExclusive(true);
  for (int i = 0; i < tabCount(); ++i) {
    const ScreenRow& row = *pages_[static_cast<std::size_t>(i)].tabRow;
    auto* b = new QToolButton(ui_->tabBar);
    // Read as a page tab whose press switches the screen, exactly as a tap does.
    platform::setAccessibleRole(b, QAccessible::PageTab);
    b->setObjectName(QStringLiteral("tab%1").arg(QString::fromUtf8(row.tab)));
    b->setText(tableText(row.tab));
    b->setAccessibleName(tableText(row.tab));
    b->setAccessibleDescription(tableText(row.description));
    b->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(tableText(row.description)).arg(i + 1));
    if (row.icon) b->setIcon(tabIcon(row.icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->setMinimumHeight(52);
    tabs_->addButton(b, i);
    tabButtons_.push_back(b);
    ui_->tabRow->addWidget(b);
  }
  if (!tabButtons_.empty()) tabButtons_.front()->setChecked(true);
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
  auto add = [this](const QKeySequence& keys, const QString& name, auto&& handler) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, std::forward<decltype(handler)>(handler));
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("quitShortcut"), [this] { emit quitRequested(); });
  // Closing keeps Bedwise running when the alarms need it, as the window's close button does.
  add(QKeySequence(Qt::CTRL | Qt::Key_W), QStringLiteral("closeShortcut"), [this] { close(); });
  for (int i = 0; i < std::min(tabCount(), 9); ++i) {
    add(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), QStringLiteral("tabShortcut%1").arg(i + 1),
        [this, i] { enterTabByKeyboard(static_cast<Tab>(i)); });
  }
  add(QKeySequence(Qt::Key_F1), QStringLiteral("articleShortcut"), [this] { openArticle(); });
}

void MainWindow::enterTabByKeyboard(Tab tab) {
  // As a tap on the tab; then the keyboard continues in the screen rather than in the tab bar.
  tabButton(tab)->click();
  if (QWidget* screen = currentScreen()) focusFirstControl(screen);
}

void MainWindow::focusFirstControl(QWidget* screen) {
  for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
    if (!screen->isAncestorOf(w)) continue;
    if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void MainWindow::openArticle() {
  const QUrl url(context_.articleAddress);
  if (!url.isValid() || url.isEmpty() || !context_.openUrl) return;
  context_.openUrl(url);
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
  auto* margin = new QHBoxLayout;
  margin->setContentsMargins(10, 8, 10, 0);
  margin->addWidget(banner);
  // Right under the status area, above the missed notifications.
  ui_->rootLayout->insertLayout(1, margin);
  serviceBanner_ = banner;
}

void MainWindow::addMissedNotification(const QString& text) {
  auto* label = new QLabel(text, ui_->missedBanner);
  label->setWordWrap(true);
  label->setAccessibleName(tr("Missed notification"));
  label->setAccessibleDescription(text);
  ui_->missedList->addWidget(label);
  ui_->missedBanner->show();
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The first frame has the screen's layout; its record may still be on its way.
  if (!homePainted_ && event->type() == QEvent::Paint && watched == homeScreen()) {
    homePainted_ = true;
    // Posted: handled once this paint has reached the window, not before it; ahead of what else
    // waits in the queue (a record that arrived meanwhile is shown in the next frame).
    QCoreApplication::postEvent(this, new QEvent(firstFrameEvent()), Qt::HighEventPriority);
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::paintEvent(QPaintEvent* event) {
  if (launchFrame_.isNull()) {
    QWidget::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // Taken at another size or pixel ratio (the desktop placed the window otherwise): the window's
  // colour alone, as before anything is built.
  const QSizeF frameSize = QSizeF(launchFrame_.size()) / launchFrame_.devicePixelRatio();
  if (frameSize == QSizeF(size()) && qFuzzyCompare(launchFrame_.devicePixelRatio(), devicePixelRatioF())) {
    // In bands of rows: Qt hands a larger copy to its drawing threads, and starting them then waits
    // for the dynamic loader, which the HTTPS module may be holding on another thread.
    const int band = kLaunchFrameBandRows;
    for (int y = 0; y < launchFrame_.height(); y += band) {
      const QRect rows(0, y, launchFrame_.width(), std::min(band, launchFrame_.height() - y));
      painter.drawImage(QPointF(0, y / launchFrame_.devicePixelRatio()), launchFrame_, rows);
    }
  } else
    painter.fillRect(rect(), palette().window());
  if (!launchPainted_) {
    launchPainted_ = true;
    QCoreApplication::postEvent(this, new QEvent(launchFrameEvent()), Qt::HighEventPriority);
  }
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == launchFrameEvent()) {
    emit launchFramePainted();
    return true;
  }
  if (event->type() == firstFrameEvent()) {
    homeShown_ = true;
    emit homeFirstPainted();
    // Nothing has changed since the paint. Kept only while the record is still on its way and no
    // notice shows: the picture of a layout, nothing of the person's or of the moment.
    if (keepsFirstFrame_ && !homeScreen()->isEnabled() && !(serviceBanner_ && serviceBanner_->isVisible()) &&
        !ui_->missedBanner->isVisible()) {
      firstFrame_ = grab().toImage();  // the pixmap goes here: the image is its only owner
      firstFrame_.convertTo(QImage::Format_RGBA8888_Premultiplied);
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace bedwise::app
