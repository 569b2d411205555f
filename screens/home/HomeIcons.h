#pragma once
// Small line icons of the home screen, drawn in the night palette so they need no image files:
// a crescent moon for bedtime, a rising sun for the wake time and a bed beside tonight's bedtime.
#include <QIcon>
#include <QPixmap>

namespace bedwise::screens {

QIcon bedtimeIcon();
QIcon wakeTimeIcon();
QPixmap bedPixmap(int side);

}  // namespace bedwise::screens
