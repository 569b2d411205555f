/*
 * Paints a set of pictures in code with QPainter: a bed that works as a gauge, a logo, an alarm
 * clock, progress rings, an application icon and tab icons. Each picture function makes a
 * transparent canvas, opens a painter on it, turns on smoothing and then paints from back to
 * front, so the order of the draw calls decides what covers what. Shapes share the painter's pen
 * and brush, and the helpers leave both changed, so a caller sets them again before its next
 * shape. Tab icons go through a table that maps a name to a paint function, which relies on the
 * pen and brush set by the caller.
 */
#include "artgen/Art.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace bedwise::art {
namespace {

// The night palette; the style sheet uses the same colours.
const QColor kLine(0xc9, 0xd6, 0xff);  // frames and outlines on the dark background
const QColor kLineDim(0x8f, 0xa3, 0xde);
const QColor kMoon(0xf5, 0xd6, 0x7b);
const QColor kNavy(0x0b, 0x15, 0x30);
const QColor kNavyLight(0x1f, 0x3a, 0x8a);
const QColor kMuted(0x8c, 0x9b, 0xc8);
const QColor kAccent(0x7f, 0xb2, 0xff);

QImage canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, so without this fill the unpainted parts would show
  // garbage.
  image.fill(Qt::transparent);
  return image;
}

