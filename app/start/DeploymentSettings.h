#pragma once
// Where Bedwise keeps its record and how it reaches the record service. Read, in rising priority,
// from built-in defaults, $XDG_CONFIG_HOME/bedwise/bedwise.conf (read by config/SettingsFile.h, as
// bedwise-server reads it), BEDWISE_* environment variables and command-line flags (through
// QCommandLineParser). The client key is a secret: no text made here contains it.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "config/Credentials.h"

namespace bedwise::app {

inline constexpr const char* kDefaultArticleAddress = "https://www.nhlbi.nih.gov/health/sleep/why-sleep-important";
inline constexpr int kCredentialLength = static_cast<int>(config::kCredentialLength);  // letters and digits

struct DeploymentSettings {
  QString serverAddress;   // empty = the embedded record service in dataDirectory
  QString applicationId;   // empty until resolved; for the embedded service made at first start
  QString clientKey;       // never printed or logged
  QString articleAddress;  // the learn-more article
  QString dataDirectory;   // absolute
  QString caFile;          // absolute; empty: the system's certificate store
  QString configFile;      // the file that was read, or empty when there was none

  bool usesEmbeddedService() const { return serverAddress.isEmpty(); }
};

// Work on the record from the command line, done without a window.
enum class RecordCommand { None, Export, ExportCsv, Import };

// How this start was asked to run: --background keeps the window closed (login autostart, the
// user service), --quit asks the running Bedwise to quit.
struct LaunchRequest {
  bool background = false;
  bool quit = false;
};

struct SettingsResult {
  enum class Action { Run, ShowHelp, ShowVersion, Refuse };
  Action action = Action::Run;
  RecordCommand command = RecordCommand::None;
  QString commandFile;  // the file the command writes or reads
  LaunchRequest launch;
  DeploymentSettings settings;
  QString message;  // help or version text, or why the settings were refused
  // Things worth telling on stderr that do not stop the program by themselves; kept with a
  // refusal too, and said before it.
  QStringList warnings;
};

// Resolves the settings from the arguments (argv without the program name) and the environment
// (HOME, XDG_*, BEDWISE_*). Every argument is Bedwise's: Qt's own options (-platform, -style, ...)
// are refused like any unknown option, and Qt is given none of them. --help and --version (-h, -v)
// win over everything and read no file. Reads the config file but writes nothing.
SettingsResult resolveDeploymentSettings(const QStringList& arguments, const QProcessEnvironment& environment);

// Makes the data directory if it is missing and makes sure it is the person's own (mode 0700): one
// owned by another user, writable by everyone or not a folder is refused with a message naming it.
bool prepareDataDirectory(const QString& dataDirectory, QString* error);

// For the embedded service with no identifier and key given: reads them from the data directory,
// or makes them (40 letters and digits each, from the system's cryptographic random source) and
// stores them there with mode 0600. Returns false with a reason when that fails.
bool ensureEmbeddedCredentials(DeploymentSettings& settings, QString* error);

// Whether a server address may be used: http(s) with a host; plain http only to a loopback host.
bool isAcceptableServerAddress(const QString& address, QString* reason);

QString usageText();

}  // namespace bedwise::app
