// The core's log messages while it lives, kept instead of printed; the default sink again after.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "logging/Log.h"

namespace bedwise::testing {

class LogCapture : public logging::Sink {
 public:
  struct Message {
    logging::Category category;
    logging::Level level;
    std::string text;
  };

  // Installs a capture that keeps every message at `lowest` and above (by category when given).
  static std::shared_ptr<LogCapture> install(logging::Level lowest = logging::Level::Debug) {
    auto capture = std::make_shared<LogCapture>(lowest);
    logging::install(capture);
    return capture;
  }

  explicit LogCapture(logging::Level lowest) { thresholds_.fill(lowest); }
  ~LogCapture() override = default;

  void setThreshold(logging::Category c, logging::Level l) { thresholds_[static_cast<std::size_t>(c)] = l; }
  logging::Level threshold(logging::Category c) const override { return thresholds_[static_cast<std::size_t>(c)]; }
  void write(logging::Category c, logging::Level l, std::string_view message) override {
    std::lock_guard lock(mutex_);
    messages_.push_back({c, l, std::string(message)});
  }

  std::vector<Message> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // True when some message of `c` at `l` holds `part`.
  bool has(logging::Category c, logging::Level l, const std::string& part) const {
    std::lock_guard lock(mutex_);
    for (const auto& m : messages_)
      if (m.category == c && m.level == l && m.text.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::array<logging::Level, logging::kCategoryCount> thresholds_{};
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

// Puts the default sink back when the test ends.
struct DefaultLogSinkAfter {
  ~DefaultLogSinkAfter() { logging::install(nullptr); }
};

}  // namespace bedwise::testing
