#pragma once
// Named images and sounds bundled with the application (made at build time).
#include <QPixmap>
#include <QString>

namespace bedwise::platform {

// "graphic43.png", "ring4" and "ring5.png" alike: a name without an extension means its PNG.
// A missing name gives a null pixmap. Loaded on first use and cached.
QPixmap imageNamed(const QString& name);
bool hasImageNamed(const QString& name);

// The playable file of a named sound, found by base name ("alarm-clock-sound.caf" gives the bundled
// alarm chime); empty when there is none.
QString soundFileNamed(const QString& name);

}  // namespace bedwise::platform
