/*
 * Draws the nights handed over by setNights and keeps one index, selected_, as the chosen night.
 * Painting and tap handling both lay the chart out afresh through geometryNow, so a tap is judged
 * against the columns at the widget's present size. Taps, keys and arriving focus go through
 * selectNight, which clamps the index, repaints and signals a change. paintEvent works from back
 * to front: selection, titles and grid, bed and wake bars, hours bars, the debt line, and last the
 * day labels.
 */
#include "screens/history/HistoryChartView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

#include "screens/history/HistoryTexts.h"

namespace bedwise::history {
namespace {

struct Colours {
  QColor text, secondary, grid, bar, enough, shortOf, debt, wanted, selection, seeded, notSlept;
};

// Two sets tuned for contrast on their background; which one follows the palette's window colour.
Colours coloursFor(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  const QColor text = palette.color(QPalette::WindowText);
  const bool dark = window.lightness() < 128;
  Colours c;
  c.text = text;
  c.secondary = text;
  c.secondary.setAlpha(170);
  c.grid = text;
  c.grid.setAlpha(dark ? 40 : 50);
  c.bar = dark ? QColor(0x7f, 0xb2, 0xff) : QColor(0x2f, 0x5f, 0xc4);
  c.enough = c.bar;
  c.shortOf = dark ? QColor(0xf5, 0xd6, 0x7b) : QColor(0xb0, 0x6a, 0x00);
  c.debt = dark ? QColor(0xff, 0x9a, 0x8a) : QColor(0xc0, 0x39, 0x2b);
  c.wanted = text;
  c.seeded = dark ? QColor(0x9a, 0xa3, 0xb8) : QColor(0x6b, 0x72, 0x80);
  c.notSlept = c.debt;
  c.selection = palette.color(QPalette::Highlight);
  c.selection.setAlpha(dark ? 70 : 45);
  return c;
}

QRectF toQt(const RectF& r) { return QRectF(r.x, r.y, r.w, r.h); }

}  // namespace

HistoryChartView::HistoryChartView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(tr("Chart of the last fourteen nights"));
  setAccessibleDescription(tr("Use the left and right arrow keys to hear each night."));
}

QSize HistoryChartView::sizeHint() const { return {360, 460}; }
QSize HistoryChartView::minimumSizeHint() const {
  return {static_cast<int>(kMinChartWidth), static_cast<int>(kMinChartHeight)};
}

void HistoryChartView::setNights(std::vector<record::Night> nights, float wantedHours) {
  nights_ = std::move(nights);
  wantedHours_ = wantedHours;
  // A shorter list pulls the choice back to its last night: index 13 with 10 nights becomes 9,
  // while -1 stays -1. No signal goes out here, even when the index moves.
  selected_ = nights_.empty() ? -1 : std::clamp(selected_, -1, static_cast<int>(nights_.size()) - 1);
  update();
}

void HistoryChartView::selectNight(int index) {
  if (nights_.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(nights_.size()) - 1);
  const bool changed = index != selected_;
  // Stored before the signal, so a listener that asks selectedNight gets the new index. Choosing
  // the same night again repaints but stays silent.
  selected_ = index;
  update();
  if (changed) emit nightSelected(index);
}

ChartGeometry HistoryChartView::geometryNow() const { return layoutChart(nights_, wantedHours_, width(), height()); }

void HistoryChartView::mousePressEvent(QMouseEvent* event) {
  const ChartGeometry g = geometryNow();
  const int hit = g.columnAt(event->position().x(), event->position().y());
  // Focus arriving with nothing chosen selects the newest night, so the tapped night has to be
  // selected after it. A tap outside the columns only takes the focus.
  setFocus(Qt::MouseFocusReason);
  if (hit >= 0) selectNight(hit);
}

