#pragma once
// A locale whose decimal separator is a comma, as in de_DE and most of Europe, for the tests that
// prove numbers on the wire do not follow the locale. Only its LC_NUMERIC is defined; it is made
// with localedef into a temporary directory, so the machine needs no generated locales.
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/TempDir.h"

namespace bedwise::testing {

inline constexpr const char* kCommaLocaleName = "bedwise_COMMA";

// The directory to put in LOCPATH, made once per process; empty when localedef failed.
inline const std::string& commaLocaleDirectory() {
  static const std::unique_ptr<TempDir> dir = [] {
    auto d = std::make_unique<TempDir>("bedwise-locale");
    const std::string source = d->path() + "/comma.src";
    std::ofstream(source) << "comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                             "thousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    // -c: the other categories are missing on purpose; their warnings are not failures.
    const std::string command =
        "localedef -c -i '" + source + "' '" + d->path() + "/" + kCommaLocaleName + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    return d;
  }();
  static const std::string path = [] {
    std::ifstream made(dir->path() + "/" + kCommaLocaleName + "/LC_NUMERIC");
    return made ? dir->path() : std::string();
  }();
  return path;
}

// Makes the comma locale findable and, with `apply`, switches LC_NUMERIC to it now. True when the
// decimal separator is then a comma (or, without `apply`, when the locale could be made).
inline bool useCommaLocale(bool apply = true) {
  const std::string& dir = commaLocaleDirectory();
  if (dir.empty()) return false;
  setenv("LOCPATH", dir.c_str(), 1);
  setenv("LC_NUMERIC", kCommaLocaleName, 1);
  if (!apply) return true;
  return std::setlocale(LC_NUMERIC, kCommaLocaleName) && std::localeconv()->decimal_point[0] == ',';
}

// While it lives, numbers follow the comma locale; the "C" locale afterwards.
class CommaLocaleScope {
 public:
  CommaLocaleScope() : active_(useCommaLocale()) {}
  ~CommaLocaleScope() { std::setlocale(LC_NUMERIC, "C"); }
  bool active() const { return active_; }

 private:
  bool active_;
};

}  // namespace bedwise::testing
