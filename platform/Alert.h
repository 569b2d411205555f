#pragma once
// A phone-style alert: a title, a message and one button that closes it. It does not block; the
// caller goes on at once and closing it has no further effect.
#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace bedwise::platform {

// Opens a message box (window-modal over its parent) sized for its whole text, and keeps it so when
// the theme, the font or the screen changes. Every alert below is opened this way.
void openFitted(QMessageBox* box);

// Shown window-modal over parent (application-modal without one); deletes itself when closed.
// Returned so the caller can keep an eye on it (a QPointer) and tests can read it. The button says
// "OK" in the person's language unless given another text.
QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& message,
                       const QString& button = QString());

// An alert with two answers. Escape and closing its window give `cancel`; Enter gives `answer`, or
// `cancel` when answerIsDefault is false. `pressed` is told which one was chosen (true = answer) and
// the alert then closes.
QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& message, const QString& cancel,
                       const QString& answer, std::function<void(bool answered)> pressed, bool answerIsDefault = true);

}  // namespace bedwise::platform
