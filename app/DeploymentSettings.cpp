/*
 * Works out the deployment settings from four layers and, for the embedded service, supplies the
 * identifier and key. resolveDeploymentSettings reads the flags first but applies them last, after
 * the defaults, the config file and the environment, then checks the merged result; a problem ends
 * it with a Refuse result and a message. Each outside source becomes a Layer holding just the keys
 * it gave, so a higher one replaces single values. ensureEmbeddedCredentials belongs after a
 * successful resolve, because it needs the absolute data directory and relies on the pair being
 * both given or both empty.
 */
#include "app/DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include "platform/CreateOnce.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

namespace bedwise::app {
namespace {

// The settings by their config-file names; flags are "--" + name, variables BEDWISE_ + upper.
enum class Key { Server, AppId, ClientKey, ArticleUrl, DataDir };
// Shared by the flags and the config file. It returns a reference to one map, as callers compare
// an iterator from one call with end() from another. A new setting also needs a Key, a case in
// apply, a variable in readEnvironment and a line in usageText.
const std::map<QString, Key>& keysByName() {
  static const std::map<QString, Key> keys{
      {QStringLiteral("server"), Key::Server},        {QStringLiteral("app-id"), Key::AppId},
      {QStringLiteral("client-key"), Key::ClientKey}, {QStringLiteral("article-url"), Key::ArticleUrl},
      {QStringLiteral("data-dir"), Key::DataDir},
  };
  return keys;
}

// Kept apart from the settings so that commands work as flags alone: a line export=x in the config
// file is an unknown key and gets a warning.
const std::map<QString, RecordCommand>& recordCommandsByName() {
  static const std::map<QString, RecordCommand> commands{
      {QStringLiteral("export"), RecordCommand::Export},
      {QStringLiteral("export-csv"), RecordCommand::ExportCsv},
      {QStringLiteral("import"), RecordCommand::Import},
  };
  return commands;
}

struct Layer {
  std::map<Key, QString> values;
};

// Overwrites just the keys the layer holds, so the order of calls is the priority. If the file
// gives server and app-id and the environment gives app-id alone, the server stays from the file
// and the app-id comes from the environment.
void apply(DeploymentSettings& s, const Layer& layer) {
  for (const auto& [key, value] : layer.values) {
    switch (key) {
      case Key::Server: s.serverAddress = value; break;
      case Key::AppId: s.applicationId = value; break;
      case Key::ClientKey: s.clientKey = value; break;
      case Key::ArticleUrl: s.articleAddress = value; break;
      case Key::DataDir: s.dataDirectory = value; break;
    }
  }
}

// Handles the person's own home alone: with home /home/u, ~/sleep becomes /home/u/sleep, while
// ~other/sleep is returned unchanged.
QString expandHome(const QString& path, const QString& home) {
  if (path == QLatin1String("~")) return home;
  if (path.startsWith(QLatin1String("~/"))) return home + path.mid(1);
  return path;
}

// Identifiers travel in HTTP headers: printable ASCII without spaces keeps them from splitting one.
bool isHeaderSafe(const QString& value) {
  if (value.isEmpty() || value.size() > 256) return false;
  for (const QChar c : value)
    if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
  return true;
}

bool isLoopbackHost(const QString& host) {
  const QString h = host.toLower();
  if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost")) || h == QLatin1String("::1"))
    return true;
  const QStringList parts = h.split(QLatin1Char('.'));
  if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
  for (const QString& p : parts) {
    bool ok = false;
    const int n = p.toInt(&ok);
    if (!ok || n < 0 || n > 255) return false;
  }
  return true;
}

// Nothing, with the reason in `error`, when the file is there but cannot be read: settings the
// person wrote down are never ignored without a word.
std::optional<Layer> readConfigFile(const QString& path, const QString& home, QStringList& warnings, QString* error) {
  Layer layer;
  QFile file(path);
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    const QString why = QFileInfo(path).isDir() ? QStringLiteral("it is a directory") : file.errorString();
    *error = QStringLiteral("cannot read the configuration file %1: %2; make it a readable file, or remove it")
                 .arg(path, why);
    return std::nullopt;
  }
  QTextStream in(&file);
  int lineNo = 0;
  const QString name = QFileInfo(path).fileName();
  while (!in.atEnd()) {
    ++lineNo;
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const auto eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) {
      warnings << QStringLiteral("%1 line %2: expected key=value; line ignored").arg(name).arg(lineNo);
      continue;
    }
    // Case and underscores are forgiven here: App_ID becomes app-id. Flag names get no such
    // treatment.
    QString key = line.left(eq).trimmed().toLower();
    key.replace(QLatin1Char('_'), QLatin1Char('-'));
    const auto it = keysByName().find(key);
    if (it == keysByName().end()) {
      warnings << QStringLiteral("%1 line %2: unknown key '%3'; line ignored").arg(name).arg(lineNo).arg(key);
      continue;
    }
    // Everything after the first equals sign belongs to the value, further equals signs and #
    // included. When a key is repeated, the last line wins.
    QString value = line.mid(eq + 1).trimmed();
    if (it->second == Key::DataDir) value = expandHome(value, home);
    layer.values[it->second] = value;
  }
  // The mode matters only for a file that gives the client key, and a loose one warns without
  // stopping the start.
  if (layer.values.count(Key::ClientKey)) {
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (file.permissions() & open)
      warnings << QStringLiteral("%1 holds the client key but others may read it; chmod 600 %2").arg(name, path);
  }
  return layer;
}

