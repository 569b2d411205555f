/*
 * Builds the server's settings from the command line, the settings file and the environment, and
 * refuses combinations it cannot run with. The arguments are read first but only collected; the
 * file's values, then the environment's, then the collected flags are written over the defaults,
 * so the later source wins. Checks that concern the merged result, such as a missing key or TLS
 * for an outside address, come last. A refusal leaves its reason in the reading's error beside
 * whatever was filled in so far.
 */
#include "service/ServerConfig.h"

#include <charconv>
#include <utility>

#include "config/Loopback.h"
#include "config/SettingsFile.h"

namespace bedwise::service {

namespace {

// An empty variable counts as unset, so setting BEDWISE_APP_ID to nothing leaves the file's value
// standing.
std::string envOr(const std::function<const char*(const char*)>& getenv, const char* name, std::string fallback) {
  const char* v = getenv(name);
  return v && *v ? std::string(v) : std::move(fallback);
}

// Writes into c only once both host and port are accepted, so a refused text leaves c as it was.
// Port 0 is accepted.
bool parseListen(const std::string& text, ServerConfig& c) {
  std::string host, port;
  if (!text.empty() && text[0] == '[') {  // [::1]:1337
    const auto close = text.find(']');
    // The ']' must be followed at once by ':'. In "[::1]:1337" close is 4, so the host is the 3
    // characters from 1, "::1", and the port starts at 6.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // The last colon divides the text, so an address with colons but no brackets still works:
    // "::1:80" gives the host "::1" and the port "80".
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  int p = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
  // from_chars stops at the first character that is not a digit without reporting an error, so end
  // must be compared too: "80x" gives 80 but ends early. It also reads a minus sign, hence the
  // lower bound, and an empty port comes back as an error in ec.
  if (host.empty() || ec != std::errc() || end != port.data() + port.size() || p < 0 || p > 65535) return false;
  c.host = host;
  c.port = p;
  return true;
}

// http(s)://host[:port][/path], kept without a final '/'; only characters that are safe in a header.
bool parsePublicUrl(const std::string& text, std::string& out) {
  const bool https = text.rfind("https://", 0) == 0;
  if (!https && text.rfind("http://", 0) != 0) return false;
  const std::size_t hostStart = https ? 8 : 7;
  if (text.size() <= hostStart || text[hostStart] == '/') return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '?' || c == '#' || c == '"' || c == '\\' ||
        c == '<' || c == '>')
      return false;
  out = text;
  while (out.size() > hostStart + 1 && out.back() == '/') out.pop_back();
  return true;
}

}  // namespace

std::string serverUsage() {
  // The defaults are written out by hand here, so a change to one in ServerConfig must be repeated
  // in this text; 1048576, for one, is its 1024 * 1024. An unknown option gets the whole text
  // after its error.
  return "Usage: bedwise-server [options]\n"
         "Serves the Bedwise record service (REST version 1 under /1/) from a SQLite database or\n"
         "from PostgreSQL.\n"
         "\n"
         "  --listen HOST:PORT   address to listen on (default 127.0.0.1:1337); an address other\n"
         "                       than loopback needs --tls-cert and --tls-key\n"
         "  --data-dir DIR       where the SQLite database lives (default $XDG_DATA_HOME/bedwise)\n"
         "  --database URL       keep the records in PostgreSQL instead: postgresql://user@host/db;\n"
         "                       any number of servers may share one database\n"
         "  --database-connections N  connections to PostgreSQL kept by this server (default 8)\n"
         "  --database-timeout MS  the longest a request waits on PostgreSQL, in milliseconds\n"
         "                       (default 5000); past it the request is answered 503\n"
         "  --app-id ID          application identifier clients must send\n"
         "  --client-key KEY     client key clients must send\n"
         "  --tls-cert FILE      certificate (PEM) for HTTPS\n"
         "  --tls-key FILE       private key (PEM) for HTTPS\n"
         "  --public-url URL     where clients reach the server, used in Location headers\n"
         "                       (default: the listen address)\n"
         "  --threads N          worker threads (default 32)\n"
         "  --max-connections-per-ip N\n"
         "                       open connections one address may hold (default 256)\n"
         "  --max-keys-per-write N   keys one create or update may set (default 16384)\n"
         "  --max-key-length N   letters in a key's name (default 128)\n"
         "  --max-keys-per-class N   keys a class may have (default 16384)\n"
         "  --max-object-bytes N bytes of one object's stored data (default 1048576)\n"
         "  --help               this text (also -h)\n"
         "  --version            the version (also -v)\n"
         "\n"
         "The identifiers can also come from the environment (BEDWISE_APP_ID, BEDWISE_CLIENT_KEY,\n"
         "BEDWISE_DATA_DIR, BEDWISE_DATABASE) and from $XDG_CONFIG_HOME/bedwise/bedwise.conf (app-id=...,\n"
         "client-key=..., database=...; the application's names there are skipped, other names are\n"
         "warned about); flags win over the environment, the environment over the file.\n"
         "A database password is better kept out of the command line: in the environment, the file,\n"
         "PGPASSWORD or ~/.pgpass.\n"
         "\n"
         "The log goes to stderr, one line per message with its level and category (store, service,\n"
         "http: one line per request); under systemd with the journal's priorities. BEDWISE_LOG chooses\n"
         "what is shown: a level (debug, info, warning, critical, off; default info), then category=level\n"
         "pieces, comma separated: BEDWISE_LOG=debug, BEDWISE_LOG=warning,service=info.\n";
}

ServerConfigReading readServerConfig(const std::vector<std::string>& args,
                                     const std::function<const char*(const char*)>& getenv) {
  ServerConfigReading reading;
  ServerConfig& c = reading.config;
  // Returns a reference to reading, so "return refuse(...)" hands the caller a copy with the
  // warnings gathered so far as well as the error.
  auto refuse = [&reading](std::string error) -> ServerConfigReading& {
    reading.error = std::move(error);
    return reading;
  };

  // The command line first, so that --help and --version need no settings file (the manual page
  // is made from --help at build time, whatever the builder's own settings say). Both
  // "--flag value" and "--flag=value".
  std::vector<std::pair<std::string, std::string>> flags;
  // The first mistake in the arguments is held back here and reported only after the settings file
  // has been read, which is when the file's warnings are known.
  std::string flagError;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      c.help = true;
      return reading;
    }
    if (a == "--version" || a == "-v") {
      c.version = true;
      return reading;
    }
    if (!flagError.empty()) continue;  // only --help and --version are looked for past an error
    std::string name = a, value;
    bool hasValue = false;
    if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    // A new option needs a line here and a branch in the loop over flags below. With only the
    // branch it is refused as unknown; with only the line it is accepted and has no effect.
    static const char* const kWithValue[] = {"--listen",
                                             "--data-dir",
                                             "--app-id",
                                             "--client-key",
                                             "--tls-cert",
                                             "--tls-key",
                                             "--threads",
                                             "--public-url",
                                             "--max-connections-per-ip",
                                             "--max-keys-per-write",
                                             "--max-key-length",
                                             "--max-keys-per-class",
                                             "--max-object-bytes",
                                             "--database",
                                             "--database-connections",
                                             "--database-timeout"};
    bool known = false;
    for (const char* f : kWithValue) known = known || name == f;
    if (!known) {
      flagError = "unknown option: " + name + "\n\n" + serverUsage();
    } else if (!hasValue && i + 1 >= args.size()) {
      flagError = name + " needs a value";
    } else {
      // The next argument is taken whatever it looks like, so in "--data-dir --help" the directory
      // is "--help" and no help is shown. "--data-dir=" has a value, an empty one, and takes
      // nothing from the next argument.
      if (!hasValue) value = args[++i];
      flags.emplace_back(name, value);
    }
  }

  // The settings file's warnings are kept whatever is refused later, so that they are all said.
  const std::string home = envOr(getenv, "HOME", "");
  const std::string dataHome = config::xdgBaseDirectory(envOr(getenv, "XDG_DATA_HOME", ""), home, ".local/share");
  const std::string path = config::settingsFilePath(envOr(getenv, "XDG_CONFIG_HOME", ""), home);
  // An empty path means there is no file to read, and the settings then come from the environment
  // and the flags alone.
  if (!path.empty()) {
    config::SettingsFile file = config::readSettingsFile(path);
    reading.warnings = std::move(file.warnings);
    // An error in the file is reported ahead of one in the arguments, since flagError is looked at
    // only afterwards.
    if (!file.error.empty()) return refuse(file.error);
    if (const std::string* v = file.find("app-id")) c.applicationId = *v;
    if (const std::string* v = file.find("client-key")) c.clientKey = *v;
    if (const std::string* v = file.find("database")) c.database = *v;
  }
  if (!flagError.empty()) return refuse(flagError);
  // The value read from the file is passed as the fallback, which is what puts the environment
  // above the file. These lines must therefore stay after the file and before the flags.
  c.applicationId = envOr(getenv, "BEDWISE_APP_ID", c.applicationId);
  c.clientKey = envOr(getenv, "BEDWISE_CLIENT_KEY", c.clientKey);
  // The data directory is not taken from the file. With neither the variable nor a data home it
  // stays empty, which is refused further down unless a flag or a database makes up for it.
  c.dataDir = envOr(getenv, "BEDWISE_DATA_DIR", dataHome.empty() ? "" : dataHome + "/bedwise");
  c.database = envOr(getenv, "BEDWISE_DATABASE", c.database);

  // Flags are applied in the order given, so a repeated one ends with its last value, though each
  // value must pass its own check. No final else is needed, because unknown names never reach this
  // list.
  for (const auto& [name, value] : flags) {
    if (name == "--listen") {
      if (!parseListen(value, c)) return refuse("--listen wants HOST:PORT, got: " + value);
    } else if (name == "--data-dir")
      c.dataDir = value;
    else if (name == "--app-id")
      c.applicationId = value;
    else if (name == "--client-key")
      c.clientKey = value;
    else if (name == "--database")
      c.database = value;
    else if (name == "--database-connections") {
      // The number is parsed straight into the config, so one out of range is already stored when
      // it is refused. That is harmless only as long as callers leave config alone when error is
      // set.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), c.databaseConnections);
      if (ec != std::errc() || end != value.data() + value.size() || c.databaseConnections < 1 ||
          c.databaseConnections > 1000)
        return refuse("--database-connections wants a number from 1 to 1000");
    } else if (name == "--database-timeout") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), c.databaseTimeoutMs);
      if (ec != std::errc() || end != value.data() + value.size() || c.databaseTimeoutMs < 100 ||
          c.databaseTimeoutMs > 600000)
        return refuse("--database-timeout wants milliseconds from 100 to 600000");
    } else if (name == "--tls-cert")
      c.tlsCert = value;
    else if (name == "--tls-key")
      c.tlsKey = value;
    else if (name == "--public-url") {
      if (!parsePublicUrl(value, c.publicUrl))
        return refuse("--public-url wants http(s)://HOST[:PORT][/PATH], got: " + value);
    } else if (name == "--max-connections-per-ip") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), c.maxConnectionsPerIp);
      if (ec != std::errc() || end != value.data() + value.size() || c.maxConnectionsPerIp < 1 ||
          c.maxConnectionsPerIp > 100000)
        return refuse("--max-connections-per-ip wants a number from 1 to 100000");
    } else if (name == "--max-keys-per-write" || name == "--max-key-length" || name == "--max-keys-per-class" ||
               name == "--max-object-bytes") {
      // The four limits have the same type and the same bounds, so the name only picks the field
      // and one parse and check serves them all.
      std::int64_t& limit = name == "--max-keys-per-write"   ? c.maxKeysPerWrite
                            : name == "--max-key-length"     ? c.maxKeyLength
                            : name == "--max-keys-per-class" ? c.maxKeysPerClass
                                                             : c.maxObjectBytes;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), limit);
      // The upper bound is 2 to the power 40, or 1099511627776, and is itself accepted.
      if (ec != std::errc() || end != value.data() + value.size() || limit < 1 || limit > (std::int64_t{1} << 40))
        return refuse(name + " wants a whole number from 1");
    } else if (name == "--threads") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), c.threads);
      if (ec != std::errc() || end != value.data() + value.size() || c.threads < 1 || c.threads > 1024)
        return refuse("--threads wants a number from 1 to 1024");
    }
  }

  // Tested on the merged value, so an empty flag such as "--app-id=" overrides the file and the
  // environment and ends here.
  if (c.applicationId.empty())
    return refuse("no application identifier: give --app-id, BEDWISE_APP_ID or app-id= in the settings file");
  if (c.clientKey.empty())
    return refuse("no client key: give --client-key, BEDWISE_CLIENT_KEY or client-key= in the settings file");
  // A data directory is required only without a database, because a set database replaces SQLite.
  if (c.database.empty() && c.dataDir.empty()) return refuse("no data directory: give --data-dir");
  // The value may hold a password: it is never repeated in an error.
  if (!c.database.empty() && c.database.rfind("postgresql://", 0) != 0 && c.database.rfind("postgres://", 0) != 0)
    return refuse("--database wants a postgresql:// address");
  // Both empty or both set passes; one alone is refused. The loopback check below depends on this,
  // as it looks at the certificate only and takes the key for granted.
  if (c.tlsCert.empty() != c.tlsKey.empty()) return refuse("--tls-cert and --tls-key go together");
  if (!config::isLoopbackHost(c.host) && c.tlsCert.empty())
    return refuse("refusing to listen on " + c.host +
                  " without TLS: give --tls-cert and --tls-key, or a loopback address");
  return reading;
}

}  // namespace bedwise::service
