#include "platform/Alert.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace bedwise::platform {
namespace {

// QMessageBox fixes its size as it shows, from its label as it was then; the theme's font size,
// least width and padding reach the label later (and a new desktop font or scale later still),
// which cut the message off. This sizes the box again for its text whenever its look changes.
class FitToText : public QObject {
 public:
  explicit FitToText(QMessageBox* box) : QObject(box), box_(box) { box->installEventFilter(this); }

  void fit() {
    auto* label = box_->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QLayout* layout = box_->layout();
    if (!label || !layout) return;
    box_->ensurePolished();
    label->ensurePolished();
    // The theme's least width for the label is an explicit minimum, which the layout takes in place
    // of the text's own width: QMessageBox then saw the text as fitting and left it unwrapped. The
    // label is given the width its text needs: one line up to a readable width (about 55
    // characters, within the screen), else wrapped at that width.
    if (least_ < 0) least_ = label->minimumWidth();
    const QScreen* screen = box_->screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int readable = std::min(screenWidth - 40, std::max(420, label->fontMetrics().averageCharWidth() * 55));
    label->setWordWrap(false);
    const int natural = label->sizeHint().width();
    label->setWordWrap(natural > readable);
    label->setMinimumWidth(std::max(least_, std::min(natural, readable)));
    // The same for the buttons (the theme gives them a least width too): each as wide as its text.
    for (QAbstractButton* b : box_->buttons()) b->setMinimumWidth(std::max(b->minimumWidth(), b->sizeHint().width()));
    layout->invalidate();
    layout->activate();
    const int width = std::min(layout->totalMinimumSize().width(), screenWidth);
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalMinimumSize().height();
    box_->setFixedSize(width, height);
    QCoreApplication::removePostedEvents(box_, QEvent::LayoutRequest);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_) {
      switch (event->type()) {
        case QEvent::LayoutRequest:
          // In place of QMessageBox's own sizing, which goes by the label's least width.
          fit();
          return true;
        case QEvent::Show:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::ScreenChangeInternal:
          // After QMessageBox's own sizing for the same event.
          QTimer::singleShot(0, this, [this] { fit(); });
          break;
        default: break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QMessageBox* box_;
  int least_ = -1;  // the label's least width as the theme sets it
};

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

void openFitted(QMessageBox* box) {
  auto* fitter = new FitToText(box);
  box->open();
  fitter->fit();
}

QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& message, const QString& button) {
  QMessageBox* box = makeBox(parent, title, message);
  // The one button cancels: Escape and Enter both close the alert.
  QPushButton* close =
      box->addButton(button.isEmpty() ? QCoreApplication::translate("bedwise::platform::Alert", "OK") : button,
                     QMessageBox::RejectRole);
  box->setDefaultButton(close);
  box->setEscapeButton(close);
  openFitted(box);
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
  openFitted(box);
  return box;
}

}  // namespace bedwise::platform
