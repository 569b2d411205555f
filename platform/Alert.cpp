#include "platform/Alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace bedwise::platform {

QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& message, const QString& button) {
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::NoIcon);
  box->setWindowTitle(title);
  box->setText(message);
  box->setAccessibleName(title);
  box->setAccessibleDescription(message);
  // The one button cancels: Escape and Enter both close the alert.
  QPushButton* close = box->addButton(button, QMessageBox::RejectRole);
  box->setDefaultButton(close);
  box->setEscapeButton(close);
  box->open();
  return box;
}

}  // namespace bedwise::platform
