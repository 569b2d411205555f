#include "platform/ClockText.h"

#include <QRegularExpression>

#include "time/TimeOfDay.h"

namespace bedwise::platform::clocktext {
namespace {

// Drops the seconds (and the separator before them) and any time zone from a time format.
QString withoutSecondsOrZone(QString format) {
  static const QRegularExpression seconds(QStringLiteral("[^hHmaApP]?s+(\\.z+)?"));
  static const QRegularExpression zone(QStringLiteral("\\s*t+"));
  format.remove(seconds);
  format.remove(zone);
  return format.trimmed();
}

// "p.m." -> "pm": the markers compared without dots, blanks or case.
QString bareMarker(const QString& text) {
  QString s = text.toLower();
  s.remove(QLatin1Char('.'));
  s.remove(QLatin1Char(' '));
  s.remove(QChar(0x202F));
  s.remove(QChar(0x00A0));
  return s;
}

}  // namespace

QString timeFormat(const QLocale& locale) {
  QString format = withoutSecondsOrZone(locale.timeFormat(QLocale::ShortFormat));
  // A locale without hours in its format (never seen, but the system's is the person's to set).
  if (!format.contains(QLatin1Char('h'), Qt::CaseInsensitive)) format = QStringLiteral("HH:mm");
  return format;
}

bool twelveHour(const QLocale& locale) { return timeFormat(locale).contains(QLatin1String("ap"), Qt::CaseInsensitive); }

QString timeOfDay(QTime time, const QLocale& locale) {
  if (!time.isValid()) return {};
  return locale.toString(time, timeFormat(locale));
}

QString timeOfDay(Date instant, const QLocale& locale) {
  const timeofday::HourMinute t = timeofday::localHourMinute(instant);
  return timeOfDay(QTime(t.hour, t.minute), locale);
}

QString hourMark(int hour, const QLocale& locale) {
  const QTime t(((hour % 24) + 24) % 24, 0);
  if (!twelveHour(locale)) return timeOfDay(t, locale);
  // "10 PM": the locale's hour and marker, without the minutes.
  QString format = timeFormat(locale);
  static const QRegularExpression minutes(QStringLiteral("[:.]?mm?"));
  format.remove(minutes);
  return locale.toString(t, format.simplified());
}

std::optional<QTime> parseTime(const QString& typed, const QLocale& locale) {
  static const QRegularExpression shape(
      QStringLiteral("^\\s*(\\d{1,2})(?:\\s*[:.h]\\s*(\\d{2})|(\\d{2}))?\\s*(\\D*?)\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = shape.match(typed);
  if (!m.hasMatch()) return std::nullopt;
  int hour = m.captured(1).toInt();
  const QString minutes = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
  const int minute = minutes.isEmpty() ? 0 : minutes.toInt();
  if (minute > 59 || hour > 23) return std::nullopt;

  const QString marker = bareMarker(m.captured(4));
  if (marker.isEmpty()) return QTime(hour, minute);
  const bool am =
      marker == QLatin1String("am") || marker == QLatin1String("a") || marker == bareMarker(locale.amText());
  const bool pm =
      marker == QLatin1String("pm") || marker == QLatin1String("p") || marker == bareMarker(locale.pmText());
  if (am == pm || hour == 0 || hour > 12) return std::nullopt;  // "13 pm", "0 am", an unknown word
  hour %= 12;
  if (pm) hour += 12;
  return QTime(hour, minute);
}

}  // namespace bedwise::platform::clocktext
