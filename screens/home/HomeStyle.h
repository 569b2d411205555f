#pragma once
// The home screen's own part of the night theme: sizes and colours of its figures, cards and main
// buttons, by object name. It adds to the application's style sheet, which sets the palette.
#include <QString>

namespace bedwise::screens {

QString homeStyleSheet();

}  // namespace bedwise::screens
