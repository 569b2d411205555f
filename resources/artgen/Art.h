#pragma once
// Bedwise's pictures, drawn with QPainter on transparent backgrounds for the night theme.
// Sizes are twice the size they are usually shown at, so they stay sharp at 2x scale.
#include <array>
#include <string_view>

#include <QColor>
#include <QImage>

namespace bedwise::art {

// The bed whose fill shows a functioning percentage (0..100; outside values are clamped).
QImage bedGraphic(int percent);
// The white sleeping moon with 0..3 Z's rising from it; the four frames of the sleep animation.
QImage sleepingLogo(int zCount);
// A 256x256 alarm clock in the given body colour (blue = on, gray = off).
QImage alarmClock(const QColor& body);
// The goal rings; 4 and 5 differ in colour and in how far the ring is closed.
QImage ring(int number);
// The application icon, square, of the given side in pixels.
QImage appIcon(int size);
inline constexpr std::array<int, 7> kIconSizes{16, 32, 48, 64, 128, 256, 512};

// Tab bar icons by the icon names of the tabs (app/window/Tabs.h), in the muted (idle) colour and,
// with active = true, in the accent colour. A null image for an icon without a painter here.
bool hasTabIcon(std::string_view icon);
QImage tabIcon(std::string_view icon, bool active = false);

}  // namespace bedwise::art
