/*
 * Works out where the settings file lies, reads it whole and turns its lines into a map from
 * canonical names to values. readSettingsFile() first tells a missing file from an unreadable one,
 * then loads the text and only after that hands it to readLines(), so a read that fails partway
 * leaves no values behind. A bad line becomes a warning and the others still count, while a failed
 * read fills `error`. The permission check comes last because it depends on which secrets were
 * found.
 */
#include "config/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace bedwise::config {
namespace {

// A settings file is a few lines; anything larger is not one.
constexpr off_t kLargestFile = 1024 * 1024;

// '\r' is trimmed too, so a file with CRLF line ends gives the same names and values as one with
// LF.
std::string_view trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// "App_ID" becomes "app-id". Only ASCII letters are lowered, whatever the locale.
std::string canonicalName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) out += c == '_' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return out;
}

bool isKnown(std::string_view name) {
  const auto& names = settingNames();
  return std::any_of(names.begin(), names.end(), [name](const SettingName& s) { return s.name == name; });
}

// A name as it may appear in a warning: printable, bounded (it is not a value, but it is still
// whatever the file holds).
std::string shown(std::string_view name) {
  std::string out;
  for (const char c : name.substr(0, 64)) out += (c < 0x20 || c == 0x7f) ? '?' : c;
  if (name.size() > 64) out += "...";
  return out;
}

// A database address may carry a password: in its user part or as a password= parameter.
bool holdsPassword(std::string_view database) {
  if (database.find("password=") != std::string_view::npos) return true;
  const auto scheme = database.find("://");
  if (scheme == std::string_view::npos) return false;
  const std::string_view rest = database.substr(scheme + 3);
  const auto at = rest.find('@');
  return at != std::string_view::npos && rest.substr(0, at).find(':') != std::string_view::npos;
}

std::string cannotRead(const std::string& path, const std::string& why) {
  return "cannot read the configuration file " + path + ": " + why + "; make it a readable file, or remove it";
}

std::string errnoText(int error) { return std::generic_category().message(error); }

void readLines(std::string_view text, SettingsFile& file) {
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // A last line without a newline takes all that is left, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    // The first '=' splits the line, so a value may hold more of them: "database=host=db
    // port=5432" sets "database" to "host=db port=5432".
    const auto eq = line.find('=');
    const std::string where = file.path + " line " + std::to_string(lineNo) + ": ";
    if (eq == std::string_view::npos || trim(line.substr(0, eq)).empty()) {
      // The line is not quoted here: without a name in front, its text could be a value.
      file.warnings.push_back(where + "expected name=value; line ignored");
      continue;
    }
    const std::string name = canonicalName(trim(line.substr(0, eq)));
    if (!isKnown(name)) {
      file.warnings.push_back(where + "unknown key '" + shown(name) + "'; line ignored");
      continue;
    }
    // "server=" stores an empty text, which find() reports as set, not as missing.
    file.values[name] = std::string(trim(line.substr(eq + 1)));
  }
}

}  // namespace

// Entries must be written as canonicalName() gives them, lower case with '-', or isKnown() will
// never match them.
const std::vector<SettingName>& settingNames() {
  static const std::vector<SettingName> names{
      {"server", true, false},   {"app-id", true, true},    {"client-key", true, true}, {"article-url", true, false},
      {"data-dir", true, false}, {"database", false, true}, {"ca-file", true, false},
  };
  return names;
}

// The pointer leads into `values`, so it holds only as long as this SettingsFile and the entry do.
const std::string* SettingsFile::find(std::string_view name) const {
  const auto it = values.find(std::string(name));
  return it == values.end() ? nullptr : &it->second;
}

std::string xdgBaseDirectory(std::string_view variableValue, std::string_view home, std::string_view fallback) {
  if (!variableValue.empty() && variableValue.front() == '/') return std::string(variableValue);
  if (home.empty()) return {};
  std::string out(home);
  out += '/';
  out += fallback;
  return out;
}

std::string settingsFilePath(std::string_view xdgConfigHome, std::string_view home) {
  const std::string base = xdgBaseDirectory(xdgConfigHome, home, ".config");
  return base.empty() ? std::string() : base + "/bedwise/bedwise.conf";
}

SettingsFile readSettingsFile(const std::string& path) {
  SettingsFile file;
  file.path = path;
  struct stat link {};
  // lstat() looks at the link itself, so a dangling link counts as present and ends in an error
  // instead of passing for a missing file.
  if (::lstat(path.c_str(), &link) != 0) {
    // Not there, or a file on the way is no directory: there is no such file, which is fine.
    if (errno == ENOENT || errno == ENOTDIR) return file;
    file.present = true;
    file.error = cannotRead(path, errnoText(errno));
    return file;
  }
  file.present = true;
  // Non-blocking, so that a pipe where the file belongs is refused instead of waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // Kept at once, since building the message may change errno.
    const int error = errno;
    file.error = cannotRead(
        path, S_ISLNK(link.st_mode) && error == ENOENT ? "it is a link to a file that is not there" : errnoText(error));
    return file;
  }
  struct stat st {};
  std::string text;
  std::string why;
  // fstat() describes the file that was opened, so the type, size and mode checked belong to what
  // is read, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    why = errnoText(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
  } else if (st.st_size > kLargestFile) {
    why = "it is larger than 1 MiB";
  } else {
    char buf[4096];
    while (true) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = errnoText(errno);
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      // The file may grow after fstat(), so the bound is checked again here; `text` overshoots it
      // by one buffer at most.
      if (text.size() > static_cast<std::size_t>(kLargestFile)) {
        why = "it is larger than 1 MiB";
        break;
      }
    }
  }
  ::close(fd);
  if (!why.empty()) {
    file.error = cannotRead(path, why);
    return file;
  }
  readLines(text, file);

  const std::string* database = file.find("database");
  const char* secret = file.find("client-key")                ? "the client key"
                       : database && holdsPassword(*database) ? "a database password"
                                                              : nullptr;
  // Mode 0640 warns and 0600 does not. For a link this is the mode of the file it leads to.
  if (secret && (st.st_mode & (S_IRGRP | S_IROTH)))
    file.warnings.push_back(path + " holds " + secret + " but others may read it; chmod 600 " + path);
  return file;
}

}  // namespace bedwise::config
