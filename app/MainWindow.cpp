#include "app/MainWindow.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QUrl>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/PageStack.h"
#include "app/StartupTrace.h"
#include "platform/Accessibility.h"
#include "platform/ActivityIndicator.h"
#include "platform/Images.h"

namespace bedwise::app {
namespace {

struct TabInfo {
  const char* title;
  const char* icon;
  const char* description;
};
constexpr TabInfo kTabs[MainWindow::kTabCount] = {
    {QT_TRANSLATE_NOOP("MainWindow", "Home"), "home",
     QT_TRANSLATE_NOOP("MainWindow", "Sleep debt, tonight's bedtime and wake time")},
    {QT_TRANSLATE_NOOP("MainWindow", "Week"), "week",
     QT_TRANSLATE_NOOP("MainWindow", "The bedtimes and wake times of each night of the week")},
    {QT_TRANSLATE_NOOP("MainWindow", "Goals"), "goals", QT_TRANSLATE_NOOP("MainWindow", "Sleep goals")},
    {QT_TRANSLATE_NOOP("MainWindow", "Learn"), "learn", QT_TRANSLATE_NOOP("MainWindow", "What too little sleep does")},
    {QT_TRANSLATE_NOOP("MainWindow", "Settings"), "settings",
     QT_TRANSLATE_NOOP("MainWindow", "Auto sleep, bedtime alerts, snooze and wanted sleep")},
    {QT_TRANSLATE_NOOP("MainWindow", "History"), "history",
     QT_TRANSLATE_NOOP("MainWindow", "The last fourteen nights, and backups of the record")},
};

QString tabText(const char* text) { return QCoreApplication::translate("MainWindow", text); }

QIcon tabIcon(const char* name) {
  QIcon icon;
  const QString base = QStringLiteral("tab-%1").arg(QLatin1String(name));
  icon.addPixmap(platform::imageNamed(base), QIcon::Normal, QIcon::Off);
  icon.addPixmap(platform::imageNamed(base + QStringLiteral("-active")), QIcon::Normal, QIcon::On);
  return icon;
}

}  // namespace

MainWindow::MainWindow(screens::ScreenContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Bedwise"));
  setAccessibleName(QStringLiteral("Bedwise"));
  resize(390, 844);
  // No fixed minimum: the layouts give the least width at which every text shows whole, and a
  // screen taller than the window scrolls.

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(buildStatusArea());

  missed_ = new QFrame(this);
  missed_->setObjectName(QStringLiteral("missedBanner"));
  missed_->setAccessibleName(tr("Missed notifications"));
  auto* missedLayout = new QVBoxLayout(missed_);
  missedLayout->setContentsMargins(12, 8, 12, 8);
  auto* missedHeader = new QHBoxLayout;
  auto* missedTitle = new QLabel(tr("Missed"), missed_);
  missedTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
  auto* dismiss = new QPushButton(tr("Dismiss"), missed_);
  dismiss->setAccessibleName(tr("Dismiss missed notifications"));
  connect(dismiss, &QPushButton::clicked, this, [this] {
    missed_->hide();
    while (auto* item = missedList_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
  });
  missedHeader->addWidget(missedTitle, 1);
  missedHeader->addWidget(dismiss);
  missedLayout->addLayout(missedHeader);
  missedList_ = new QVBoxLayout;
  missedLayout->addLayout(missedList_);
  missed_->hide();
  auto* missedMargin = new QHBoxLayout;
  missedMargin->setContentsMargins(10, 8, 10, 0);
  missedMargin->addWidget(missed_);
  root->addLayout(missedMargin);

  stack_ = new PageStack(this);
  stack_->setObjectName(QStringLiteral("screens"));
  root->addWidget(new VerticalScroller(stack_, this), 1);
  root->addWidget(buildTabBar());

  startupTrace("window frame and tab bar");
  const BuiltScreen home = buildScreen(ScreenKind::Home, context_, stack_);
  startupTrace("home screen built");
  home_ = home.widget;
  home_->installEventFilter(this);
  stack_->addWidget(home_);

  weekPage_ = new QWidget(stack_);
  weekLayout_ = new QVBoxLayout(weekPage_);
  weekLayout_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(weekPage_);
  settingsPage_ = new QWidget(stack_);
  settingsLayout_ = new QVBoxLayout(settingsPage_);
  settingsLayout_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(settingsPage_);
  historyPage_ = new QWidget(stack_);
  historyLayout_ = new QVBoxLayout(historyPage_);
  historyLayout_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(historyPage_);

  stack_->setCurrentWidget(home_);
  updateTitle();
  addShortcuts();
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
  for (int i = 0; i < kTabCount; ++i) {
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

MainWindow::~MainWindow() = default;

QWidget* MainWindow::buildStatusArea() {
  auto* area = new QWidget(this);
  area->setObjectName(QStringLiteral("statusArea"));
  area->setAttribute(Qt::WA_StyledBackground);
  area->setMinimumHeight(44);
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(8, 4, 12, 4);

  // Equal side boxes keep the title centred whether or not the back button shows.
  auto* left = new QWidget(area);

  auto* leftRow = new QHBoxLayout(left);
  leftRow->setContentsMargins(0, 0, 0, 0);
  back_ = new QPushButton(tr("‹ Week"), left);
  back_->setFlat(true);
  back_->setAccessibleName(tr("Back to the week table"));
  back_->hide();
  connect(back_, &QPushButton::clicked, this, [this] {
    if (!requestBack(editor_)) showWeekTable();
  });
  leftRow->addWidget(back_);
  leftRow->addStretch();

  title_ = new QLabel(area);
  title_->setObjectName(QStringLiteral("screenTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setAccessibleName(tr("Screen title"));

  auto* right = new QWidget(area);
  auto* rightRow = new QHBoxLayout(right);
  rightRow->setContentsMargins(0, 0, 0, 0);
  rightRow->addStretch();
  activity_ = new platform::ActivityIndicator(right);
  activity_->setAccessibleName(tr("Network activity"));
  rightRow->addWidget(activity_);

  // As wide as the back button in the desktop's font and language, on both sides.
  const int side = std::max(88, back_->sizeHint().width());
  left->setFixedWidth(side);
  right->setFixedWidth(side);
  row->addWidget(left);
  row->addWidget(title_, 1);
  row->addWidget(right);
  return area;
}

QWidget* MainWindow::buildTabBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("tabBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setAccessibleName(tr("Tab bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 4, 6, 6);
  row->setSpacing(2);
  tabs_ = new QButtonGroup(this);
  tabs_->setExclusive(true);
  for (int i = 0; i < kTabCount; ++i) {
    auto* b = new QToolButton(bar);
    // Read as a page tab whose press switches the screen, exactly as a tap does.
    platform::setAccessibleRole(b, QAccessible::PageTab);
    b->setObjectName(QStringLiteral("tab%1").arg(QString::fromUtf8(kTabs[i].title)));
    b->setText(tabText(kTabs[i].title));
    b->setAccessibleName(tabText(kTabs[i].title));
    b->setAccessibleDescription(tabText(kTabs[i].description));
    b->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(tabText(kTabs[i].description)).arg(i + 1));
    b->setIcon(tabIcon(kTabs[i].icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->setMinimumHeight(52);
    tabs_->addButton(b, i);
    tabButtons_[static_cast<std::size_t>(i)] = b;
    row->addWidget(b);
  }
  tabButtons_[0]->setChecked(true);
  connect(tabs_, &QButtonGroup::idClicked, this, [this](int id) { showTab(static_cast<Tab>(id)); });
  return bar;
}

void MainWindow::loadHomeScreen() {
  if (homeLoaded_) return;
  homeLoaded_ = true;
  loadScreen(ScreenKind::Home, home_);
  keepScrollersWide(home_);
}

void MainWindow::reloadHomeScreen() {
  QWidget* old = home_;
  home_ = buildScreen(ScreenKind::Home, context_, stack_).widget;
  stack_->insertWidget(stack_->indexOf(old), home_);
  if (current_ == Home) stack_->setCurrentWidget(home_);
  stack_->removeWidget(old);
  old->hide();
  // It may hold a save still on its way; deleting it later lets that finish.
  old->deleteLater();
  loadScreen(ScreenKind::Home, home_);
  keepScrollersWide(home_);
}

QAbstractButton* MainWindow::tabButton(Tab tab) const { return tabButtons_.at(static_cast<std::size_t>(tab)); }

QWidget* MainWindow::currentScreen() const {
  switch (current_) {
    case Home: return home_;
    case Week: return weekScreen_;
    case Goals: return goals_;
    case Learn: return learn_;
    case Settings: return settings_;
    case History: return history_;
  }
  return nullptr;
}

QWidget* MainWindow::missedBanner() const { return missed_; }

void MainWindow::showTab(Tab tab) {
  const bool reentered = tab != current_;
  current_ = tab;
  tabButtons_.at(static_cast<std::size_t>(tab))->setChecked(true);
  switch (tab) {
    case Home:
      stack_->setCurrentWidget(home_);
      break;
    case Week:
      // Entered afresh, or tapped again while editing a night: a new table that shows what was saved.
      if (reentered || editor_ || !weekScreen_) showWeekTable();
      stack_->setCurrentWidget(weekPage_);
      break;
    case Goals:
      if (!goals_) {
        goals_ = buildScreen(ScreenKind::Goals, context_, stack_).widget;
        stack_->addWidget(goals_);
        loadScreen(ScreenKind::Goals, goals_);
        keepScrollersWide(goals_);
      }
      stack_->setCurrentWidget(goals_);
      break;
    case Learn:
      if (!learn_) {
        learn_ = buildScreen(ScreenKind::LearnMore, context_, stack_).widget;
        stack_->addWidget(learn_);
        loadScreen(ScreenKind::LearnMore, learn_);
        keepScrollersWide(learn_);
      }
      stack_->setCurrentWidget(learn_);
      break;
    case Settings:
      if (reentered || !settings_) {
        if (settings_) settings_->deleteLater();
        settings_ = buildScreen(ScreenKind::Settings, context_, settingsPage_).widget;
        settingsLayout_->addWidget(settings_);
        loadScreen(ScreenKind::Settings, settings_);
        keepScrollersWide(settings_);
      }
      stack_->setCurrentWidget(settingsPage_);
      break;
    case History:
      if (reentered || !history_) {
        if (history_) history_->deleteLater();
        history_ = buildScreen(ScreenKind::History, context_, historyPage_).widget;
        historyLayout_->addWidget(history_);
        loadScreen(ScreenKind::History, history_);
        keepScrollersWide(history_);
      }
      stack_->setCurrentWidget(historyPage_);
      break;
  }
  if (tab != Week) back_->hide();
  updateTitle();
  emit tabShown(tab);
}

void MainWindow::replaceWeekScreen(QWidget* screen) {
  // The old screen may be the sender of the signal that brought us here: let it finish first. Its
  // saves need no waiting for: the screen made next fetches the record after them.
  if (weekScreen_) {
    weekScreen_->hide();
    weekLayout_->removeWidget(weekScreen_);
    weekScreen_->deleteLater();
  }
  weekScreen_ = screen;
  weekLayout_->addWidget(screen);
}

void MainWindow::showWeekTable() {
  editor_ = nullptr;
  QWidget* table = buildScreen(ScreenKind::WeekTable, context_, weekPage_).widget;
  replaceWeekScreen(table);
  loadScreen(ScreenKind::WeekTable, table);
  keepScrollersWide(table);
  onSegueRequested(table, this, [this](const QString& identifier) {
    if (identifier == QLatin1String("editSundayMonday")) openNightEditor();
  });
  back_->hide();
  updateTitle();
}

void MainWindow::openNightEditor() {
  if (current_ != Week) showTab(Week);
  QWidget* editor = buildScreen(ScreenKind::WeekEditor, context_, weekPage_).widget;
  replaceWeekScreen(editor);
  editor_ = editor;
  loadScreen(ScreenKind::WeekEditor, editor);
  keepScrollersWide(editor);
  onBackRequested(editor, this, [this] { showWeekTable(); });
  back_->show();
  updateTitle();
}

void MainWindow::updateTitle() {
  platform::showValue(title_, current_ == Week && editor_ ? tr("Edit night") : tabText(kTabs[current_].title));
}


void MainWindow::setServiceBanner(QWidget* banner) {
  auto* margin = new QHBoxLayout;
  margin->setContentsMargins(10, 8, 10, 0);
  margin->addWidget(banner);
  // Right under the status area, above the missed notifications.
  static_cast<QVBoxLayout*>(layout())->insertLayout(1, margin);
  serviceBanner_ = banner;
}

void MainWindow::addMissedNotification(const QString& text) {
  auto* label = new QLabel(text, missed_);
  label->setWordWrap(true);
  label->setAccessibleName(tr("Missed notification"));
  label->setAccessibleDescription(text);
  missedList_->addWidget(label);
  missed_->show();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Escape reaches the window only when nothing inside took it (an open picker closes first).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isEditingNight()) {
    back_->click();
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
  if (watched == home_ && event->type() == QEvent::Paint && !homePainted_) {
    homePainted_ = true;
    // Queued: runs once this paint has reached the window, not before it.
    QMetaObject::invokeMethod(this, &MainWindow::homeFirstPainted, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace bedwise::app
