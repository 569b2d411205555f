/*
 * Keeps a time of day in the widget and a calendar day beside it, which date() and setDate() join
 * and split in local time. Keys go either to QTimeEdit's sections or, after a digit at the start,
 * into typed_ as free text. commitTyping() ends that mode by parsing the text, and runs on losing
 * focus or before a key the mode does not handle.
 */
#include "platform/TimePicker.h"

#include <ctime>

#include <QKeyEvent>
#include <QLineEdit>

#include "platform/ClockText.h"

namespace bedwise::platform {

TimePicker::TimePicker(QWidget* parent) : QTimeEdit(parent) {
  setDisplayFormat(clocktext::timeFormat(locale()));
  setWrapping(true);
  setAlignment(Qt::AlignCenter);
  if (accessibleName().isEmpty()) setAccessibleName(tr("Time picker"));
}

void TimePicker::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool printable =
      !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
  // selectionStart() is -1 without a selection, so the cursor test covers a bare cursor at the
  // front.
  const bool fromStart = lineEdit()->selectionStart() == 0 || lineEdit()->cursorPosition() == 0;
  if (printable && (typing_ || (text.at(0).isDigit() && fromStart))) {
    // Saved on the first key only; a later save would read back the false set here.
    if (!typing_) {
      // The text is ours while it is typed: the sections read nothing of it.
      tracking_ = keyboardTracking();
      setKeyboardTracking(false);
    }
    typing_ = true;
    typed_ += text;
    lineEdit()->setText(typed_);
    event->accept();
    return;
  }
  if (typing_) {
    switch (event->key()) {
      // Removing the last typed character cancels like Escape.
      case Qt::Key_Backspace:
        typed_.chop(1);
        if (!typed_.isEmpty()) {
          lineEdit()->setText(typed_);
          event->accept();
          return;
        }
        [[fallthrough]];
      case Qt::Key_Escape:
        typing_ = false;
        typed_.clear();
        setKeyboardTracking(tracking_);
        setTime(time());  // shows the time it had
        event->accept();
        return;
      default: commitTyping(); break;  // Enter, Tab, arrows: the typed time first
    }
  }
  QTimeEdit::keyPressEvent(event);
}

void TimePicker::focusOutEvent(QFocusEvent* event) {
  commitTyping();
  QTimeEdit::focusOutEvent(event);
}

void TimePicker::commitTyping() {
  // Without this, leaving the field untyped would overwrite keyboard tracking with a stale
  // tracking_.
  if (!typing_) return;
  typing_ = false;
  const auto typed = clocktext::parseTime(typed_, locale());
  typed_.clear();
  setKeyboardTracking(tracking_);
  setTime(typed ? *typed : time());
}

Date TimePicker::date() const {
  std::tm tm{};
  tm.tm_year = year_ - 1900;
  tm.tm_mon = month_ - 1;
  tm.tm_mday = day_;
  tm.tm_hour = time().hour();
  tm.tm_min = time().minute();
  // -1 lets mktime work out whether daylight saving applies that day.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return dateFromMillis(static_cast<std::int64_t>(t) * 1000);
}

void TimePicker::setDate(Date d) {
  // Floor keeps times before 1970 in their own minute: -0.5 s becomes -1, not 0.
  const std::time_t t =
      static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(d).time_since_epoch().count());
  std::tm tm{};
  localtime_r(&t, &tm);
  year_ = tm.tm_year + 1900;
  month_ = tm.tm_mon + 1;
  day_ = tm.tm_mday;
  setTime(QTime(tm.tm_hour, tm.tm_min));
}

}  // namespace bedwise::platform
