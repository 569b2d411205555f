/*
 * Turns the command line, the environment and the settings file into one checked SettingsResult,
 * and makes the embedded service's credentials. Each source is read into a Layer holding only what
 * that source names, and resolveDeploymentSettings() applies the layers over the defaults from
 * weakest to strongest, so the last one applied wins. Checks run on the merged values, not on each
 * source, and the first failure ends in a refusal. Resolving writes nothing to disk;
 * prepareDataDirectory() and ensureEmbeddedCredentials() do, and they need the absolute data
 * directory that resolving leaves in the settings.
 */
#include "app/start/DeploymentSettings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "config/Loopback.h"
#include "config/SettingsFile.h"
#include "files/PrivateFiles.h"
#include "platform/CreateOnce.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <stdexcept>

namespace bedwise::app {
namespace {

// The settings by their config-file names; flags are "--" + name, variables BEDWISE_ + upper.
enum class Key { Server, AppId, ClientKey, ArticleUrl, DataDir, CaFile };
// The settings file lookup, the parser's options and takesValue() all work from this table. A new
// setting goes here, and also into apply() and the variable list in readEnvironment(), which are
// kept separately.
const std::map<QString, Key>& keysByName() {
  static const std::map<QString, Key> keys{
      {QStringLiteral("server"), Key::Server},        {QStringLiteral("app-id"), Key::AppId},
      {QStringLiteral("client-key"), Key::ClientKey}, {QStringLiteral("article-url"), Key::ArticleUrl},
      {QStringLiteral("data-dir"), Key::DataDir},     {QStringLiteral("ca-file"), Key::CaFile},
  };
  return keys;
}

// The names are at once the option names and the words used in error messages; each takes a file
// name as its value.
const std::map<QString, RecordCommand>& recordCommandsByName() {
  static const std::map<QString, RecordCommand> commands{
      {QStringLiteral("export"), RecordCommand::Export},
      {QStringLiteral("export-csv"), RecordCommand::ExportCsv},
      {QStringLiteral("import"), RecordCommand::Import},
  };
  return commands;
}

// A key missing from the map means that the source says nothing about it, and the weaker layer's
// value stays. A key present with an empty value does replace it.
struct Layer {
  std::map<Key, QString> values;
};

// Overwrites just the fields named in the layer, so the order of the calls is the order of
// priority.
void apply(DeploymentSettings& s, const Layer& layer) {
  for (const auto& [key, value] : layer.values) {
    switch (key) {
      case Key::Server: s.serverAddress = value; break;
      case Key::AppId: s.applicationId = value; break;
      case Key::ClientKey: s.clientKey = value; break;
      case Key::ArticleUrl: s.articleAddress = value; break;
      case Key::DataDir: s.dataDirectory = value; break;
      case Key::CaFile: s.caFile = value; break;
    }
  }
}

// Only the person's own home is expanded: with home /home/u, "~/data" becomes "/home/u" + "/data",
// while "~other/data" is returned as it is.
QString expandHome(const QString& path, const QString& home) {
  if (path == QLatin1String("~")) return home;
  if (path.startsWith(QLatin1String("~/"))) return home + path.mid(1);
  return path;
}

// Identifiers travel in HTTP headers: printable ASCII without spaces keeps them from splitting one.
bool isHeaderSafe(const QString& value) {
  // An empty value fails here too, so callers for whom empty means "not given" test for that
  // first.
  if (value.isEmpty() || value.size() > 256) return false;
  for (const QChar c : value)
    if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
  return true;
}

// The settings file's lines for the application's names; the file's warnings go to `warnings`.
// Nothing, with the reason in `error`, when the file is there but cannot be read: settings the
// person wrote down are never ignored without a word.
std::optional<Layer> readConfigFile(const QString& path, const QString& home, QStringList& warnings, QString* error) {
  const config::SettingsFile file = config::readSettingsFile(QFile::encodeName(path).toStdString());
  for (const std::string& w : file.warnings) warnings << QString::fromStdString(w);
  if (!file.error.empty()) {
    *error = QString::fromStdString(file.error);
    return std::nullopt;
  }
  Layer layer;
  // Walks the known names rather than the file's lines, so a name this table lacks never reaches
  // the layer.
  for (const auto& [name, key] : keysByName()) {
    const std::string* value = file.find(name.toStdString());
    if (!value) continue;
    const QString text = QString::fromStdString(*value);
    // Only the two path settings get the tilde treatment. resolveDeploymentSettings() expands the
    // winning path once more, for values from the environment and the flags; a path that no longer
    // starts with a tilde passes through that unchanged.
    layer.values[key] = key == Key::DataDir || key == Key::CaFile ? expandHome(text, home) : text;
  }
  return layer;
}

Layer readEnvironment(const QProcessEnvironment& env) {
  Layer layer;
  const std::pair<const char*, Key> vars[] = {
      {"BEDWISE_SERVER", Key::Server},        {"BEDWISE_APP_ID", Key::AppId},
      {"BEDWISE_CLIENT_KEY", Key::ClientKey}, {"BEDWISE_ARTICLE_URL", Key::ArticleUrl},
      {"BEDWISE_DATA_DIR", Key::DataDir},     {"BEDWISE_CA_FILE", Key::CaFile},
  };
  for (const auto& [name, key] : vars) {
    const QString n = QString::fromLatin1(name);
    // Tests for presence, not for content: BEDWISE_SERVER set to nothing still overrides a server
    // from the file, and so selects the embedded service.
    if (env.contains(n)) layer.values[key] = env.value(n);
  }
  return layer;
}

// ---- the command line ----

const QStringList kFlagNames{QStringLiteral("background"), QStringLiteral("quit")};

// What parseCommandLine() found. With help or version set the rest is left at its defaults, and
// with an error set the other fields may be filled only in part, so those are looked at first.
struct CommandLine {
  bool help = false;
  bool version = false;
  QString error;  // the first thing wrong with it; empty when it is fine
  Layer flags;
  RecordCommand command = RecordCommand::None;
  QString commandFile;
  LaunchRequest launch;
};

// True for options that consume the next argument; --background, --quit, --help and --version do
// not.
bool takesValue(const QString& name) {
  return keysByName().count(name) != 0 || recordCommandsByName().count(name) != 0;
}

// What QCommandLineParser leaves to its caller: an argument with one dash other than -h and -v
// (Qt's own options included, which Bedwise does not pass on), and a value option at the very end.
QString singleDashOrMissingValue(const QStringList& arguments) {
  // Steps through the arguments as the parser does, so that an option's value is not mistaken for
  // an option: in "--export -x.json" the second word is a file name and must not be refused.
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    // Everything after a bare "--" is positional, and parseCommandLine() refuses that by itself.
    if (arg == QLatin1String("--")) return {};
    if (arg.startsWith(QLatin1String("--"))) {
      const QString name = arg.mid(2).section(QLatin1Char('='), 0, 0);
      // "--server=URL" carries its value along, so the next argument is looked at in its own
      // right; "--server URL" uses up two.
      if (!arg.contains(QLatin1Char('=')) && takesValue(name)) {
        if (i + 1 == arguments.size()) return QStringLiteral("--%1 needs a value").arg(name);
        ++i;  // the value, whatever it looks like
      }
      continue;
    }
    // Plain words and a lone "-" are no options; the check for positional arguments deals with
    // them.
    if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) continue;
    if (arg == QLatin1String("-h") || arg == QLatin1String("-v")) continue;
    return QStringLiteral(
               "unknown option %1: Bedwise's options start with --, apart from -h and -v (see --help); "
               "Qt's own options are not taken, set them through Qt's environment variables "
               "(QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, ...)")
        .arg(arg.section(QLatin1Char('='), 0, 0));
  }
  return {};
}

