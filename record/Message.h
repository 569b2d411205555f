#pragma once
// A sentence for the person that the core words in English and a screen can word in the person's
// language: an English template with %1, %2... and what goes in them (words of the data, such as a
// file name or a key, or further messages). The templates are marked with QT_TRANSLATE_NOOP in
// the context kMessageContext, so the translation tools find them; the core itself needs no Qt.
#include <string>
#include <vector>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

namespace bedwise::record {

inline constexpr const char* kMessageContext = "bedwise::record::Message";

struct Message {
  const char* text = nullptr;  // an English template; null for a word of the data
  std::string data;            // the word of the data, when text is null
  std::vector<Message> args;   // what goes in %1, %2...

  Message() = default;
  explicit Message(const char* templateText, std::vector<Message> arguments = {})
      : text(templateText), args(std::move(arguments)) {}
  static Message of(std::string word) {
    Message m;
    m.data = std::move(word);
    return m;
  }

  bool empty() const { return text == nullptr && data.empty(); }
  // The English sentence.
  std::string english() const;
};

// Puts the arguments into a template's %1 to %9 in one pass (an argument's own "%1" stays as it is).
std::string fillIn(const std::string& text, const std::vector<std::string>& args);

}  // namespace bedwise::record
