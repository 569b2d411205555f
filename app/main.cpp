// bedwise: the sleep-schedule application. See --help for its settings.
#include <QApplication>

#include <chrono>

#include "app/Shell.h"
#include "app/start/SingleInstance.h"
#include "app/start/Start.h"
#include "app/start/StartupTrace.h"
#include "app/tour/FirstPaintReport.h"
#include "app/tour/ScreenshotTour.h"

using namespace bedwise::app;

int main(int argc, char** argv) {
  // Taken before any other work, so the first-paint report can count from the entry of main.
  const auto started = std::chrono::steady_clock::now();
  startupTraceBegin();

  SettingsResult resolved;
  // A status from this step or the two like it below ends the program with that exit code before a
  // QApplication or a window exists.
  if (auto status = start::readSettings(argc, argv, resolved)) return *status;
  DeploymentSettings settings = resolved.settings;
  SingleInstance instance(settings.dataDirectory);
  if (auto status = start::claimDataDirectory(instance, resolved)) return *status;
  if (auto status = start::prepareRecordService(settings, resolved, argv)) return *status;

  start::EarlyWork early = start::beginEarlyWork(settings, resolved.launch);
  startupTrace("settings");
  QApplication app(start::qtArgc, argv);
  start::setUpApplication(app, settings, early);

  Shell shell(settings);
  shell.setOpening(std::move(early.opening));
  if (early.keptFrame.valid()) shell.setKeptLaunchFrame(std::move(early.keptFrame));
  shell.setStartInBackground(resolved.launch.background);
  start::answerRequests(instance, shell, app);
  QString error;
  if (!shell.startBehindLaunchFrame(&error)) start::fail(error);
  // Connected once the start call has returned: a failure during that call is reported through
  // error, a later one through this signal.
  QObject::connect(&shell, &Shell::startFailed, &app, &start::fail);

  reportFirstPaintsIfAsked(shell, &app, started);
  startScreenshotTourIfAsked(shell, &app);

  const int status = QApplication::exec();
  // The event loop has ended but the shell is still in scope, so its saves can still be waited
  // for.
  start::finishSaves(shell);
  start::leave(status);
}
