#include "platform/TimeTexts.h"

#include <QCoreApplication>

#include <limits>

namespace bedwise::platform {
namespace {

// Qt fills "%n" only for counts of zero and more; a negative figure (a balance in hand) takes the
// plural form of its size and keeps its sign.
QString counted(const char* text, int n) {
  if (n >= 0) return QCoreApplication::translate("TimeTexts", text, nullptr, n);
  const int size = n == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -n;
  QString shown = QCoreApplication::translate("TimeTexts", text, nullptr, size);
  const QString digits = QString::number(size);
  const int at = shown.indexOf(digits);
  if (at >= 0) shown.replace(at, digits.size(), QString::number(n));
  return shown;
}

}  // namespace

QString hoursText(int n) { return counted(QT_TRANSLATE_N_NOOP("TimeTexts", "%n hrs"), n); }
QString minutesText(int n) { return counted(QT_TRANSLATE_N_NOOP("TimeTexts", "%n mins"), n); }
QString minutesShortText(int n) { return counted(QT_TRANSLATE_N_NOOP("TimeTexts", "%n min"), n); }
QString secondsText(int n) { return counted(QT_TRANSLATE_N_NOOP("TimeTexts", "%n secs"), n); }

}  // namespace bedwise::platform
