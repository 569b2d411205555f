#pragma once
// The screens' stack, shown through a vertical scroller: a screen taller than the window scrolls
// instead of being cut off, while its width still sets the window's minimum width, so no text is
// cut at the side. The stack takes its size from the screen on show, not from the largest screen,
// so a short screen is not stretched to the tallest one's height.
#include <QScrollArea>
#include <QStackedWidget>

namespace bedwise::app {

class PageStack : public QStackedWidget {
  Q_OBJECT

 public:
  explicit PageStack(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

class VerticalScroller : public QScrollArea {
  Q_OBJECT

 public:
  // The least height the scroller asks for: what a window at its smallest still shows of a screen.
  static constexpr int kMinimumHeight = 160;

  explicit VerticalScroller(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// A screen's own scroller that never scrolls sideways asks for its content's least width (and room
// for its scroll bar), kept up to date as the content changes: the window then grows to show the
// content whole instead of cutting it at the side.
void keepScrollersWide(QWidget* screen);

}  // namespace bedwise::app
