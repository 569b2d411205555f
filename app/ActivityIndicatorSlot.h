#pragma once
// The status area's network activity indicator, behind three calls so the window does not depend
// on how the indicator is drawn.
#include <QWidget>

namespace bedwise::app {

QWidget* makeActivityIndicator(QWidget* parent);
void setActivityIndicatorVisible(QWidget* indicator, bool visible);
bool isActivityIndicatorVisible(const QWidget* indicator);

}  // namespace bedwise::app