Layer readEnvironment(const QProcessEnvironment& env) {
  Layer layer;
  const std::pair<const char*, Key> vars[] = {
      {"BEDWISE_SERVER", Key::Server},        {"BEDWISE_APP_ID", Key::AppId},
      {"BEDWISE_CLIENT_KEY", Key::ClientKey}, {"BEDWISE_ARTICLE_URL", Key::ArticleUrl},
      {"BEDWISE_DATA_DIR", Key::DataDir},
  };
  for (const auto& [name, key] : vars) {
    const QString n = QString::fromLatin1(name);
    // A variable set to nothing still counts as given: an empty BEDWISE_SERVER overrides the
    // server from the file and, unless a flag names one, selects the embedded service.
    if (env.contains(n)) layer.values[key] = env.value(n);
  }
  return layer;
}

SettingsResult refuse(QString message) {
  SettingsResult r;
  r.action = SettingsResult::Action::Refuse;
  r.message = std::move(message);
  return r;
}

bool isCredential(const QString& value) {
  if (value.size() != kCredentialLength) return false;
  for (const QChar c : value)
    if (!(c.isDigit() || (c.unicode() < 0x80 && c.isLetter()))) return false;
  return true;
}

// Draws random bytes and maps those below 248 to the 62 characters: byte 62 gives A again and byte
// 247 gives 9. The 8 values from 248 up are skipped, so 64 bytes can yield fewer than 40
// characters, and the outer loop then draws again. An empty result tells the caller that the
// source failed.
QString randomCredential() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr unsigned kAlphabet = sizeof(alphabet) - 1;  // 62
  QString out;
  while (out.size() < kCredentialLength) {
    unsigned char buf[64];
    const ssize_t n = getrandom(buf, sizeof buf, 0);
    if (n <= 0) {
      if (errno == EINTR) continue;
      return QString();
    }
    for (ssize_t i = 0; i < n && out.size() < kCredentialLength; ++i) {
      // 248 = 4 * 62: dropping the bytes above it keeps every character equally likely.
      if (buf[i] < 4 * kAlphabet) out.append(QLatin1Char(alphabet[buf[i] % kAlphabet]));
    }
  }
  return out;
}

