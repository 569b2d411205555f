#pragma once
// Paints the history chart (geometry from HistoryChart.h) and lets the person pick a night: a tap
// on its column, or the arrow keys once the chart has focus. Colours follow the widget's palette,
// so the chart reads on a light background as well as on the dark night theme.
#include <QWidget>

#include <vector>

#include "record/Nights.h"
#include "screens/history/HistoryChart.h"

namespace bedwise::history {

class HistoryChartView : public QWidget {
  Q_OBJECT

 public:
  explicit HistoryChartView(QWidget* parent = nullptr);

  void setNights(std::vector<record::Night> nights, float wantedHours);
  const std::vector<record::Night>& nights() const { return nights_; }
  int selectedNight() const { return selected_; }
  void selectNight(int index);
  // The geometry for the widget's present size.
  ChartGeometry geometryNow() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void nightSelected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  std::vector<record::Night> nights_;
  float wantedHours_ = 8.0f;
  int selected_ = -1;
};

}  // namespace bedwise::history
