#pragma once
// Where Bedwise keeps its record and how it reaches the record service. Read, in rising priority,
// from built-in defaults, $XDG_CONFIG_HOME/bedwise/bedwise.conf (key=value), BEDWISE_* environment
// variables and command-line flags. The client key is a secret: no text made here contains it.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace bedwise::app {

inline constexpr const char* kDefaultArticleAddress = "https://www.nhlbi.nih.gov/health/sleep/why-sleep-important";
inline constexpr int kCredentialLength = 40;  // letters and digits

struct DeploymentSettings {
  QString serverAddress;   // empty = the embedded record service in dataDirectory
  QString applicationId;   // empty until resolved; for the embedded service made at first start
  QString clientKey;       // never printed or logged
  QString articleAddress;  // the learn-more article
  QString dataDirectory;   // absolute
  QString configFile;      // the file that was read, or empty when there was none

  bool usesEmbeddedService() const { return serverAddress.isEmpty(); }
};

// Work on the record from the command line, done without a window.
enum class RecordCommand { None, Export, ExportCsv, Import };

struct SettingsResult {
  enum class Action { Run, ShowHelp, ShowVersion, Refuse };
  Action action = Action::Run;
  RecordCommand command = RecordCommand::None;
  QString commandFile;  // the file the command writes or reads
  DeploymentSettings settings;
  QString message;       // help or version text, or why the settings were refused
  QStringList warnings;  // things worth telling on stderr that do not stop the program
};

// Resolves the settings from the arguments (argv without the program name; single-dash arguments
// are Qt's own and ignored here) and the environment (HOME, XDG_*, BEDWISE_*). Reads the config
// file but writes nothing.
SettingsResult resolveDeploymentSettings(const QStringList& arguments, const QProcessEnvironment& environment);

// For the embedded service with no identifier and key given: reads them from the data directory,
// or makes them (40 letters and digits each, from the system's cryptographic random source) and
// stores them there with mode 0600. Returns false with a reason when that fails.
bool ensureEmbeddedCredentials(DeploymentSettings& settings, QString* error);

// Whether a server address may be used: http(s) with a host; plain http only to a loopback host.
bool isAcceptableServerAddress(const QString& address, QString* reason);

QString usageText();

}  // namespace bedwise::app