void smooth(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Red when rested little, amber in the middle, a calm green-teal when fully rested.
QColor levelColour(int percent) {
  // The hue runs in two straight pieces that meet at 40 degrees: 0 gives 0, 25 gives 20, 50 gives
  // 40, 75 gives 97.5 and 100 gives 155. fromHsvF takes the hue as a fraction of the circle, hence
  // the division by 360.
  const double t = std::clamp(percent, 0, 100) / 100.0;
  const double hue = t < 0.5 ? (t / 0.5) * 40.0 : 40.0 + ((t - 0.5) / 0.5) * 115.0;
  return QColor::fromHsvF(static_cast<float>(hue / 360.0), 0.58f, 0.93f);
}

// What is left of the first disc once the second is taken out. The cut has to reach past the rim
// to leave horns: for the moon over the bed the centres are 20 apart, and 20 + 26 is more than 30.
// The opening faces the cut's centre.
QPainterPath crescent(QPointF centre, double r, QPointF cutCentre, double cutR) {
  QPainterPath outer;
  outer.addEllipse(centre, r, r);
  QPainterPath cut;
  cut.addEllipse(cutCentre, cutR, cutR);
  return outer.subtracted(cut);
}

// A "Z" of side s with its top-left corner at (x, y), drawn as one stroke.
void drawZ(QPainter& p, double x, double y, double s) {
  QPainterPath z;
  z.moveTo(x, y);
  z.lineTo(x + s, y);
  z.lineTo(x, y + s);
  z.lineTo(x + s, y + s);
  // The stroke grows with the letter, so all sizes look equally bold: a side of 24 gives a width
  // of about 4.1, one of 38 about 6.5.
  p.setPen(QPen(Qt::white, s * 0.17, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(z);
}

// A four-pointed star with its tips at distance r. Each side is a curve whose control point is the
// centre itself, which pulls the sides inward.
void drawSparkle(QPainter& p, QPointF c, double r, const QColor& colour) {
  QPainterPath s;
  s.moveTo(c.x(), c.y() - r);
  s.quadTo(c, QPointF(c.x() + r, c.y()));
  s.quadTo(c, QPointF(c.x(), c.y() + r));
  s.quadTo(c, QPointF(c.x() - r, c.y()));
  s.quadTo(c, QPointF(c.x(), c.y() - r));
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(s);
}

}  // namespace

QImage bedGraphic(int percent) {
  // The width of the fill and the opacity of the moon are computed straight from this value, so it
  // must be in range before either is used. The opacity goes from 0.35 at 0 to 1 at 100.
  percent = std::clamp(percent, 0, 100);
  QImage image = canvas(480, 300);
  QPainter p(&image);
  smooth(p);

  // Frame behind the body: headboard, footboard, legs and the rail.
  p.setPen(Qt::NoPen);
  p.setBrush(kLine);
  p.drawRoundedRect(QRectF(34, 58, 34, 212), 14, 14);
  p.drawRoundedRect(QRectF(414, 132, 30, 138), 12, 12);
  p.setBrush(kLineDim);
  p.drawRoundedRect(QRectF(60, 226, 360, 22), 8, 8);
  p.drawRoundedRect(QRectF(40, 262, 18, 26), 6, 6);
  p.drawRoundedRect(QRectF(420, 262, 18, 26), 6, 6);

  // The body (mattress and blanket) is the gauge: filled from the head to the foot.
  const QRectF body(70, 140, 340, 92);
  QPainterPath bodyPath;
  bodyPath.addRoundedRect(body, 26, 26);
  // The clip keeps the square-cornered fill and the fold inside the rounded body. It has to be
  // gone before the outline is drawn, because half of that stroke lies outside the path.
  p.save();
  p.setClipPath(bodyPath);
  p.fillRect(body, QColor(255, 255, 255, 28));
  // At 50 percent the fill ends at 70 + 340 * 0.5 = 240. At 0 just the faint white ground remains.
  const double fillRight = body.left() + body.width() * percent / 100.0;
  if (percent > 0) {
    const QColor c = levelColour(percent);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, c.lighter(118));
    g.setColorAt(1, c.darker(112));
    p.fillRect(QRectF(body.left(), body.top(), fillRight - body.left(), body.height()), g);
  }
  // The blanket's fold and its turned-down edge, over the fill.
  p.setPen(QPen(QColor(255, 255, 255, 90), 5, Qt::SolidLine, Qt::RoundCap));
  QPainterPath fold;
  fold.moveTo(196, body.top() + 4);
  fold.cubicTo(186, 170, 206, 200, 192, body.bottom() - 4);
  p.drawPath(fold);
  p.restore();

  p.setPen(QPen(kLine, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(bodyPath);

  // Pillow resting on the head end.
  p.setPen(QPen(kLine, 5));
  p.setBrush(QColor(0xee, 0xf2, 0xff));
  p.drawRoundedRect(QRectF(82, 104, 98, 48), 22, 22);

  // A small moon above the foot, dimmer the less rested the sleeper is.
  const QColor moon = QColor::fromRgbF(kMoon.redF(), kMoon.greenF(), kMoon.blueF(), 0.35f + 0.65f * percent / 100.0f);
  p.setPen(Qt::NoPen);
  p.setBrush(moon);
  p.drawPath(crescent(QPointF(380, 62), 30, QPointF(396, 50), 26));
  drawSparkle(p, QPointF(312, 40), 9, moon);
  drawSparkle(p, QPointF(430, 104), 6, moon);
  return image;
}

// zCount says how many letters rise from the moon, counted from the smallest; values outside 0 to
// 3 are clamped, which also keeps the index within the table of places.
QImage sleepingLogo(int zCount) {
  QImage image = canvas(256, 256);
  QPainter p(&image);
  smooth(p);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(crescent(QPointF(96, 160), 76, QPointF(134, 128), 64));

  // A closed, sleeping eye cut out of the moon.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  // In Clear mode the stroke removes what is under it, so the black is never seen. The mode must
  // go back to SourceOver before the sparkles and letters, or they would erase too.
  p.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. From 200
  // over 140 degrees is the lower side of the ellipse, a lid curving down.
  p.drawArc(QRectF(44, 150, 34, 22), 200 * 16, 140 * 16);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);

  drawSparkle(p, QPointF(34, 44), 10, QColor(255, 255, 255, 200));
  drawSparkle(p, QPointF(92, 70), 6, QColor(255, 255, 255, 160));

  struct Place {
    double x, y, s;
  };
  constexpr Place zs[] = {{150, 94, 24}, {178, 54, 31}, {206, 12, 38}};
  for (int i = 0; i < std::clamp(zCount, 0, 3); ++i) drawZ(p, zs[i].x, zs[i].y, zs[i].s);
  return image;
}

QImage alarmClock(const QColor& bodyColour) {
  QImage image = canvas(256, 256);
  QPainter p(&image);
  smooth(p);
  const QColor dark = bodyColour.darker(135);
  const QPointF centre(128, 142);

  // Legs and bells first; the body covers their inner ends.
  p.setPen(QPen(dark, 14, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(82, 212), QPointF(62, 242));
  p.drawLine(QPointF(174, 212), QPointF(194, 242));
  p.setPen(QPen(dark, 10, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(128, 54), QPointF(128, 40));
  p.setPen(Qt::NoPen);
  p.setBrush(dark);
  p.drawEllipse(QPointF(128, 36), 11, 11);
  p.setBrush(bodyColour);
  // Half discs whose flat sides face the clock: the left one covers 45 to 225 degrees, the right
  // one -45 to 135.
  p.drawPie(QRectF(22, 24, 84, 84), 45 * 16, 180 * 16);
  p.drawPie(QRectF(150, 24, 84, 84), -45 * 16, 180 * 16);

  QRadialGradient shade(centre - QPointF(30, 30), 130);
  shade.setColorAt(0, bodyColour.lighter(125));
  shade.setColorAt(1, bodyColour.darker(110));
  p.setBrush(shade);
  p.setPen(QPen(dark, 4));
  p.drawEllipse(centre, 90, 90);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf4, 0xf7, 0xff));
  p.drawEllipse(centre, 70, 70);

  p.setBrush(QColor(0x3a, 0x47, 0x70));
  for (int h = 0; h < 12; ++h) {
    // The angle runs clockwise from twelve o'clock, and y grows downward, hence sine for x and
    // minus cosine for y. For h = 3 the offset is (58, 0), the right-hand side. Every third dot is
    // larger.
    const double a = h * M_PI / 6.0;
    const double r = h % 3 == 0 ? 5.5 : 3.5;
    p.drawEllipse(centre + QPointF(std::sin(a) * 58, -std::cos(a) * 58), r, r);
  }
  const QColor hand(0x1b, 0x25, 0x50);
  p.setPen(QPen(hand, 9, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre, centre + QPointF(0, -40));
  p.setPen(QPen(hand, 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre, centre + QPointF(38, 24));
  p.setPen(Qt::NoPen);
  p.setBrush(bodyColour);
  p.drawEllipse(centre, 9, 9);
  return image;
}

QImage ring(int number) {
  QImage image = canvas(240, 240);
  QPainter p(&image);
  smooth(p);
  const QPointF centre(120, 120);
  const double radius = 100;
  const double width = 20;
  // Any number but 5 gets the blue colours and the open arc.
  const bool gold = number == 5;
  const QColor from = gold ? QColor(0xf5, 0xd6, 0x7b) : QColor(0x4f, 0x8c, 0xff);
  const QColor to = gold ? QColor(0xff, 0x9f, 0x5a) : QColor(0x5d, 0xe0, 0xe6);

  // A faint full circle stays visible where the coloured arc leaves a gap.
  p.setPen(QPen(QColor(255, 255, 255, 30), width));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, radius, radius);

  // The gradient starts at twelve o'clock like the arc, and has the same colour at both ends, so
  // the closed ring shows no seam there.
  QConicalGradient g(centre, 90);
  g.setColorAt(0, from);
  g.setColorAt(0.5, to);
  g.setColorAt(1, from);
  p.setPen(QPen(QBrush(g), width, Qt::SolidLine, Qt::RoundCap));
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  // Ring 5 is the completed goal: closed all round. Ring 4 is nearly there.
  const int span = gold ? 360 : 300;
  // A negative span runs clockwise: 300 degrees from the top ends at ten o'clock, apart from the
  // round cap.
  p.drawArc(box, 90 * 16, -span * 16);
  return image;
}

QImage appIcon(int size) {
  QImage image = canvas(size, size);
  QPainter p(&image);
  smooth(p);
  // Everything below is laid out on a 256-unit square, whatever the pixel size.
  p.scale(size / 256.0, size / 256.0);
  QLinearGradient bg(0, 0, 0, 256);
  bg.setColorAt(0, kNavyLight);
  bg.setColorAt(1, kNavy);
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 56, 56);

  p.setBrush(kMoon);
  p.drawPath(crescent(QPointF(112, 108), 66, QPointF(146, 82), 56));
  drawSparkle(p, QPointF(186, 66), 14, QColor(255, 255, 255, 230));
  // Small icons leave out the fine detail: at 32 pixels the second sparkle would reach little more
  // than one pixel from its centre.
  if (size >= 48) {
    drawSparkle(p, QPointF(204, 126), 9, QColor(255, 255, 255, 190));
    // A bed along the bottom edge.
    p.setBrush(kLine);
    p.drawRoundedRect(QRectF(48, 160, 14, 56), 6, 6);
    p.drawRoundedRect(QRectF(194, 186, 14, 30), 6, 6);
    p.drawRoundedRect(QRectF(56, 184, 146, 20), 8, 8);
    p.setBrush(QColor(0xee, 0xf2, 0xff));
    p.drawRoundedRect(QRectF(66, 170, 40, 16), 8, 8);
  }
  return image;
}

namespace {

// A tab's icon on a 48x48 canvas, the pen already set in `c`.
void paintHome(QPainter& p, const QColor&) {
  QPainterPath house;
  house.moveTo(8, 24);
  house.lineTo(24, 9);
  house.lineTo(40, 24);
  p.drawPath(house);
  p.drawRoundedRect(QRectF(13, 22, 22, 18), 3, 3);
  p.drawLine(QPointF(24, 40), QPointF(24, 31));
}

void paintWeek(QPainter& p, const QColor& c) {
  p.drawRoundedRect(QRectF(8, 11, 32, 29), 5, 5);
  p.drawLine(QPointF(8, 19), QPointF(40, 19));
  p.drawLine(QPointF(16, 7), QPointF(16, 14));
  p.drawLine(QPointF(32, 7), QPointF(32, 14));
  // The dots are plain fills; with the pen still on, its 3.5-wide outline would swell them into
  // each other, as they stand 8 apart.
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) p.drawEllipse(QPointF(16 + col * 8, 26 + row * 7), 2.2, 2.2);
}

void paintGoals(QPainter& p, const QColor& c) {
  p.drawEllipse(QPointF(24, 24), 16, 16);
  p.drawEllipse(QPointF(24, 24), 9, 9);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(24, 24), 3.5, 3.5);
}

void paintLearn(QPainter& p, const QColor&) {
  QPainterPath book;
  book.moveTo(24, 14);
  book.cubicTo(18, 10, 12, 10, 7, 12);
  book.lineTo(7, 37);
  book.cubicTo(12, 35, 18, 35, 24, 39);
  book.cubicTo(30, 35, 36, 35, 41, 37);
  book.lineTo(41, 12);
  book.cubicTo(36, 10, 30, 10, 24, 14);
  // After both pages are outlined in one stroke, this last line adds the spine.
  book.lineTo(24, 39);
  p.drawPath(book);
}

// Three sliders.
void paintSettings(QPainter& p, const QColor&) {
  const double ys[] = {13, 24, 35};
  const double knobs[] = {30, 16, 26};
  for (int i = 0; i < 3; ++i) {
    p.drawLine(QPointF(8, ys[i]), QPointF(40, ys[i]));
    // An opaque fill hides the track behind the knob. The brush is cleared again after each knob.
    p.setBrush(QColor(0x13, 0x21, 0x4a));
    p.drawEllipse(QPointF(knobs[i], ys[i]), 4.5, 4.5);
    p.setBrush(Qt::NoBrush);
  }
}

// Nights as bars over a baseline.
void paintHistory(QPainter& p, const QColor&) {
  p.drawLine(QPointF(7, 40), QPointF(41, 40));
  const double tops[] = {22, 14, 26, 18};
  // A smaller top means a taller bar, since y grows downward: 14 gives 20 units, 26 gives 8.
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(12 + i * 8, 34), QPointF(12 + i * 8, tops[i]));
}

struct TabPainter {
  std::string_view icon;
  void (*paint)(QPainter&, const QColor&);
};

constexpr TabPainter kTabPainters[] = {
    {"home", paintHome},   {"week", paintWeek},         {"goals", paintGoals},
    {"learn", paintLearn}, {"settings", paintSettings}, {"history", paintHistory},
};

// Matches the name exactly, case included. The result points into the constant table, so it stays
// valid; null means there is no such icon.
const TabPainter* tabPainter(std::string_view icon) {
  const auto* found = std::find_if(std::begin(kTabPainters), std::end(kTabPainters),
                                   [&](const TabPainter& t) { return t.icon == icon; });
  return found == std::end(kTabPainters) ? nullptr : found;
}

}  // namespace

bool hasTabIcon(std::string_view icon) { return tabPainter(icon) != nullptr; }

QImage tabIcon(std::string_view icon, bool active) {
  const TabPainter* painter = tabPainter(icon);
  // An unknown name gives a null image; hasTabIcon answers the same question without painting.
  if (!painter) return {};
  QImage image = canvas(48, 48);
  QPainter p(&image);
  smooth(p);
  const QColor c = active ? kAccent : kMuted;
  p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  painter->paint(p, c);
  return image;
}

}  // namespace bedwise::art
