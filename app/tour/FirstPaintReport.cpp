/*
 * Ties the window's paint signals to printed timings and the end of start-up to quitting, when the
 * environment asks for it.
 */
#include "app/tour/FirstPaintReport.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

#include "app/Shell.h"
#include "app/start/StartupTrace.h"
#include "app/window/MainWindow.h"

namespace bedwise::app {

void reportFirstPaintsIfAsked(Shell& shell, QObject* app, std::chrono::steady_clock::time_point started) {
  if (!qEnvironmentVariableIsSet("BEDWISE_EXIT_AT_FIRST_PAINT")) return;
  // Both connections copy the lambda but share this flag, so the first-frame lines print once.
  auto firstPrinted = std::make_shared<bool>(false);
  const auto first = [started, firstPrinted] {
    if (std::exchange(*firstPrinted, true)) return;
    printFirstFrame(started);
  };
  QObject::connect(shell.window(), &MainWindow::launchFramePainted, app, first);
  QObject::connect(shell.window(), &MainWindow::homeFirstPainted, app, [started, first] {
    // Without an earlier launch frame, home's frame is also the first, and both reports print.
    first();
    printFirstFrame(started, "home-paint");
  });
  QObject::connect(&shell, &Shell::startupFinished, app, &QCoreApplication::quit);
}

}  // namespace bedwise::app
