// Logging by category for the plain C++ core: a message has a category (the area it comes from)
// and a level, and goes to the one sink the program installed. The application's sink hands it to
// Qt's logging (bedwise.store, bedwise.service, ...); bedwise-server's writes its own lines.
//
//   BEDWISE_LOG(Warning, Store) << "saving an object of " << className << " failed";
//
// A message whose category is off at its level costs one relaxed atomic load: its operands are not
// evaluated and nothing is allocated. Messages may come from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace bedwise::logging {

enum class Level : std::uint8_t { Debug, Info, Warning, Critical, Off };

// The core's areas. Each has a name ("store"); a program's sink maps it to its own (bedwise.store).
enum class Category : std::uint8_t { Store, Service, Http, Count };
inline constexpr std::size_t kCategoryCount = static_cast<std::size_t>(Category::Count);

std::string_view categoryName(Category c) noexcept;
std::string_view levelName(Level l) noexcept;
// "debug", "info", "warning" (or "warn"), "critical", "off", in any case. False for any other text,
// and `out` is left as it was.
bool parseLevel(std::string_view text, Level& out) noexcept;

// Where messages go. write() is called from any thread, never with a lock of the logger held.
class Sink {
 public:
  virtual ~Sink() = default;
  // The lowest level of a category that reaches write(); Level::Off for none. Asked when the sink
  // is installed and by refresh(), not per message.
  virtual Level threshold(Category c) const = 0;
  virtual void write(Category c, Level l, std::string_view message) = 0;
};

// Makes `sink` the destination of every later message. Without one (or after install(nullptr)),
// messages of level info and above go to stderr as "bedwise: <level> <category>: <message>".
void install(std::shared_ptr<Sink> sink);
// Asks the installed sink for its thresholds again (after its rules changed).
void refresh();

namespace detail {
extern std::atomic<std::uint8_t> thresholds[kCategoryCount];
}  // namespace detail

inline bool enabled(Category c, Level l) noexcept {
  return static_cast<std::uint8_t>(l) >=
         detail::thresholds[static_cast<std::size_t>(c)].load(std::memory_order_relaxed);
}

// `text` with every control character (and DEL) written as \n, \r, \t or \xHH, for a log line or a
// message on a terminal: no byte of it can end a line, move the cursor or change the colours.
std::string escapeControls(std::string_view text);

// Hands `message` to the sink when its category is on at that level, its control characters
// escaped (escapeControls): text from outside in a message cannot split or forge a log line.
void write(Category c, Level l, std::string_view message);

// One message, built with << and written when the line ends. Made only by BEDWISE_LOG, that is,
// only when its category is on.
class Line {
 public:
  Line(Category c, Level l) : category_(c), level_(l) {}
  ~Line() {
    try {
      write(category_, level_, text_.view());
    } catch (...) {  // a message that cannot be written is dropped, never the program
    }
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  template <class T>
  Line& operator<<(const T& value) {
    text_ << value;
    return *this;
  }

 private:
  Category category_;
  Level level_;
  std::ostringstream text_;
};

}  // namespace bedwise::logging

// BEDWISE_LOG(Level, Category) << ...; the operands are evaluated only when the message is wanted.
#define BEDWISE_LOG(level, category)                                                                              \
  for (bool bedwise_log_on =                                                                                      \
           ::bedwise::logging::enabled(::bedwise::logging::Category::category, ::bedwise::logging::Level::level); \
       bedwise_log_on; bedwise_log_on = false)                                                                    \
  ::bedwise::logging::Line(::bedwise::logging::Category::category, ::bedwise::logging::Level::level)
