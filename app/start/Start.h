#pragma once
// The steps of a start of Bedwise, in the order main() takes them. Each step that may end the
// program gives the exit status to end with; none to go on.
#include <QString>

#include <future>
#include <optional>

#include "app/record/RecordConnection.h"
#include "app/start/DeploymentSettings.h"
#include "app/start/LaunchFrame.h"

class QApplication;

namespace bedwise::app {

class Shell;
class SingleInstance;

namespace start {

// The settings from the arguments, the environment and the configuration file. Every warning is
// said first; --help, --version and a refusal end here, with no display needed.
std::optional<int> readSettings(int argc, char** argv, SettingsResult& resolved);

// One Bedwise per data directory: a later start hands its request ("show", "quit") to the running
// one and ends. Record commands are no start of Bedwise and run beside it.
std::optional<int> claimDataDirectory(SingleInstance& instance, const SettingsResult& resolved);

// The embedded service's credentials, made on the first start; then a record command, if one was
// asked for, runs and ends the program.
std::optional<int> prepareRecordService(DeploymentSettings& settings, const SettingsResult& resolved, char** argv);

// What the window needs, begun on other threads before the application object is made: the kept
// launch frame, the font configuration and the embedded service's database.
struct EarlyWork {
  std::future<launchframe::Kept> keptFrame;
  std::future<OpenedRecordConnection> opening;
};
EarlyWork beginEarlyWork(const DeploymentSettings& settings, const LaunchRequest& launch);

// Names, translations and the design of the desktop; then a remote server's connection starts opening.
void setUpApplication(QApplication& app, const DeploymentSettings& settings, EarlyWork& early);

// Later starts, the desktop and the session's end reach the running Bedwise through these.
void answerRequests(SingleInstance& instance, Shell& shell, QApplication& app);

// Ends the program at once with the reason on stderr: nothing was stored.
[[noreturn]] void fail(const QString& error);

// At the end: waits for the saves, and says where the person looks what did not reach the service.
void finishSaves(Shell& shell);

// Leaves without running static destructors, everything stored (see the comment at its call).
[[noreturn]] void leave(int status);

// Qt is given the program's name only: every argument is Bedwise's.
extern int qtArgc;

}  // namespace start
}  // namespace bedwise::app