CommandLine parseCommandLine(const QStringList& arguments) {
  CommandLine line;
  QCommandLineParser parser;
  // "-name" read as one name, never as the letters -n -a -m -e, so that the refusal names it.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  parser.addOption(help);
  parser.addOption(version);
  // The third argument, the value's name, is what makes the parser expect a value; the flags below
  // are added without one.
  for (const auto& [name, key] : keysByName()) parser.addOption(QCommandLineOption(name, QString(), name));
  for (const auto& [name, command] : recordCommandsByName())
    parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("file")));
  for (const QString& name : kFlagNames) parser.addOption(QCommandLineOption(name));

  // parse() only reports, where process() would print and exit by itself. The parser skips the
  // first entry as the program's name, which `arguments` does not have, so one is put in front.
  const bool parsed = parser.parse(QStringList{QStringLiteral("bedwise")} + arguments);
  // --help and --version win over everything, even over a command line that is otherwise wrong.
  line.help = parser.isSet(help);
  line.version = parser.isSet(version);
  // Returns before any check, so the error stays empty.
  if (line.help || line.version) return line;

  // Runs before the parser's own findings are used: in the long-option mode chosen above, "-server
  // URL" would otherwise be accepted as --server, and "-platform" reported with two dashes. Each
  // later check runs only while no error is set, so the first one found is the one told.
  line.error = singleDashOrMissingValue(arguments);
  if (line.error.isEmpty() && !parser.unknownOptionNames().isEmpty())
    line.error = QStringLiteral("unknown option --%1 (see --help)").arg(parser.unknownOptionNames().constFirst());
  if (line.error.isEmpty() && !parsed) line.error = parser.errorText() + QStringLiteral(" (see --help)");
  if (line.error.isEmpty() && !parser.positionalArguments().isEmpty())
    line.error = QStringLiteral("unexpected argument '%1': every setting is given as --name VALUE (see --help)")
                     .arg(parser.positionalArguments().constFirst());
  if (!line.error.isEmpty()) return line;

  // Only options really given enter the layer; an unset one would otherwise wipe out the
  // environment's value with an empty string. For a repeated option value() gives the last one.
  for (const auto& [name, key] : keysByName())
    if (parser.isSet(name)) line.flags.values[key] = parser.value(name);
  int commands = 0;
  for (const auto& [name, command] : recordCommandsByName()) {
    const QStringList files = parser.values(name);
    // Counts occurrences, not kinds: "--export a.json --export b.json" makes two and is refused
    // below, just like --export together with --import.
    commands += static_cast<int>(files.size());
    if (files.isEmpty()) continue;
    // Reached by "--export=" or an empty quoted argument, which the parser accepts as a value.
    if (files.constLast().isEmpty()) {
      line.error = QStringLiteral("--%1 needs a file name").arg(name);
      return line;
    }
    line.command = command;
    line.commandFile = files.constLast();
  }
  if (commands > 1) line.error = QStringLiteral("give one of --export, --export-csv and --import at a time");
  // The indexes follow the order of kFlagNames: background first, quit second. Reordering that
  // list would swap the two.
  line.launch.background = parser.isSet(kFlagNames[0]);
  line.launch.quit = parser.isSet(kFlagNames[1]);
  return line;
}

