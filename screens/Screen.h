#pragma once
// What the window asks of every screen it shows. A screen is a QWidget made from the ScreenContext
// inside the page that shows it; the window then loads it, and later may ask for its own way back,
// listen for where it wants to go next, or wait for its saves. Everything but load has a default
// that does nothing, so a screen implements only what it has.
#include <functional>

#include <QString>

class QObject;
class QWidget;

namespace bedwise::screens {

class Screen {
 public:
  // What a screen's way back asks for, in place of a transition's identifier.
  static constexpr const char* kBack = "back";

  virtual ~Screen() = default;

  // The screen's widget (the controller itself).
  virtual QWidget* widget() = 0;

  // Fills the screen once it is in place; its record may arrive later.
  virtual void viewDidLoad() = 0;

  // The window's back button: true when the screen takes its own way back (it then asks for kBack
  // through onNavigation); false leaves going back to the window.
  virtual bool goBack() { return false; }

  // Calls `go` on `receiver`'s thread with the transition the screen asks for ("editSundayMonday"),
  // or kBack for the way back, until the screen or the receiver is gone.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): the screens that navigate keep it
  virtual void onNavigation(QObject* receiver, std::function<void(const QString& identifier)> go) {
    (void)receiver;
    (void)go;
  }

  // Blocks until the saves this screen queued have reached the store (tests and tools; the window
  // never waits: a screen made next fetches the record after those saves anyway).
  virtual void waitForSaves() {}

 protected:
  Screen() = default;
  Screen(const Screen&) = default;
  Screen& operator=(const Screen&) = default;
};

}  // namespace bedwise::screens
