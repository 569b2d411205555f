/*
 * Builds the tab buttons from the screen table's rows, measures the back button's widest text and
 * binds the window's keys. A tab's index ties the parts together: it is the button's id in the
 * group, one less than the number in its tooltip and Ctrl shortcut, and the argument of enterTab,
 * so callers must keep one tab order for all of them. Table texts pass through tableText before
 * they are shown.
 */
#include "app/window/TabBar.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

#include "platform/Accessibility.h"
#include "platform/Images.h"

namespace bedwise::app {
namespace {

// A tab's pictures: not chosen, chosen.
QStringList tabImages(const char* name) {
  const QString base = QStringLiteral("tab-%1").arg(QLatin1String(name));
  // The order matters: tabIcon takes index 0 as the unchecked picture and index 1 as the checked
  // one. "home" gives "tab-home" and "tab-home-active".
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

// The context must stay the one the table's texts are marked with, or the lookup finds no
// translation and returns the source text. Null gives an empty string.
QString tableText(const char* text) { return text ? QCoreApplication::translate("MainWindow", text) : QString(); }

QStringList tabBarImages() {
  QStringList names;
  for (const ScreenRow& row : screenTable())
    if (!row.openedBy && row.icon) names << tabImages(row.icon);
  return names;
}

std::vector<QAbstractButton*> buildTabButtons(const std::vector<const ScreenRow*>& tabs, QWidget* bar, QBoxLayout* row,
                                              QButtonGroup* group) {
  std::vector<QAbstractButton*> buttons;
  group->setExclusive(true);
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
    const ScreenRow& tab = *tabs[static_cast<std::size_t>(i)];
    auto* b = new QToolButton(bar);
    // Read as a page tab whose press switches the screen, exactly as a tap does.
    platform::setAccessibleRole(b, QAccessible::PageTab);
    b->setObjectName(QStringLiteral("tab%1").arg(QString::fromUtf8(tab.tab)));
    b->setText(tableText(tab.tab));
    b->setAccessibleName(tableText(tab.tab));
    b->setAccessibleDescription(tableText(tab.description));
    b->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(tableText(tab.description)).arg(i + 1));
    if (tab.icon) b->setIcon(tabIcon(tab.icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->setMinimumHeight(52);
    group->addButton(b, i);
    buttons.push_back(b);
    row->addWidget(b);
  }
  if (!buttons.empty()) buttons.front()->setChecked(true);
  return buttons;
}

// Leaves the button holding the last back text it tried, so the caller has to set the right one
// afterwards. Gives 0 when no row has a back text.
int widestBackButton(QAbstractButton* back) {
  int widest = 0;
  for (const ScreenRow& row : screenTable()) {
    if (!row.backText) continue;
    back->setText(tableText(row.backText));
    widest = std::max(widest, back->sizeHint().width());
  }
  return widest;
}

void addWindowShortcuts(QWidget* window, int tabCount, const WindowKeys& keys) {
  auto add = [window](const QKeySequence& sequence, const QString& name, std::function<void()> handler) {
    auto* shortcut = new QShortcut(sequence, window);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, std::move(handler));
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("quitShortcut"), keys.quit);
  // Closing keeps Bedwise running when the alarms need it, as the window's close button does.
  add(QKeySequence(Qt::CTRL | Qt::Key_W), QStringLiteral("closeShortcut"), keys.close);
  // Stops at nine because Key_1 + 8 is Key_9 and the code after it is no digit.
  for (int i = 0; i < std::min(tabCount, 9); ++i) {
    add(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), QStringLiteral("tabShortcut%1").arg(i + 1),
        [enter = keys.enterTab, i] { enter(i); });
  }
  add(QKeySequence(Qt::Key_F1), QStringLiteral("articleShortcut"), keys.openArticle);
}

void focusFirstControl(QWidget* window, QWidget* screen) {
  // The focus chain is a ring through the whole window, so the walk skips widgets outside the
  // screen and ends on coming back to it. With no fitting control the focus stays where it was.
  for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
    if (!screen->isAncestorOf(w)) continue;
    if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace bedwise::app
