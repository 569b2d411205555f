/*
 * Filters messages by category and level, escapes them and passes them to the installed sink, or
 * to stderr when there is none. The thresholds are atomics read without a lock, so a message that
 * is off stays cheap; the sink pointer is guarded by a mutex. install() and refresh() copy the
 * sink's thresholds into the atomics, so a sink whose rules change has no effect on filtering
 * until refresh() is called.
 */
#include "logging/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace bedwise::logging {

namespace detail {
// Info and above until a sink says otherwise.
std::atomic<std::uint8_t> thresholds[kCategoryCount] = {1, 1, 1};
}  // namespace detail

namespace {

// A static inside a function is made on first use, so logging works even from constructors of
// globals in other source files.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Sink>& installedSink() {
  static std::shared_ptr<Sink> sink;
  return sink;
}

// Call with sinkMutex() held. The sink's threshold() runs under that lock, so it must not call
// install() or refresh(), nor log, or it would wait for itself.
void setThresholdsLocked(const Sink* sink) {
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    const Level l = sink ? sink->threshold(static_cast<Category>(i)) : Level::Info;
    detail::thresholds[i].store(static_cast<std::uint8_t>(l), std::memory_order_relaxed);
  }
}

void writeToStderr(Category c, Level l, std::string_view message) {
  std::string line = "bedwise: ";
  line.append(levelName(l)).append(" ").append(categoryName(c)).append(": ").append(message).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);  // one write: lines of threads do not interleave
}

}  // namespace

std::string_view categoryName(Category c) noexcept {
  switch (c) {
    case Category::Store: return "store";
    case Category::Service: return "service";
    case Category::Http: return "http";
    case Category::Count: break;
  }
  return "?";
}

std::string_view levelName(Level l) noexcept {
  switch (l) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Critical: return "critical";
    case Level::Off: return "off";
  }
  return "?";
}

bool parseLevel(std::string_view text, Level& out) noexcept {
  static constexpr std::pair<std::string_view, Level> kNames[] = {
      {"debug", Level::Debug},  {"info", Level::Info},         {"warning", Level::Warning},
      {"warn", Level::Warning}, {"critical", Level::Critical}, {"off", Level::Off}};
  // Only `text` is lowered, so the names in the table must be in lower case.
  const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  for (const auto& [name, level] : kNames) {
    if (name.size() != text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = lower(text[i]) == name[i];
    if (same) {
      out = level;
      return true;
    }
  }
  return false;
}

void install(std::shared_ptr<Sink> sink) {
  // Declared before the lock, so it is destroyed after the lock is released: a sink whose
  // destructor logs does not deadlock.
  std::shared_ptr<Sink> old;
  std::lock_guard lock(sinkMutex());
  setThresholdsLocked(sink.get());
  old = std::exchange(installedSink(), std::move(sink));
}

void refresh() {
  std::lock_guard lock(sinkMutex());
  setThresholdsLocked(installedSink().get());
}

void write(Category c, Level l, std::string_view original) {
  // The category is checked first because enabled() uses it as an array index. Level::Off needs
  // its own check, since it would pass even a threshold of Off.
  if (c >= Category::Count || l >= Level::Off || !enabled(c, l)) return;
  std::string escaped;
  std::string_view message = original;
  // Printable ASCII, the common case, goes on without a copy. Bytes from 0x80 up need the closer
  // look of escapeControls().
  const bool plain = std::all_of(original.begin(), original.end(), [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return u >= 0x20 && u < 0x7F;
  });
  if (!plain) {
    escaped = escapeControls(original);
    message = escaped;
  }
  // The copy keeps the sink alive while it writes, even if another thread installs a new one, and
  // lets the write run without the lock.
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard lock(sinkMutex());
    sink = installedSink();
  }
  if (sink)
    sink->write(c, l, message);
  else
    writeToStderr(c, l, message);
}

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto hex = [&out](unsigned char c) {
    // Four characters such as \x1B and the closing zero.
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      if (c == '\n')
        out += "\\n";
      else if (c == '\r')
        out += "\\r";
      else if (c == '\t')
        out += "\\t";
      else
        hex(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // UTF-8: a whole, shortest-form sequence is kept; a stray byte, and the C1 controls
    // (U+0080..U+009F, which some terminals obey), are written as bytes.
    const std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of the text fails here, before its missing bytes could be
    // read.
    bool whole = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // After 0xE0 a second byte below 0xA0 is an overlong form: E0 80 8A would be a newline in
    // disguise. After 0xED, 0xA0 and up are surrogates.
    if (whole && length == 3) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      whole = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
    }
    // After 0xF0 a second byte below 0x90 is overlong; after 0xF4, 0x90 and up lie past U+10FFFF.
    if (whole && length == 4) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      whole = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
    }
    if (whole && length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) whole = false;
    // Only the first byte is written and the scan goes on at the next, so C2 9B becomes \xC2\x9B
    // and an ASCII byte after a broken start is still judged by itself.
    if (!whole) {
      hex(c);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace bedwise::logging
