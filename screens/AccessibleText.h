#pragma once
#include <QLabel>
#include <QString>

namespace bedwise::screens {

// A label's accessible name says what it is; its value goes to assistive technology as the
// description, which a name would otherwise hide.
inline void showValue(QLabel* label, const QString& text) {
  label->setText(text);
  label->setAccessibleDescription(text);
}

}  // namespace bedwise::screens