// Read when it is there, otherwise made; two starts at once on a fresh directory agree on one
// value (the file is created with mode 0600 and linked into place whole).
bool ensureCredential(const QString& path, QString& value, QString* error) {
  std::optional<QByteArray> held;
  // exists() follows links and is false for a dangling one; the second test sends such a link to
  // the reading branch instead of making a new value in its place.
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    held = platform::readWholeFile(path, error);
    if (!held) return false;
    // Tighten a file someone loosened; the content is a secret.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  } else {
    const QString made = randomCredential();
    if (made.size() != kCredentialLength) {
      *error = QStringLiteral("the system's random source failed");
      return false;
    }
    // Another start may have put its file there first, so what comes back can differ from made;
    // held, and not made, is the value to use.
    held = platform::createOrRead(path, made.toLatin1() + '\n', error);
    if (!held) return false;
  }
  const QString text = QString::fromLatin1(*held).trimmed();
  // Checked on both paths, so a cut-off or badly edited file is reported instead of used, and
  // value is left unchanged.
  if (!isCredential(text)) {
    *error = QStringLiteral("%1 does not hold %2 letters and digits; remove it to make a new one")
                 .arg(path)
                 .arg(kCredentialLength);
    return false;
  }
  value = text;
  return true;
}

}  // namespace

bool isAcceptableServerAddress(const QString& address, QString* reason) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    if (reason) *reason = QStringLiteral("the server address '%1' is not an http(s) address with a host").arg(address);
    return false;
  }
  if (!url.userInfo().isEmpty()) {
    if (reason) *reason = QStringLiteral("the server address must not carry a user name or password");
    return false;
  }
  if (scheme == QLatin1String("http") && !isLoopbackHost(url.host())) {
    if (reason)
      *reason = QStringLiteral("refusing plain http to %1: the client key would travel unencrypted; use https://")
                    .arg(url.host());
    return false;
  }
  return true;
}