// ---- credentials ----

// Read when it is there, otherwise made; two starts at once on a fresh directory agree on one
// value (the file is created with mode 0600 and linked into place whole).
bool ensureCredential(const QString& path, QString& value, QString* error) {
  std::optional<QByteArray> held;
  // exists() follows links and is false for a dangling one. Asking isSymLink() as well sends such
  // a link to the reading branch instead of treating the credential as not yet made.
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    held = platform::readSmallOwnFile(path, error);
    if (!held) return false;
    // Tighten a file someone loosened; the content is a secret. (It is a regular file, read
    // without following a link, so this changes nothing outside the data directory.)
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  } else {
    std::string made;
    try {
      // A std::runtime_error from here becomes a reason and a false return, the same way of
      // failing as everywhere else in this function.
      made = config::makeCredential();
    } catch (const std::runtime_error& e) {
      *error = QString::fromStdString(e.what());
      return false;
    }
    // What comes back is used, not `made`: another start may have put its own value in place
    // first.
    held = platform::createOrRead(path, QByteArray::fromStdString(made) + '\n', error);
    if (!held) return false;
  }
  // Takes off the newline written above, and white space an editor may have left around the value.
  const QByteArray text = held->trimmed();
  // Checked for a value just made as well as for one read. A file with other content is left as it
  // is, and the message gives its path but not what it holds.
  if (!config::isCredential(text.toStdString())) {
    *error = QStringLiteral("%1 does not hold %2 letters and digits; remove it to make a new one")
                 .arg(path)
                 .arg(kCredentialLength);
    return false;
  }
  // Assigned only on success, so a failure leaves the caller's value untouched.
  value = QString::fromLatin1(text);
  return true;
}

}  // namespace

bool isAcceptableServerAddress(const QString& address, QString* reason) {
  // Strict mode reports a malformed address as invalid instead of repairing it, so what is checked
  // is what was written.
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    // The reason is optional here: a caller that wants only the yes or no passes null.
    if (reason) *reason = QStringLiteral("the server address '%1' is not an http(s) address with a host").arg(address);
    return false;
  }
  if (!url.userInfo().isEmpty()) {
    // This message leaves out the address, since it would show the password.
    if (reason) *reason = QStringLiteral("the server address must not carry a user name or password");
    return false;
  }
  if (scheme == QLatin1String("http") && !config::isLoopbackHost(url.host().toStdString())) {
    if (reason)
      *reason = QStringLiteral("refusing plain http to %1: the client key would travel unencrypted; use https://")
                    .arg(url.host());
    return false;
  }
  return true;
}

