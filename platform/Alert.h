#pragma once
// A phone-style alert: a title, a message and one button that closes it. It does not block; the
// caller goes on at once and closing it has no further effect.
#include <QString>

class QMessageBox;
class QWidget;

namespace bedwise::platform {

// Shown window-modal over parent (application-modal without one); deletes itself when closed.
// Returned so the caller can keep an eye on it (a QPointer) and tests can read it.
QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& message,
                       const QString& button = QStringLiteral("OK"));

}  // namespace bedwise::platform
