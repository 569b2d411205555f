/*
 * Formats log lines and writes them in batches, and makes request paths fit to appear in them.
 * ServerLogSink::write adds a line to a shared buffer under mutex_; urgent or plentiful lines are
 * flushed by the calling thread, the rest by a background thread after a short wait. Output is
 * serialised by outMutex_, which is taken before mutex_ and never the other way round. Path tags
 * depend on a key, so they can be compared only between lines made with the same one.
 */
#include "service/ServerLog.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

namespace bedwise::service {

namespace {

// The syslog priorities sd-daemon(3) reads from the start of a line.
int syslogPriority(logging::Level l) {
  switch (l) {
    case logging::Level::Debug: return 7;
    case logging::Level::Info: return 6;
    case logging::Level::Warning: return 4;
    case logging::Level::Critical:
    case logging::Level::Off: break;
  }
  return 2;
}

// Fills from the right and pads with zeros, so 7 in three digits is "007". Higher digits that do
// not fit are dropped, and digits may be at most 10, the size of text.
void appendDigits(std::string& out, unsigned value, int digits) {
  char text[10];
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  out.append(text, static_cast<std::size_t>(digits));
}

// "2026-12-14T10:00:00.123Z". The date and time to the second are made once a second per thread:
// a busy server writes a line for every request.
void appendUtcTime(std::string& out, std::int64_t epochMs) {
  // Rounds down before 1970 as well, so the milliseconds stay between 0 and 999: -1 gives second
  // -1 and 999 ms, where plain division would give second 0 and -1 ms.
  const std::int64_t second = epochMs >= 0 ? epochMs / 1000 : (epochMs - 999) / 1000;
  thread_local std::int64_t madeFor = INT64_MIN;
  thread_local std::string made;
  if (second != madeFor) {
    const std::time_t seconds = static_cast<std::time_t>(second);
    std::tm t{};
    gmtime_r(&seconds, &t);
    char text[40];
    const auto n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.", t.tm_year + 1900, t.tm_mon + 1,
                                 t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    made.assign(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    madeFor = second;
  }
  out += made;
  appendDigits(out, static_cast<unsigned>(epochMs - second * 1000), 3);
  out += 'Z';
}

}  // namespace

std::optional<LogThresholds> parseLogThresholds(std::string_view text) {
  LogThresholds t;
  // Empty text and empty pieces change nothing, so "" leaves each category at Info.
  t.fill(logging::Level::Info);
  while (!text.empty()) {
    const auto comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (piece.empty()) continue;
    logging::Level level{};
    const auto eq = piece.find('=');
    if (eq == std::string_view::npos) {
      if (!logging::parseLevel(piece, level)) return std::nullopt;
      // A bare level overwrites whatever came before it: "warning,service=info" keeps service at
      // Info, while "service=info,warning" sets it back to Warning.
      t.fill(level);
      continue;
    }
    if (!logging::parseLevel(piece.substr(eq + 1), level)) return std::nullopt;
    std::string_view name = piece.substr(0, eq);
    if (name.rfind("bedwise.", 0) == 0) name.remove_prefix(8);
    bool known = false;
    for (std::size_t i = 0; i < logging::kCategoryCount; ++i) {
      if (logging::categoryName(static_cast<logging::Category>(i)) == name) {
        t[i] = level;
        known = true;
      }
    }
    if (!known) return std::nullopt;
  }
  return t;
}

std::string formatLogLine(logging::Category c, logging::Level l, std::string_view message, bool journal,
                          std::int64_t epochMs) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
  std::string line;
  line.reserve(message.size() + 48);
  if (journal) {
    line += '<';
    line += static_cast<char>('0' + syslogPriority(l));
    line += '>';
  } else {
    appendUtcTime(line, epochMs);
    line += ' ';
    line += logging::levelName(l);
    line += ' ';
  }
  line += logging::categoryName(c);
  line += ": ";
  // Control characters become '?', so a line break inside a message cannot start a second log
  // line. The cast keeps UTF-8 bytes, which would be negative where char is signed, from being
  // replaced too.
  for (char ch : message) line += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ? '?' : ch;
  line += '\n';
  return line;
}

bool stderrIsJournal(const char* journalStream) {
  if (!journalStream) return false;
  unsigned long long device = 0, inode = 0;
  if (std::sscanf(journalStream, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat st {};
  if (fstat(STDERR_FILENO, &st) != 0) return false;
  // Having the variable is not enough, as a process can inherit it and still have its stderr
  // redirected; the device and inode must be those of the stderr in use.
  return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

logging::Level ServerLogSink::threshold(logging::Category c) const { return thresholds_[static_cast<std::size_t>(c)]; }

// The thread starts during construction and uses the mutex, the buffer and the stop flag at once,
// so flusher_ must be declared after the members flushLater touches.
ServerLogSink::ServerLogSink(LogThresholds thresholds, bool journal, std::FILE* out)
    : thresholds_(thresholds), journal_(journal), out_(out), flusher_([this] { flushLater(); }) {}

ServerLogSink::~ServerLogSink() {
  {
    // The flag is set under the lock so that the flusher cannot test it, miss the notification and
    // then sleep on. The flush after the join writes what the thread left behind when it stopped.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  flusher_.join();
  flush();
}

void ServerLogSink::write(logging::Category c, logging::Level l, std::string_view message) {
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  const std::string line = formatLogLine(c, l, message, journal_, now.count());
  bool atOnce = false;
  {
    std::lock_guard lock(mutex_);
    const bool wasEmpty = buffer_.empty();
    buffer_ += line;
    atOnce = l >= logging::Level::Warning || buffer_.size() >= kMostBuffered;
    // Only the first line in an empty buffer needs to wake the flusher; later ones join the batch
    // it is already waiting to write.
    if (!atOnce && wasEmpty) wake_.notify_one();
  }
  // Called after mutex_ is released, because flush locks it again.
  if (atOnce) flush();
}

void ServerLogSink::flush() {
  std::lock_guard out(outMutex_);
  std::string lines;
  {
    std::lock_guard lock(mutex_);
    // The swap keeps mutex_ held only briefly, so other threads can go on logging during a slow
    // write. outMutex_ stays held to the end, which keeps the batches in order.
    lines.swap(buffer_);
  }
  if (lines.empty()) return;
  std::fwrite(lines.data(), 1, lines.size(), out_);
  std::fflush(out_);
}

void ServerLogSink::flushLater() {
  // The process's signals are waited for by its main thread, never taken here.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait(lock, [this] { return stopping_ || !buffer_.empty(); });
    if (stopping_) break;
    // More lines come meanwhile and go out in the same write.
    wake_.wait_for(lock, kFlushAfter, [this] { return stopping_; });
    // mutex_ has to be free here: flush takes outMutex_ first and then mutex_, and holding it
    // would deadlock.
    lock.unlock();
    flush();
    lock.lock();
  }
}

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// SipHash-2-4 (Aumasson and Bernstein): a keyed hash for short inputs.
std::uint64_t sipHash(std::string_view in, const LogTagKey& key) {
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ key[0], v1 = 0x646f72616e646f6dULL ^ key[1];
  std::uint64_t v2 = 0x6c7967656e657261ULL ^ key[0], v3 = 0x7465646279746573ULL ^ key[1];
  const auto round = [&] {
    v0 += v1;
    v1 = rotl(v1, 13) ^ v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = rotl(v1, 17) ^ v2;
    v2 = rotl(v2, 32);
  };
  const std::size_t whole = in.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    // Bytes are put together lowest first by shifting, so the hash is the same whatever the
    // machine's byte order.
    for (int b = 0; b < 8; ++b) m |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i + b])) << (8 * b);
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }
  // The last word holds the length modulo 256 in its top byte and the up to 7 remaining bytes
  // below it. For 11 bytes, whole is 8 and bytes 8 to 10 fill the lowest 24 bits.
  std::uint64_t last = static_cast<std::uint64_t>(in.size() & 0xFF) << 56;
  for (std::size_t i = whole; i < in.size(); ++i)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * (i - whole));
  v3 ^= last;
  round();
  round();
  v0 ^= last;
  v2 ^= 0xFF;
  for (int i = 0; i < 4; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace

std::string loggablePath(std::string_view path, const LogTagKey& key) {
  std::string shown(path);
  constexpr std::string_view kClasses = "/1/classes/";
  if (shown.rfind(kClasses, 0) == 0) {
    const std::size_t start = kClasses.size();
    const std::size_t end = std::min(shown.find('/', start), shown.size());
    std::uint64_t hash = sipHash(std::string_view(shown).substr(start, end - start), key);
    char tag[17] = "~";
    for (int i = 16; i >= 1; --i, hash >>= 4) tag[i] = "0123456789abcdef"[hash & 0xF];
    // The length is passed because tag has no terminating zero: its 17 characters are '~' and 16
    // hex digits. The cut to 256 comes after this, so a long class name does not crowd out the
    // rest of the path.
    shown.replace(start, end - start, tag, sizeof tag);
  }
  std::string out;
  out.reserve(std::min<std::size_t>(shown.size(), 256) + 3);
  for (const char c : std::string_view(shown).substr(0, 256))
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (shown.size() > 256) out += "...";
  return out;
}

LogTagKey randomLogTagKey() {
  std::random_device rd;
  LogTagKey key{};
  // random_device gives 32 bits a call, so each half of the key takes two calls.
  for (auto& k : key) k = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  return key;
}

}  // namespace bedwise::service
