#include "platform/Alert.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace bedwise::platform {
namespace {

QMessageBox* makeBox(QWidget* parent, const QString& title, const QString& message) {
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::NoIcon);
  box->setWindowTitle(title);
  box->setText(message);
  box->setAccessibleName(title);
  box->setAccessibleDescription(message);
  return box;
}

}  // namespace

QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& message, const QString& button) {
  QMessageBox* box = makeBox(parent, title, message);
  // The one button cancels: Escape and Enter both close the alert.
  QPushButton* close =
      box->addButton(button.isEmpty() ? QCoreApplication::translate("bedwise::platform::Alert", "OK") : button,
                     QMessageBox::RejectRole);
  box->setDefaultButton(close);
  box->setEscapeButton(close);
  box->open();
  return box;
}

QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& message, const QString& cancel,
                       const QString& answer, std::function<void(bool)> pressed, bool answerIsDefault) {
  QMessageBox* box = makeBox(parent, title, message);
  QPushButton* no = box->addButton(cancel, QMessageBox::RejectRole);
  QPushButton* yes = box->addButton(answer, QMessageBox::AcceptRole);
  no->setAccessibleName(cancel);
  yes->setAccessibleName(answer);
  box->setDefaultButton(answerIsDefault ? yes : no);
  box->setEscapeButton(no);
  // Told once: by the button pressed, or as `cancel` when the window is closed without one.
  auto told = std::make_shared<bool>(false);
  auto tell = std::make_shared<std::function<void(bool)>>(std::move(pressed));
  QObject::connect(box, &QMessageBox::buttonClicked, box, [told, tell, yes](QAbstractButton* b) {
    *told = true;
    if (*tell) (*tell)(b == yes);
  });
  QObject::connect(box, &QDialog::finished, box, [told, tell] {
    if (*told) return;
    *told = true;
    if (*tell) (*tell)(false);
  });
  box->open();
  return box;
}

}  // namespace bedwise::platform
