#pragma once
// The screens the main window shows, one row each. A row names the tab the screen belongs to, the
// title the status area shows while it is up, the tab's icon and description, how to make the
// screen, and when it is made. A tab's first row is the tab's own screen; a later row of the same
// tab is opened in its place when that screen asks for the row's transition, and its way back
// (the screen's own, the back button or Escape) returns to a fresh copy of the tab's screen.
// Adding a screen is one row in ScreenTable.cpp; the tabs' own rows are in app/window/Tabs.h.
#include <span>

#include "screens/Screen.h"
#include "screens/ScreenContext.h"

class QWidget;

namespace bedwise::app {

// When the window makes a row's screen.
enum class Lifetime {
  Window,  // with the window, and kept as long as it; loaded when the window is told (the launch)
  Kept,    // on first entry, then kept
  Afresh,  // on each entry of its tab, so it shows what was saved since
};

// The screen, made inside `parent` from the start (moving a made screen into the window would style
// every widget of it twice); its view is not yet loaded.
using MakeScreen = screens::Screen* (*)(screens::ScreenContext& context, QWidget* parent);

struct ScreenRow {
  const char* tab;          // the tab's name, on its button (translated in the context "MainWindow")
  const char* title;        // in the status area while the screen is up (same context)
  const char* icon;         // the tab's images "tab-NAME" and "tab-NAME-active"; tab rows only
  const char* description;  // the tab's accessible description and tooltip; tab rows only
  MakeScreen make;
  Lifetime lifetime;
  // A screen opened from its tab's screen: the transition that opens it, and the back button's text
  // and accessible name while it is up. nullptr for a tab's own screen.
  const char* openedBy = nullptr;
  const char* backText = nullptr;
  const char* backName = nullptr;
};

// Every row, the tabs' own screens in the tab bar's order.
std::span<const ScreenRow> screenTable();

}  // namespace bedwise::app
