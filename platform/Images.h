#pragma once
// Named images and sounds bundled with the application (made at build time).
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "platform/Theme.h"

namespace bedwise::platform {

// "graphic43.png", "ring4" and "ring5.png" alike: a name without an extension means its PNG.
// A missing name gives a null pixmap. Loaded on first use and cached. Looked up in the resource
// folder ":/images" (a "<name>@2x.png" is preferred on a high-density screen).
// In a light design (the theme in force, ThemeManager::current()) a picture comes with its lightness
// turned over (imageForDesign), except the ones shown on grounds that stay dark in every design.
QPixmap imageNamed(const QString& name);
bool hasImageNamed(const QString& name);
// An icon of the named images, one per size. Built from pixmaps rather than file names: a file name
// makes QIcon look for icon engine plugins, which costs more than a window's whole first frame.
QIcon iconFromImages(const QStringList& names);

// A picture drawn for the night design as a design shows it: unchanged in the dark designs,
// lightness turned over in the light ones. keepsColoursInEveryDesign: the names left as drawn.
QImage imageForDesign(const QImage& night, ThemeKind kind);
bool keepsColoursInEveryDesign(const QString& name);

// Starts decoding the named images on another thread, for a window about to be made: imageNamed()
// then takes an image decoded there (waiting for it if it is still being decoded) instead of
// decoding it on the calling thread. Call after the application object exists.
void startDecodingImages(const QStringList& names);

// The playable file of a named sound, found by base name ("alarm-clock-sound.caf" gives the bundled
// alarm chime); empty when there is none. Looked up as "<base>.wav" in ":/sounds" and returned as
// a URL text for QSoundEffect: "qrc:/sounds/alarm-clock-sound.wav" for the bundled one.
QString soundFileNamed(const QString& name);

// Directories searched before the bundled resources (a theme, a test's own images). Adding one
// forgets what was cached.
void addImageSearchPath(const QString& directory);
void addSoundSearchPath(const QString& directory);

}  // namespace bedwise::platform
