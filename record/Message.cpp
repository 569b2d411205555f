/*
 * Turns a message and its nested arguments into one English sentence: the arguments are worded
 * first, and the finished strings then fill the template.
 */
#include "record/Message.h"

namespace bedwise::record {

std::string fillIn(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(text[i + 1] - '1');
      // A placeholder without an argument is copied as it stands: with one argument, "%2" stays
      // "%2".
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string Message::english() const {
  if (text == nullptr) return data;
  std::vector<std::string> filled;
  filled.reserve(args.size());
  for (const Message& a : args) filled.push_back(a.english());
  return fillIn(text, filled);
}

}  // namespace bedwise::record