SettingsResult resolveDeploymentSettings(const QStringList& arguments, const QProcessEnvironment& env) {
  SettingsResult result;
  const QString home = env.value(QStringLiteral("HOME"));

  // Flags first: --help and --version win over everything, even over broken settings.
  Layer flags;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      result.action = SettingsResult::Action::ShowHelp;
      result.message = usageText();
      return result;
    }
    if (arg == QLatin1String("--version")) {
      result.action = SettingsResult::Action::ShowVersion;
      result.message = QStringLiteral("bedwise %1").arg(QStringLiteral(BEDWISE_VERSION));
      return result;
    }
    // The value after a single-dash option, as offscreen in -platform offscreen, has no leading
    // dashes and is skipped the same way.
    if (!arg.startsWith(QLatin1String("--"))) continue;  // Qt's own options (-platform, -style)
    const auto eq = arg.indexOf(QLatin1Char('='));
    // For --server=x the equals sign is at position 8, so 6 characters from position 2 give
    // server; without one, -1 takes the rest.
    const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
    const auto it = keysByName().find(name);
    const auto command = recordCommandsByName().find(name);
    if (it == keysByName().end() && command == recordCommandsByName().end())
      return refuse(QStringLiteral("unknown option --%1 (see --help)").arg(name));
    QString value;
    if (eq >= 0) {
      value = arg.mid(eq + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return refuse(QStringLiteral("--%1 needs a value").arg(name));
    }
    if (command != recordCommandsByName().end()) {
      if (result.command != RecordCommand::None)
        return refuse(QStringLiteral("give one of --export, --export-csv and --import at a time"));
      if (value.isEmpty()) return refuse(QStringLiteral("--%1 needs a file name").arg(name));
      result.command = command->second;
      result.commandFile = value;
      continue;
    }
    flags.values[it->second] = value;
  }

  DeploymentSettings& s = result.settings;
  s.articleAddress = QString::fromLatin1(kDefaultArticleAddress);
  const QString dataHome =
      env.value(QStringLiteral("XDG_DATA_HOME"), home.isEmpty() ? QString() : home + QStringLiteral("/.local/share"));
  if (!dataHome.isEmpty()) s.dataDirectory = dataHome + QStringLiteral("/bedwise");

  const QString configHome =
      env.value(QStringLiteral("XDG_CONFIG_HOME"), home.isEmpty() ? QString() : home + QStringLiteral("/.config"));
  if (!configHome.isEmpty()) {
    const QString path = configHome + QStringLiteral("/bedwise/bedwise.conf");
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
      s.configFile = path;
      QString error;
      const std::optional<Layer> layer = readConfigFile(path, home, result.warnings, &error);
      if (!layer) return refuse(error);
      apply(s, *layer);
    }
  }
  apply(s, readEnvironment(env));
  apply(s, flags);

  // "embedded" names the built-in service explicitly, to override a server from the config file.
  if (s.serverAddress.trimmed() == QLatin1String("embedded")) s.serverAddress.clear();
  // Trimmed before usesEmbeddedService is asked, so an address of blanks counts as none.
  s.serverAddress = s.serverAddress.trimmed();

  // Waits until all layers are in, because any of them may name the directory when HOME gives
  // none.
  if (s.dataDirectory.isEmpty())
    return refuse(QStringLiteral("no data directory: HOME is not set; give --data-dir or BEDWISE_DATA_DIR"));
  // Expands ~ for values from flags and variables, as a shell may leave it in --data-dir=~/sleep;
  // the config file's value is expanded already. A relative path is taken from the current
  // directory and stored absolute, so a later change of directory does not move the data.
  s.dataDirectory = QDir::cleanPath(QDir().absoluteFilePath(expandHome(s.dataDirectory, home)));

  if (!s.usesEmbeddedService()) {
    QString reason;
    if (!isAcceptableServerAddress(s.serverAddress, &reason)) return refuse(reason);
    if (s.applicationId.isEmpty() || s.clientKey.isEmpty())
      return refuse(
          QStringLiteral("a server address needs an application id and a client key "
                         "(--app-id/--client-key, BEDWISE_APP_ID/BEDWISE_CLIENT_KEY or bedwise.conf)"));
  }
  // Empty is let through here for the embedded service, whose pair ensureEmbeddedCredentials fills
  // in later.
  if (!s.applicationId.isEmpty() && !isHeaderSafe(s.applicationId))
    return refuse(QStringLiteral("the application id must be printable characters without spaces"));
  if (!s.clientKey.isEmpty() && !isHeaderSafe(s.clientKey))
    return refuse(QStringLiteral("the client key must be printable characters without spaces"));
  // Only one of the pair given for the embedded service: the other would not match what it accepts.
  if (s.usesEmbeddedService() && s.applicationId.isEmpty() != s.clientKey.isEmpty())
    return refuse(QStringLiteral("give both an application id and a client key, or neither"));

  // Checked whatever its source, the default included. Unlike the server address, plain http to
  // any host passes.
  const QUrl article(s.articleAddress, QUrl::StrictMode);
  const QString articleScheme = article.scheme().toLower();
  if (!article.isValid() || article.host().isEmpty() ||
      (articleScheme != QLatin1String("https") && articleScheme != QLatin1String("http")))
    return refuse(QStringLiteral("the article address '%1' is not an http(s) address").arg(s.articleAddress));
  return result;
}

// A pair given by the person is used as it is and nothing is written. Otherwise both are read or
// made, which would replace a single given one; resolveDeploymentSettings has refused that case by
// then.
bool ensureEmbeddedCredentials(DeploymentSettings& settings, QString* error) {
  if (!settings.applicationId.isEmpty() && !settings.clientKey.isEmpty()) return true;
  const QByteArray dir = QFile::encodeName(settings.dataDirectory);
  if (!QDir().mkpath(settings.dataDirectory)) {
    *error = QStringLiteral("cannot create the data directory %1").arg(settings.dataDirectory);
    return false;
  }
  ::chmod(dir.constData(), 0700);
  // The directory's mode is set before this point so that the secret files are not first created
  // in a directory others can enter.
  const QDir d(settings.dataDirectory);
  return ensureCredential(d.filePath(QStringLiteral("application-id")), settings.applicationId, error) &&
         ensureCredential(d.filePath(QStringLiteral("client-key")), settings.clientKey, error);
}

// Written by hand and not built from the tables above, so option names, defaults and the order of
// layers must be kept in step with the code.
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
      "  --help              show this text\n"
      "  --version           show the version\n");
}

}  // namespace bedwise::app
