#include "logging/Log.h"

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

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Sink>& installedSink() {
  static std::shared_ptr<Sink> sink;
  return sink;
}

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
  std::shared_ptr<Sink> old;
  std::lock_guard lock(sinkMutex());
  setThresholdsLocked(sink.get());
  old = std::exchange(installedSink(), std::move(sink));
}

void refresh() {
  std::lock_guard lock(sinkMutex());
  setThresholdsLocked(installedSink().get());
}

void write(Category c, Level l, std::string_view message) {
  if (c >= Category::Count || l >= Level::Off || !enabled(c, l)) return;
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

}  // namespace bedwise::logging