SettingsResult resolveDeploymentSettings(const QStringList& arguments, const QProcessEnvironment& env) {
  SettingsResult result;
  // A refusal keeps the warnings gathered before it, so that all of them are said.
  auto refuse = [&result](QString message) {
    result.action = SettingsResult::Action::Refuse;
    result.message = std::move(message);
    return result;
  };
  const QString home = env.value(QStringLiteral("HOME"));

  // The command line first: --help and --version need no settings file (the manual page is made
  // from --help at build time, whatever the builder's own settings say).
  CommandLine line = parseCommandLine(arguments);
  if (line.help) {
    result.action = SettingsResult::Action::ShowHelp;
    result.message = usageText();
    return result;
  }
  if (line.version) {
    result.action = SettingsResult::Action::ShowVersion;
    result.message = QStringLiteral("bedwise %1").arg(QStringLiteral(BEDWISE_VERSION));
    return result;
  }
  result.command = line.command;
  result.commandFile = line.commandFile;
  result.launch = line.launch;

  DeploymentSettings& s = result.settings;
  // The defaults form the weakest layer and are set before any source is applied.
  s.articleAddress = QString::fromLatin1(kDefaultArticleAddress);
  const std::string dataHome = config::xdgBaseDirectory(env.value(QStringLiteral("XDG_DATA_HOME")).toStdString(),
                                                        home.toStdString(), ".local/share");
  // With no base directory the field stays empty. That is no failure yet, because a stronger layer
  // may still name a directory; it is judged after merging.
  if (!dataHome.empty()) s.dataDirectory = QString::fromStdString(dataHome) + QStringLiteral("/bedwise");

  const std::string configPath =
      config::settingsFilePath(env.value(QStringLiteral("XDG_CONFIG_HOME")).toStdString(), home.toStdString());
  if (!configPath.empty()) {
    const QString path = QString::fromStdString(configPath);
    QString error;
    const std::optional<Layer> layer = readConfigFile(path, home, result.warnings, &error);
    if (!layer) {
      // Recorded on a refusal too, so the result tells which file could not be read.
      s.configFile = path;
      return refuse(error);
    }
    // A missing file gives an empty layer rather than an error; the path is then left empty to
    // show that nothing was read.
    if (QFileInfo::exists(path)) s.configFile = path;
    apply(s, *layer);
  }
  // Held back until the settings file has been read, so that a refusal over the command line still
  // brings the file's warnings along.
  if (!line.error.isEmpty()) return refuse(line.error);
  // Environment before flags: swapped, a variable would override what was typed for this one
  // start.
  apply(s, readEnvironment(env));
  apply(s, line.flags);

  // "embedded" names the built-in service explicitly, to override a server from the config file.
  if (s.serverAddress.trimmed() == QLatin1String("embedded")) s.serverAddress.clear();
  // An address of nothing but spaces becomes empty here, and so means the embedded service as
  // well.
  s.serverAddress = s.serverAddress.trimmed();

  // Must come before the path is made absolute: an empty path would turn into the current
  // directory.
  if (s.dataDirectory.isEmpty())
    return refuse(QStringLiteral("no data directory: HOME is not set; give --data-dir or BEDWISE_DATA_DIR"));
  // A relative path counts from the working directory: "data" given in /srv becomes /srv/data.
  // Later steps can then use it wherever the process moves.
  s.dataDirectory = QDir::cleanPath(QDir().absoluteFilePath(expandHome(s.dataDirectory, home)));

  if (!s.usesEmbeddedService()) {
    QString reason;
    if (!isAcceptableServerAddress(s.serverAddress, &reason)) return refuse(reason);
    // Credentials are made up only for the embedded service; a remote one has to be given the pair
    // it knows.
    if (s.applicationId.isEmpty() || s.clientKey.isEmpty())
      return refuse(
          QStringLiteral("a server address needs an application id and a client key "
                         "(--app-id/--client-key, BEDWISE_APP_ID/BEDWISE_CLIENT_KEY or bedwise.conf)"));
  }
  // Empty passes at this point, since the embedded service's pair may still have to be made by
  // ensureEmbeddedCredentials().
  if (!s.applicationId.isEmpty() && !isHeaderSafe(s.applicationId))
    return refuse(QStringLiteral("the application id must be printable characters without spaces"));
  if (!s.clientKey.isEmpty() && !isHeaderSafe(s.clientKey))
    return refuse(QStringLiteral("the client key must be printable characters without spaces"));
  // Only one of the pair given for the embedded service: the other would not match what it accepts.
  if (s.usesEmbeddedService() && s.applicationId.isEmpty() != s.clientKey.isEmpty())
    return refuse(QStringLiteral("give both an application id and a client key, or neither"));

  // An empty path is left alone, as making it absolute would lose its meaning of "use the system's
  // store".
  if (!s.caFile.isEmpty()) {
    s.caFile = QDir::cleanPath(QDir().absoluteFilePath(expandHome(s.caFile, home)));
    const QFileInfo ca(s.caFile);
    if (!ca.isFile() || !ca.isReadable())
      return refuse(QStringLiteral("the CA file %1 is not a readable file").arg(s.caFile));
    // Without effect but harmless, so it earns a warning and the start goes on. An unreadable file
    // has been refused above, even for the embedded service.
    if (s.usesEmbeddedService())
      result.warnings << QStringLiteral("--ca-file is for a remote record service; the built-in one needs none");
  }

  // The same test of scheme and host as for the server, but plain http is accepted for any host.
  const QUrl article(s.articleAddress, QUrl::StrictMode);
  const QString articleScheme = article.scheme().toLower();
  if (!article.isValid() || article.host().isEmpty() ||
      (articleScheme != QLatin1String("https") && articleScheme != QLatin1String("http")))
    return refuse(QStringLiteral("the article address '%1' is not an http(s) address").arg(s.articleAddress));
  // The action is still Run, its default, because every refusal has returned earlier.
  return result;
}

