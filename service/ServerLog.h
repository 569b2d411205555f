// bedwise-server's log: one line per message on stderr, with its level and category. Under
// systemd (stderr connected to the journal, JOURNAL_STREAM set) each line starts with the
// "<N>" syslog priority the journal reads and has no time of its own, the journal adds it:
//   <4>service: storage unavailable: ...
// Elsewhere: 2026-03-01T22:04:05.123Z warning service: storage unavailable: ...
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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

// Lines of level info and below (a request's line among them) are written out by a thread of the
// sink's own, at most kFlushAfter after they were logged and many in one write: a busy server's
// threads neither make a system call nor wait on each other's lines for every request. A warning
// or worse is written at once, after every line logged before it, as is a buffer of kMostBuffered
// bytes. Lines are never interleaved or reordered.
class ServerLogSink : public logging::Sink {
 public:
  static constexpr std::chrono::milliseconds kFlushAfter{20};
  static constexpr std::size_t kMostBuffered = 64 * 1024;

  ServerLogSink(LogThresholds thresholds, bool journal, std::FILE* out = stderr);
  ~ServerLogSink() override;  // writes out what is still buffered
  ServerLogSink(const ServerLogSink&) = delete;
  ServerLogSink& operator=(const ServerLogSink&) = delete;

  logging::Level threshold(logging::Category c) const override;
  void write(logging::Category c, logging::Level l, std::string_view message) override;
  // Writes out every line logged so far.
  void flush();

 private:
  void flushLater();

  LogThresholds thresholds_;
  bool journal_;
  std::FILE* out_;
  std::mutex outMutex_;  // held while a batch is taken and written: batches go out in order
  std::mutex mutex_;     // guards buffer_ and stopping_
  std::condition_variable wake_;
  std::string buffer_;
  bool stopping_ = false;
  std::thread flusher_;
};

}  // namespace bedwise::service
