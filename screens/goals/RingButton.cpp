/*
 * Paints a flat push button by hand. setBackgroundImage loads the picture and keeps it; painting
 * then scales it to the widget's present size and lays the title and any focus frame on top.
 */
#include "screens/goals/RingButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "platform/Images.h"

namespace bedwise::screens {

RingButton::RingButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }

void RingButton::setBackgroundImage(const QString& name) {
  imageName_ = name;
  image_ = platform::imageNamed(name);
  update();
}

QSize RingButton::sizeHint() const { return {104, 104}; }

void RingButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!image_.isNull()) {
    // The fitted picture can be smaller than the widget: a square ring in a 200 by 104 button
    // starts 48 pixels in.
    const QPixmap scaled = image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
  }
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace bedwise::screens
