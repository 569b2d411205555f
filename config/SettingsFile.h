#pragma once
// bedwise.conf: one file of name=value lines for both programs, in $XDG_CONFIG_HOME/bedwise/
// (default ~/.config/bedwise/). Blank lines and lines starting with '#' are skipped; spaces and
// tabs around names and values are dropped; names are read without case, '_' as '-'; a name given
// twice keeps its last value. Each program reads the names it uses. A name neither program knows
// and a line without '=' are warnings, the same in both; a file that is there but cannot be read
// stops the start, since settings written down are never ignored without a word.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bedwise::config {

// Every name bedwise.conf may hold, with what reads it.
struct SettingName {
  std::string_view name;
  bool application;  // bedwise
  bool server;       // bedwise-server
};
const std::vector<SettingName>& settingNames();

struct SettingsFile {
  std::string path;
  bool present = false;                       // false: no file there, which is fine
  std::map<std::string, std::string> values;  // by the names of settingNames()
  std::vector<std::string> warnings;          // never hold a value
  std::string error;                          // the file is there but cannot be read: the start stops

  // The value for a name, or nullptr when the file does not set it.
  const std::string* find(std::string_view name) const;
};

// $XDG_CONFIG_HOME/bedwise/bedwise.conf, with $HOME/.config for an unset, empty or relative
// XDG_CONFIG_HOME; empty when neither gives a place.
std::string settingsFilePath(std::string_view xdgConfigHome, std::string_view home);

// The XDG base directory a variable names, or home + fallback when it is unset, empty or relative
// (as XDG has it); empty when neither gives a place.
std::string xdgBaseDirectory(std::string_view variableValue, std::string_view home, std::string_view fallback);

// Reads the file at `path`. A file that is missing is not present; one that is there but is no
// regular readable file (a directory, a dangling link, no permission, a directory on the way that
// cannot be searched) sets `error`, naming the file and what to do.
SettingsFile readSettingsFile(const std::string& path);

}  // namespace bedwise::config
