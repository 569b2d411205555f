// bedwise: the sleep-schedule application. See --help for its settings.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <utility>

#include "app/DeploymentSettings.h"
#include "app/LaunchFrame.h"
#include "app/MainWindow.h"
#include "app/QuitSignals.h"
#include "app/RecordCommands.h"
#include "app/RecordConnection.h"
#include "app/ScreenshotTour.h"
#include "app/Shell.h"
#include "app/SingleInstance.h"
#include "app/StartupTrace.h"
#include "platform/Fonts.h"
#include "platform/LogCategories.h"
#include "platform/Theme.h"
#include "platform/Translations.h"

namespace {

// How long quitting waits for saves still on their way to the record service.
constexpr int kQuitSaveLimitMs = 5000;
// How long a later start waits for the running Bedwise to answer.
constexpr int kAskRunningLimitMs = 5000;
// How long the notice of changes lost at quitting stays up when nobody closes it.
constexpr int kLostChangesShownMs = 20000;

QStringList argumentsOf(int argc, char** argv) {
  QStringList out;
  for (int i = 1; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
  return out;
}

// Qt is given the program's name only: every argument is Bedwise's, read by the deployment
// settings, and none (not even a value such as "--data-dir -reverse") is taken by Qt as its own.
int qtArgc = 1;

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  bedwise::app::startupTraceBegin();
  using bedwise::app::SettingsResult;

  // Settings first: --help, --version and refusals need no display. Every warning is said before
  // a refusal, if any.
  SettingsResult resolved =
      bedwise::app::resolveDeploymentSettings(argumentsOf(argc, argv), QProcessEnvironment::systemEnvironment());
  const bedwise::app::LaunchRequest launch = resolved.launch;
  for (const QString& w : resolved.warnings) std::fprintf(stderr, "bedwise: %s\n", qPrintable(w));
  switch (resolved.action) {
    case SettingsResult::Action::ShowHelp:
    case SettingsResult::Action::ShowVersion:
      std::fputs(qPrintable(resolved.message), stdout);
      if (!resolved.message.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
      return 0;
    case SettingsResult::Action::Refuse: std::fprintf(stderr, "bedwise: %s\n", qPrintable(resolved.message)); return 2;
    case SettingsResult::Action::Run: break;
  }
  bedwise::app::DeploymentSettings settings = resolved.settings;
  {
    QString error;
    if (!bedwise::app::prepareDataDirectory(settings.dataDirectory, &error)) {
      std::fprintf(stderr, "bedwise: %s\n", qPrintable(error));
      return 1;
    }
  }

  // One Bedwise per data directory: a later start hands its request to the running one and ends.
  // Record commands are no start of Bedwise (they never touch the notification schedule) and run
  // beside it as before.
  bedwise::app::SingleInstance instance(settings.dataDirectory);
  if (resolved.command == bedwise::app::RecordCommand::None) {
    QString error;
    switch (instance.claim(&error)) {
      case bedwise::app::SingleInstance::Claim::Failed:
        std::fprintf(stderr, "bedwise: %s\n", qPrintable(error));
        return 1;
      case bedwise::app::SingleInstance::Claim::AlreadyRunning: {
        if (launch.background) return 0;  // a login start while one runs already
        const QString request = launch.quit ? QStringLiteral("quit") : QStringLiteral("show");
        if (!bedwise::app::SingleInstance::ask(settings.dataDirectory, request, kAskRunningLimitMs))
          std::fprintf(stderr, "bedwise: Bedwise is already running on %s and did not answer\n",
                       qPrintable(settings.dataDirectory));
        return 0;
      }
      case bedwise::app::SingleInstance::Claim::Owner:
        if (launch.quit) {
          std::fprintf(stderr, "bedwise: Bedwise is not running on %s\n", qPrintable(settings.dataDirectory));
          return 0;
        }
        break;
    }
  }

  if (settings.usesEmbeddedService()) {
    QString error;
    if (!bedwise::app::ensureEmbeddedCredentials(settings, &error)) {
      std::fprintf(stderr, "bedwise: %s\n", qPrintable(error));
      return 1;
    }
  }

  if (resolved.command != bedwise::app::RecordCommand::None) {
    QCoreApplication core(qtArgc, argv);  // the HTTPS module is found beside the program
    bedwise::platform::routeCoreLogToQt();
    const int status = bedwise::app::runRecordCommand(settings, resolved.command, resolved.commandFile);
    std::fflush(nullptr);
    std::_Exit(status);
  }

  // The window's first frame kept by the last start, read while the application object is made; it
  // is shown if it was taken in the look this start has (see Shell::startBehindLaunchFrame).
  std::future<bedwise::app::launchframe::Kept> kept;
  if (!launch.background) {
    kept = std::async(std::launch::async, [path = bedwise::app::launchframe::pathIn(settings.dataDirectory)] {
      bedwise::app::launchframe::Kept frame = bedwise::app::launchframe::readKept(path);
      frame.frame.convertTo(QImage::Format_ARGB32_Premultiplied);  // the window's own pixel format
      return frame;
    });
  }

  // One thread beside the window's: it reads the font configuration, which the window's first text
  // needs, then opens the embedded service's database, which the window needs once it is made. A
  // remote server's HTTPS module is found beside the program, which needs the application object:
  // that connection starts opening once the theme is applied.
  std::future<bedwise::app::OpenedRecordConnection> opening;
  if (settings.usesEmbeddedService()) {
    opening =
        bedwise::app::openRecordConnectionInBackground(settings, [] { bedwise::platform::readFontConfiguration(); });
  } else {
    bedwise::platform::startReadingFontConfiguration();
  }
  bedwise::app::startupTrace("settings");
  QApplication app(qtArgc, argv);
  bedwise::platform::routeCoreLogToQt();
  bedwise::app::startupTrace("QApplication");
  QApplication::setApplicationName(QStringLiteral("bedwise"));
  QApplication::setApplicationDisplayName(QStringLiteral("Bedwise"));
  QApplication::setApplicationVersion(QStringLiteral(BEDWISE_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(BEDWISE_DESKTOP_ID));
  bedwise::platform::installTranslations(app, QLocale::system());
  // The night design on a dark desktop, the day design on a light one, in the desktop's font size.
  auto* themes = new bedwise::platform::ThemeManager(bedwise::platform::bundledStyleSheet(), &app);
  themes->start();
  // After the theme: loading the HTTPS module and the D-Bus library both hold the dynamic loader.
  if (!opening.valid()) opening = bedwise::app::openRecordConnectionInBackground(settings);
  bedwise::app::startupTrace("theme");

  bedwise::app::Shell shell(settings);
  if (opening.valid()) shell.setOpening(std::move(opening));
  if (kept.valid()) shell.setKeptLaunchFrame(std::move(kept));
  shell.setStartInBackground(launch.background);
  instance.listen();
  QObject::connect(&instance, &bedwise::app::SingleInstance::showRequested, &shell, &bedwise::app::Shell::showWindow);
  QObject::connect(&instance, &bedwise::app::SingleInstance::quitRequested, &shell, &bedwise::app::Shell::requestQuit);
  // A logout, a shutdown or Ctrl+C quits as Quit does, without asking: the session is ending.
  auto* quitSignals = new bedwise::app::QuitSignals(&app);
  QObject::connect(quitSignals, &bedwise::app::QuitSignals::received, &shell, &bedwise::app::Shell::quitOnSignal);
  QObject::connect(&shell, &bedwise::app::Shell::startupFinished, &instance,
                   &bedwise::app::SingleInstance::takeBusName);
  const auto fail = [](const QString& error) {
    std::fprintf(stderr, "bedwise: %s\n", qPrintable(error));
    // Nothing was stored. Left at once, as at the end: pictures may still be decoding on another
    // thread, which static destructors must not pull the resources from under.
    std::fflush(nullptr);
    std::_Exit(1);
  };
  QString error;
  if (!shell.startBehindLaunchFrame(&error)) fail(error);
  QObject::connect(&shell, &bedwise::app::Shell::startFailed, &app, fail);

  // For bench/startup.sh: the times to the first frame (the launch frame, when there is one) and to
  // the home screen's own first frame; it quits once the start is finished.
  if (qEnvironmentVariableIsSet("BEDWISE_EXIT_AT_FIRST_PAINT")) {
    auto firstPrinted = std::make_shared<bool>(false);
    const auto first = [started, firstPrinted] {
      if (std::exchange(*firstPrinted, true)) return;
      bedwise::app::printFirstFrame(started);
    };
    QObject::connect(shell.window(), &bedwise::app::MainWindow::launchFramePainted, &app, first);
    QObject::connect(shell.window(), &bedwise::app::MainWindow::homeFirstPainted, &app, [started, first] {
      first();
      bedwise::app::printFirstFrame(started, "home-paint");
    });
    QObject::connect(&shell, &bedwise::app::Shell::startupFinished, &app, &QApplication::quit);
  }
  const QString shots = qEnvironmentVariable("BEDWISE_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    auto* tour = new bedwise::app::ScreenshotTour(shell, shots, qEnvironmentVariable("BEDWISE_SCREENSHOT_TOUR"), &app);
    // Once the window is built (behind a launch frame, a moment after the start).
    QObject::connect(&shell, &bedwise::app::Shell::startupFinished, tour, &bedwise::app::ScreenshotTour::start);
  }

  const int status = QApplication::exec();
  if (!shell.finishSaves(kQuitSaveLimitMs) && !shell.lostChanges().isEmpty() &&
      !qEnvironmentVariableIsSet("BEDWISE_EXIT_AT_FIRST_PAINT")) {
    // Said where the person looks, not only on stderr; it closes by itself so quitting never hangs.
    QMessageBox lost(QMessageBox::Warning, QStringLiteral("Bedwise"), shell.lostChanges(), QMessageBox::Ok);
    lost.setAccessibleName(QCoreApplication::translate("bedwise::app::Shell", "Changes not saved"));
    QTimer::singleShot(kLostChangesShownMs, &lost, &QMessageBox::accept);
    lost.exec();
  }
  // Everything is stored. Qt Multimedia 6.4's sample cache can deadlock in its static destructor
  // while a sound is still being decoded, so leave without running destructors.
  std::fflush(nullptr);
  std::_Exit(status);
}
