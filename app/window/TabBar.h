#pragma once
// The window's tab bar and its keys: a checkable button for each tab row of the screen table, read
// as a page tab by assistive technology, with the tab's pictures, and the window's shortcuts
// (Ctrl+1 to Ctrl+9 the tabs, Ctrl+W, Ctrl+Q, F1).
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "app/window/ScreenTable.h"

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QWidget;

namespace bedwise::app {

// A text of the screen table in the person's language.
QString tableText(const char* text);

// The pictures of the tab bar, by name.
QStringList tabBarImages();

// A button in `group` (its id the tab's index) and in `row` for each of `tabs`; the first is chosen.
std::vector<QAbstractButton*> buildTabButtons(const std::vector<const ScreenRow*>& tabs, QWidget* bar, QBoxLayout* row,
                                              QButtonGroup* group);

// The width of `back` with the longest of the screen table's back texts, in the desktop's font
// and language.
int widestBackButton(QAbstractButton* back);

// What the window's keys do.
struct WindowKeys {
  std::function<void()> quit;
  std::function<void()> close;
  std::function<void(int tab)> enterTab;
  std::function<void()> openArticle;
};
void addWindowShortcuts(QWidget* window, int tabCount, const WindowKeys& keys);

// Gives the keyboard to the first control of `screen` that takes it, as Tab would.
void focusFirstControl(QWidget* window, QWidget* screen);

}  // namespace bedwise::app
