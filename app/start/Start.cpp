#include "app/start/Start.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "app/Shell.h"
#include "app/record/RecordCommands.h"
#include "app/start/QuitSignals.h"
#include "app/start/SingleInstance.h"
#include "app/start/StartupTrace.h"
#include "platform/Fonts.h"
#include "platform/LogCategories.h"
#include "platform/Theme.h"
#include "platform/Translations.h"

namespace bedwise::app::start {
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

void say(const QString& text) { std::fprintf(stderr, "bedwise: %s\n", qPrintable(text)); }

}  // namespace

// Not even a value such as "--data-dir -reverse" is taken by Qt as its own.
int qtArgc = 1;

std::optional<int> readSettings(int argc, char** argv, SettingsResult& resolved) {
  resolved = resolveDeploymentSettings(argumentsOf(argc, argv), QProcessEnvironment::systemEnvironment());
  for (const QString& w : resolved.warnings) say(w);
  switch (resolved.action) {
    case SettingsResult::Action::ShowHelp:
    case SettingsResult::Action::ShowVersion:
      std::fputs(qPrintable(resolved.message), stdout);
      if (!resolved.message.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
      return 0;
    case SettingsResult::Action::Refuse: say(resolved.message); return 2;
    case SettingsResult::Action::Run: break;
  }
  QString error;
  if (!prepareDataDirectory(resolved.settings.dataDirectory, &error)) {
    say(error);
    return 1;
  }
  return std::nullopt;
}

std::optional<int> claimDataDirectory(SingleInstance& instance, const SettingsResult& resolved) {
  if (resolved.command != RecordCommand::None) return std::nullopt;
  const LaunchRequest& launch = resolved.launch;
  const QString& dataDirectory = resolved.settings.dataDirectory;
  QString error;
  switch (instance.claim(&error)) {
    case SingleInstance::Claim::Failed: say(error); return 1;
    case SingleInstance::Claim::AlreadyRunning: {
      if (launch.background) return 0;  // a login start while one runs already
      const QString request = launch.quit ? QStringLiteral("quit") : QStringLiteral("show");
      if (!SingleInstance::ask(dataDirectory, request, kAskRunningLimitMs))
        say(QStringLiteral("Bedwise is already running on %1 and did not answer").arg(dataDirectory));
      return 0;
    }
    case SingleInstance::Claim::Owner:
      if (launch.quit) {
        say(QStringLiteral("Bedwise is not running on %1").arg(dataDirectory));
        return 0;
      }
      break;
  }
  return std::nullopt;
}

std::optional<int> prepareRecordService(DeploymentSettings& settings, const SettingsResult& resolved, char** argv) {
  QString error;
  if (settings.usesEmbeddedService() && !ensureEmbeddedCredentials(settings, &error)) {
    say(error);
    return 1;
  }
  if (resolved.command == RecordCommand::None) return std::nullopt;
  QCoreApplication core(qtArgc, argv);  // the HTTPS module is found beside the program
  platform::routeCoreLogToQt();
  const int status = runRecordCommand(settings, resolved.command, resolved.commandFile);
  std::fflush(nullptr);
  std::_Exit(status);
}

EarlyWork beginEarlyWork(const DeploymentSettings& settings, const LaunchRequest& launch) {
  EarlyWork early;
  // The window's first frame kept by the last start, read while the application object is made; it
  // is shown if it was taken in the look this start has (see Shell::startBehindLaunchFrame).
  if (!launch.background) {
    early.keptFrame = std::async(std::launch::async, [dir = settings.dataDirectory] {
      launchframe::Kept frame = launchframe::readKept(launchframe::pathIn(dir));
      frame.frame.convertTo(QImage::Format_ARGB32_Premultiplied);  // the window's own pixel format
      frame.homeView = launchframe::readHomeView(dir);
      return frame;
    });
  }
  // One thread beside the window's: it reads the font configuration, which the window's first text
  // needs, then opens the embedded service's database, which the window needs once it is made. A
  // remote server's HTTPS module is found beside the program, which needs the application object:
  // that connection starts opening once the theme is applied.
  if (settings.usesEmbeddedService()) {
    early.opening = openRecordConnectionInBackground(settings, [] { platform::readFontConfiguration(); });
  } else {
    platform::startReadingFontConfiguration();
  }
  return early;
}

void setUpApplication(QApplication& app, const DeploymentSettings& settings, EarlyWork& early) {
  platform::routeCoreLogToQt();
  startupTrace("QApplication");
  QApplication::setApplicationName(QStringLiteral("bedwise"));
  QApplication::setApplicationDisplayName(QStringLiteral("Bedwise"));
  QApplication::setApplicationVersion(QStringLiteral(BEDWISE_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(BEDWISE_DESKTOP_ID));
  platform::installTranslations(app, QLocale::system());
  // The night design on a dark desktop, the day design on a light one, in the desktop's font size.
  auto* themes = new platform::ThemeManager(platform::bundledStyleSheet(), &app);
  themes->start();
  // After the theme: loading the HTTPS module and the D-Bus library both hold the dynamic loader.
  // The first look at the system's time zone on this thread registers a thread-local destructor,
  // which takes the loader's lock too: taken now, it does not wait some 20 ms for the HTTPS module
  // while the window is being made (the clock's watch for jumps looks at it then).
  (void)QTimeZone::systemTimeZone();
  if (!early.opening.valid()) early.opening = openRecordConnectionInBackground(settings);
  startupTrace("theme");
}

void answerRequests(SingleInstance& instance, Shell& shell, QApplication& app) {
  instance.listen();
  QObject::connect(&instance, &SingleInstance::showRequested, &shell, &Shell::showWindow);
  QObject::connect(&instance, &SingleInstance::quitRequested, &shell, &Shell::requestQuit);
  // A logout, a shutdown or Ctrl+C quits as Quit does, without asking: the session is ending.
  auto* quitSignals = new QuitSignals(&app);
  QObject::connect(quitSignals, &QuitSignals::received, &shell, &Shell::quitOnSignal);
  QObject::connect(&shell, &Shell::startupFinished, &instance, &SingleInstance::takeBusName);
}

void fail(const QString& error) {
  say(error);
  // Nothing was stored. Left at once, as at the end: pictures may still be decoding on another
  // thread, which static destructors must not pull the resources from under.
  leave(1);
}

void finishSaves(Shell& shell) {
  if (shell.finishSaves(kQuitSaveLimitMs) || shell.lostChanges().isEmpty() ||
      qEnvironmentVariableIsSet("BEDWISE_EXIT_AT_FIRST_PAINT"))
    return;
  // Said where the person looks, not only on stderr; it closes by itself so quitting never hangs.
  QMessageBox lost(QMessageBox::Warning, QStringLiteral("Bedwise"), shell.lostChanges(), QMessageBox::Ok);
  lost.setAccessibleName(QCoreApplication::translate("bedwise::app::Shell", "Changes not saved"));
  QTimer::singleShot(kLostChangesShownMs, &lost, &QMessageBox::accept);
  lost.exec();
}

void leave(int status) {
  // Everything is stored. Qt Multimedia 6.4's sample cache can deadlock in its static destructor
  // while a sound is still being decoded, so leave without running destructors.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace bedwise::app::start
