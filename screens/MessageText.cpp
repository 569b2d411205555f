#include "screens/MessageText.h"

#include <QCoreApplication>

namespace bedwise::screens {

QString messageText(const record::Message& message) {
  if (message.text == nullptr) return QString::fromStdString(message.data);
  const QString text = QCoreApplication::translate(record::kMessageContext, message.text);
  // %1 to %9 in one pass, as the English form fills them: an argument's own "%2" stays as it is.
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1') &&
        text[i + 1] <= QLatin1Char('9')) {
      const auto n = static_cast<std::size_t>(text[i + 1].unicode() - u'1');
      if (n < message.args.size()) {
        out += messageText(message.args[n]);
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace bedwise::screens
