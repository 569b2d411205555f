/*
 * Paints the home screen's icons onto transparent pixmaps, with every position and width a
 * fraction of the side, so one drawing serves any size. The two time icons wrap a pixmap of fixed
 * size, while the bed is drawn at the side the caller asks for. Nothing is cached: each call
 * paints anew.
 */
#include "screens/home/HomeIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace bedwise::screens {

namespace {

const QColor kMoon(0xf5, 0xd6, 0x7b);
const QColor kSun(0xff, 0xb8, 0x6b);
const QColor kLine(0xc9, 0xd6, 0xff);
constexpr int kIconSide = 64;  // drawn large, shown at 24-32 px

QPixmap blank(int side) {
  QPixmap pixmap(side, side);
  // A new QPixmap has undefined contents, so it must be filled before anything is painted over it.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap moon(int side) {
  QPixmap pixmap = blank(side);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = side;
  QPainterPath disc;
  disc.addEllipse(QPointF(s * 0.5, s * 0.5), s * 0.36, s * 0.36);
  // Taking this smaller circle, set up and to the right, out of the disc leaves the crescent. At
  // side 64 the disc has radius 23.04 around (32, 32), the cut 19.2 around (43.52, 23.04).
  QPainterPath cut;
  cut.addEllipse(QPointF(s * 0.68, s * 0.36), s * 0.3, s * 0.3);
  p.fillPath(disc.subtracted(cut), kMoon);
  return pixmap;
}

QPixmap sun(int side) {
  QPixmap pixmap = blank(side);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = side;
  const QPointF centre(s * 0.5, s * 0.62);
  p.setPen(QPen(kSun, s * 0.07, Qt::SolidLine, Qt::RoundCap));
  for (int k = 0; k <= 4; ++k) {  // rays over the horizon only
    // Runs from pi to 2 pi in quarter steps. As y grows downwards, these angles point up: k = 2
    // gives 1.5 pi, the vertical ray.
    const double a = M_PI * (1.0 + k / 4.0);
    p.drawLine(QPointF(centre.x() + std::cos(a) * s * 0.28, centre.y() + std::sin(a) * s * 0.28),
               QPointF(centre.x() + std::cos(a) * s * 0.42, centre.y() + std::sin(a) * s * 0.42));
  }
  QPainterPath half;
  half.moveTo(centre);
  // arcTo counts in degrees, anticlockwise from three o'clock, so 0 to 180 is the upper half.
  half.arcTo(QRectF(centre.x() - s * 0.2, centre.y() - s * 0.2, s * 0.4, s * 0.4), 0, 180);
  half.closeSubpath();
  p.fillPath(half, kSun);
  p.drawLine(QPointF(s * 0.1, centre.y() + s * 0.04), QPointF(s * 0.9, centre.y() + s * 0.04));
  return pixmap;
}

}  // namespace

QIcon bedtimeIcon() { return QIcon(moon(kIconSide)); }

QIcon wakeTimeIcon() { return QIcon(sun(kIconSide)); }

QPixmap bedPixmap(int side) {
  QPixmap pixmap = blank(side);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = side;
  p.setPen(QPen(kLine, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(s * 0.12, s * 0.25), QPointF(s * 0.12, s * 0.85));  // head board
  p.drawLine(QPointF(s * 0.12, s * 0.68), QPointF(s * 0.88, s * 0.68));  // frame
  p.drawLine(QPointF(s * 0.88, s * 0.5), QPointF(s * 0.88, s * 0.85));   // foot
  // Set only now, as the pillow and the blanket are the filled shapes.
  p.setBrush(kLine);
  p.drawEllipse(QPointF(s * 0.3, s * 0.52), s * 0.08, s * 0.08);                          // pillow
  p.drawRoundedRect(QRectF(s * 0.42, s * 0.46, s * 0.46, s * 0.14), s * 0.05, s * 0.05);  // blanket
  return pixmap;
}

}  // namespace bedwise::screens
