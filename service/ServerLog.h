// bedwise-server's log: one line per message on stderr, with its level and category. Under
// systemd (stderr connected to the journal, JOURNAL_STREAM set) each line starts with the
// "<N>" syslog priority the journal reads and has no time of its own, the journal adds it:
//   <4>service: storage unavailable: ...
// Elsewhere: 2026-03-01T22:04:05.123Z warning service: storage unavailable: ...
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "logging/Log.h"

namespace bedwise::service {

// The lowest level shown, per category.
using LogThresholds = std::array<logging::Level, logging::kCategoryCount>;

// BEDWISE_LOG's text: a level for every category, then category=level pieces, comma separated:
// "debug", "warning,http=off", "service=debug". Empty: info everywhere. Nothing when the text
// names an unknown level or category.
std::optional<LogThresholds> parseLogThresholds(std::string_view text);

// One line, newline included. Control characters in the message become '?' (a trailing newline is
// dropped), so a message is always one line. `epochMs`: when, for the plain form.
std::string formatLogLine(logging::Category c, logging::Level l, std::string_view message, bool journal,
                          std::int64_t epochMs);

// True when stderr is the journal's stream (JOURNAL_STREAM names stderr's device and inode).
bool stderrIsJournal(const char* journalStream);

// A request's path as the log shows it: control characters as '?', at most 256 bytes, and the
// class name (the record's only secret when every device shares one client key) replaced by a keyed
// hash of it, "~" and 16 hex digits (SipHash-2-4 under `key`): the same class gives the same tag
// for as long as the server runs, so its lines can be followed, but the log names no class.
using LogTagKey = std::array<std::uint64_t, 2>;
std::string loggablePath(std::string_view path, const LogTagKey& key);
// A fresh key from the system's random source.
LogTagKey randomLogTagKey();

class ServerLogSink : public logging::Sink {
 public:
  ServerLogSink(LogThresholds thresholds, bool journal, std::FILE* out = stderr)
      : thresholds_(thresholds), journal_(journal), out_(out) {}
  logging::Level threshold(logging::Category c) const override;
  void write(logging::Category c, logging::Level l, std::string_view message) override;

 private:
  LogThresholds thresholds_;
  bool journal_;
  std::FILE* out_;
};

}  // namespace bedwise::service
