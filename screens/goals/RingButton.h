#pragma once
// A button whose title is drawn over a named background image (a goal figure over its ring).
#include <QPixmap>
#include <QPushButton>
#include <QString>

namespace bedwise::screens {

class RingButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString backgroundImageName READ backgroundImageName)

 public:
  explicit RingButton(QWidget* parent = nullptr);

  // A name that finds no image leaves the button without a background; the title still shows.
  void setBackgroundImage(const QString& name);
  QString backgroundImageName() const { return imageName_; }
  const QPixmap& backgroundImage() const { return image_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString imageName_;
  QPixmap image_;
};

}  // namespace bedwise::screens