void HistoryChartView::keyPressEvent(QKeyEvent* event) {
  // This is -1 for an empty list, where selectNight returns at once. Steps past either end are
  // clamped, so Left on night 0 stays there without a signal. With nothing chosen, Left and Right
  // both start at the last night.
  const int last = static_cast<int>(nights_.size()) - 1;
  switch (event->key()) {
    case Qt::Key_Left: selectNight(selected_ < 0 ? last : selected_ - 1); break;
    case Qt::Key_Right: selectNight(selected_ < 0 ? last : selected_ + 1); break;
    case Qt::Key_Home: selectNight(0); break;
    case Qt::Key_End: selectNight(last); break;
    default: QWidget::keyPressEvent(event); return;
  }
  // Accepted even when the choice did not move, so the key does not travel on to a parent widget.
  event->accept();
}

void HistoryChartView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Focus alone already tells a night: tonight's, the newest.
  if (selected_ < 0 && !nights_.empty()) selectNight(static_cast<int>(nights_.size()) - 1);
}

void HistoryChartView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Colours c = coloursFor(palette());
  const ChartGeometry g = geometryNow();

  QFont small = font();
  // pointSizeF is -1 for a font sized in pixels; the lower bound then still gives a valid size.
  small.setPointSizeF(std::max(7.0, font().pointSizeF() * 0.8));
  QFont titleFont = font();
  titleFont.setPointSizeF(std::max(8.0, font().pointSizeF() * 0.9));
  titleFont.setBold(true);

  if (selected_ >= 0 && selected_ < static_cast<int>(g.columns.size())) {
    const QRectF col = toQt(g.columns[static_cast<std::size_t>(selected_)].column);
    p.setPen(Qt::NoPen);
    p.setBrush(c.selection);
    p.drawRoundedRect(col, 4, 4);
    if (hasFocus()) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c.bar, 1.5, Qt::DotLine));
      // Inset by half the pen's width of 1.5, so the dotted outline stays within the column.
      p.drawRoundedRect(col.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
  }

  // Panel titles and grid with tick labels in the left gutter.
  using Kind = HistoryTexts::PanelKind;
  for (const auto& [panel, kind] : {std::pair{&g.times, Kind::Times}, {&g.hours, Kind::Hours}, {&g.debt, Kind::Debt}}) {
    const QRectF area = toQt(panel->area);
    p.setFont(titleFont);
    p.setPen(c.text);
    // The 28 matches the title band in layoutChart. The title takes the upper 18 pixels and leaves
    // 10 for the top tick's label, whose box rises 8 above its line.
    p.drawText(QRectF(4, area.top() - 28, width() - 8, 18), Qt::AlignLeft | Qt::AlignVCenter,
               HistoryTexts::panelTitle(kind));
    p.setFont(small);
    for (const AxisTick& t : panel->ticks) {
      p.setPen(QPen(c.grid, 1));
      p.drawLine(QPointF(area.left(), t.pos), QPointF(area.right(), t.pos));
      p.setPen(c.secondary);
      p.drawText(QRectF(0, t.pos - 8, area.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                 HistoryTexts::tickLabel(kind, t));
    }
  }

  // Bed and wake times.
  for (const NightColumn& col : g.columns) {
    if (col.timeBar) {
      // A bar under 2 pixels high gains 2, so a night of no length can still be seen.
      const QRectF bar = toQt(*col.timeBar).adjusted(0, 0, 0, col.timeBar->h < 2 ? 2 : 0);
      // Status is tested before kind: a planned or not slept night is drawn as such whether it is
      // counted or left out.
      if (col.status == record::NightStatus::Planned) {  // not over yet: an outline only
        p.setPen(QPen(c.bar, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
      } else if (col.status == record::NightStatus::NotSlept) {
        p.setPen(QPen(c.notSlept, 1.2));
        p.setBrush(QBrush(c.notSlept, Qt::DiagCrossPattern));
      } else if (col.kind == record::NightKind::Counted) {
        p.setPen(Qt::NoPen);
        p.setBrush(col.status == record::NightStatus::Seeded ? c.seeded : c.bar);
      } else {  // left out of the debt: outlined and hatched
        p.setPen(QPen(c.secondary, 1.2, Qt::DashLine));
        p.setBrush(QBrush(c.secondary, Qt::BDiagPattern));
      }
      p.drawRoundedRect(bar, 3, 3);
    } else if (col.column.w >= 6) {  // narrower columns leave a missing night blank
      // A placeholder: an empty dashed slot where a night would be.
      const QRectF slot(col.column.x + col.column.w * 0.3, g.times.area.y + g.times.area.h * 0.42, col.column.w * 0.4,
                        g.times.area.h * 0.16);
      p.setPen(QPen(c.secondary, 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(slot, 3, 3);
    }
  }

  // Hours slept against the wanted sleep.
  for (const NightColumn& col : g.columns) {
    if (!col.hoursBar) continue;
    p.setPen(Qt::NoPen);
    // Seeded is tested first, so such a night keeps its own colour even when it is short of the
    // wanted sleep.
    p.setBrush(col.status == record::NightStatus::Seeded ? c.seeded : col.shortOfWanted ? c.shortOf : c.enough);
    p.drawRoundedRect(toQt(*col.hoursBar), 2, 2);
  }
  p.setPen(QPen(c.wanted, 1.5, Qt::DashLine));
  p.drawLine(QPointF(g.hours.area.x, g.wantedY), QPointF(g.hours.area.right(), g.wantedY));
  p.setFont(small);
  p.setPen(c.text);
  p.drawText(QRectF(g.hours.area.x, g.hours.area.y - 28, g.hours.area.w, 18), Qt::AlignRight | Qt::AlignVCenter,
             tr("- - wanted"));

  // Running sleep debt: zero, the line, a dot on each counted night.
  p.setPen(QPen(c.secondary, 1));
  p.drawLine(QPointF(g.debt.area.x, g.debtZeroY), QPointF(g.debt.area.right(), g.debtZeroY));
  if (!g.columns.empty()) {
    QPainterPath line(QPointF(g.columns.front().debt.x, g.columns.front().debt.y));
    for (const NightColumn& col : g.columns) line.lineTo(col.debt.x, col.debt.y);
    p.setPen(QPen(c.debt, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    p.setBrush(c.debt);
    // An hours bar is required as well, so the line passes planned nights, nights not slept and
    // counted nights of zero hours without a dot.
    for (const NightColumn& col : g.columns)
      if (col.kind == record::NightKind::Counted && col.hoursBar)
        p.drawEllipse(QPointF(col.debt.x, col.debt.y), 2.5, 2.5);
  }

  // Day labels: each day while the columns are wide enough, else the first of each month.
  p.setFont(small);
  // Columns share one width, so the first speaks for all. At 360 pixels the plot is 302 wide: 14
  // nights get about 21.6 each and daily labels, 30 get about 10 and month labels.
  const bool everyDay = g.columns.empty() || g.columns.front().column.w >= 14;
  for (std::size_t i = 0; i < g.columns.size(); ++i) {
    const NightColumn& col = g.columns[i];
    if (col.day <= 0) continue;
    p.setPen(static_cast<int>(i) == selected_ ? c.text : c.secondary);
    if (everyDay) {
      const QRectF box(col.column.x, g.dayLabelsY, col.column.w, 28);
      p.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                 HistoryTexts::weekdayLetter(col.weekday) + QLatin1Char('\n') + QString::number(col.day));
    } else if (col.day == 1) {
      p.setPen(QPen(c.grid, 1));
      p.drawLine(QPointF(col.column.x, g.times.area.y), QPointF(col.column.x, g.debt.area.bottom()));
      p.setPen(c.secondary);
      // layoutChart adds one column per night in the same order, so i finds this column's night in
      // nights_.
      const auto eve = eveningDate(nights_[i]);
      p.drawText(QRectF(col.column.x + 2, g.dayLabelsY, 40, 28), Qt::AlignLeft | Qt::AlignTop,
                 eve ? HistoryTexts::month(eve->month) : QString());
    }
  }
}

}  // namespace bedwise::history
