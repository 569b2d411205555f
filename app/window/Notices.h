#pragma once
// Above the screens: the notice about the record service, right under the status area, then the
// notifications missed while Bedwise was not running, listed until dismissed.
#include <QString>

class QBoxLayout;
class QLayout;
class QWidget;

namespace bedwise::app::notices {

// `root` is the window's column: the banner goes right under its first row, the status area.
void placeServiceBanner(QBoxLayout* root, QWidget* banner);
// A line in the missed notifications' `list` inside `area`, which shows.
void addMissed(QWidget* area, QBoxLayout* list, const QString& text);
// The missed notifications dismissed: the area hides, its lines go.
void clearMissed(QWidget* area, QLayout* list);

}  // namespace bedwise::app::notices
