#pragma once
// Builds the screens the tab bar shows. Each screen is a QWidget made from the ScreenContext, with
// a viewDidLoad() the shell calls once it is in place. A screen library missing from the build
// gives a plain placeholder, so the shell still runs while the screens are being written.
#include <QString>
#include <functional>
#include <QWidget>

#include "screens/ScreenContext.h"

namespace bedwise::app {

enum class ScreenKind { Home, WeekTable, WeekEditor, Goals, LearnMore, Settings, History };

struct BuiltScreen {
  QWidget* widget = nullptr;
  bool real = false;  // false: the placeholder
};

// The screen, its view not yet loaded. Made inside its parent from the start: moving a made
// screen into the window would style every widget of it twice.
BuiltScreen buildScreen(ScreenKind kind, screens::ScreenContext& context, QWidget* parent);
// Calls the screen's viewDidLoad() (nothing for a placeholder).
void loadScreen(ScreenKind kind, QWidget* screen);

// Connects the week table's "editSundayMonday" transition and the editor's way back.
void onSegueRequested(QWidget* weekTable, QObject* receiver, std::function<void(const QString&)> handler);
void onBackRequested(QWidget* weekEditor, QObject* receiver, std::function<void()> handler);

// The night editor's own way back (it leaves once its confirmed times are stored); false when the
// screen has none.
bool requestBack(QWidget* weekEditor);
// Waits until the saves a week screen queued have reached the store, so the screen made next
// fetches them.
void waitForScreenSaves(QWidget* weekScreen);

}  // namespace bedwise::app