bool prepareDataDirectory(const QString& dataDirectory, QString* error) {
  std::string why;
  // encodeName() gives the path in the bytes the file system uses, so names outside ASCII reach
  // the right folder.
  if (files::preparePrivateDirectory(QFile::encodeName(dataDirectory).toStdString(), &why)) return true;
  *error = QString::fromStdString(why);
  return false;
}

bool ensureEmbeddedCredentials(DeploymentSettings& settings, QString* error) {
  // With both given nothing on disk is touched. One given alone does not get this far after
  // resolveDeploymentSettings(), which refuses it; here it would be replaced by the stored value.
  if (!settings.applicationId.isEmpty() && !settings.clientKey.isEmpty()) return true;
  // The directory comes first: the credential files are created inside it, and it has to be
  // private before a secret is put there.
  if (!prepareDataDirectory(settings.dataDirectory, error)) return false;
  const QDir d(settings.dataDirectory);
  // The key is not attempted when the identifier fails. If only the key fails, the identifier's
  // file stays, and the next start reads it and makes just what is lacking.
  return ensureCredential(d.filePath(QStringLiteral("application-id")), settings.applicationId, error) &&
         ensureCredential(d.filePath(QStringLiteral("client-key")), settings.clientKey, error);
}

QString usageText() {
  return QStringLiteral(
      "Usage: bedwise [options]\n"
      "Keeps a consistent sleep schedule: sleep debt, bedtime countdown and a wake-up alarm.\n"
      "\n"
      "Options (each also BEDWISE_<NAME> in the environment, or name=value in\n"
      "$XDG_CONFIG_HOME/bedwise/bedwise.conf; flags win over the environment, which wins over the file):\n"
      "  --server URL        record service address (https://, or http:// on loopback only);\n"
      "                      'embedded' or none: the built-in service in the data directory\n"
      "  --app-id ID         application id for the record service\n"
      "  --client-key KEY    client key for the record service (never printed)\n"
      "  --data-dir DIR      where Bedwise keeps its data (default $XDG_DATA_HOME/bedwise)\n"
      "  --ca-file FILE      trust the certificate authorities in FILE (PEM) for the record service\n"
      "                      alone, e.g. a private CA; the system's store is not consulted then\n"
      "  --article-url URL   the learn-more article\n"
      "  --background        start without the window, only to ring the alarms (used at login)\n"
      "  --quit              ask the Bedwise running on the data directory to quit\n"
      "\n"
      "Record commands (run without a window, then quit):\n"
      "  --export FILE.json      write the whole record to a JSON backup\n"
      "  --export-csv FILE.csv   write the fourteen-night history as CSV\n"
      "  --import FILE.json      replace the record with a JSON backup; the record is first kept in\n"
      "                          DATA-DIR/backups/record-<time>.json, and a backup with anything\n"
      "                          off is refused whole\n"
      "\n"
      "  --help              show this text (also -h)\n"
      "  --version           show the version (also -v)\n"
      "\n"
      "Every other argument is refused, Qt's own options (-platform, -style, ...) too: set those\n"
      "through Qt's environment variables (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, ...). Names in\n"
      "bedwise.conf that neither bedwise nor bedwise-server knows are warned about and skipped.\n");
}

}  // namespace bedwise::app
