#pragma once
// The launch frame: a picture of the window's first frame (its layout, the record still on its way)
// kept from one start to the next. The window shows it as soon as it is mapped, before any of its
// widgets exists; the widgets are built behind it and paint the same pixels a moment later.
//
// It holds nothing of the person's: it is taken only while the home screen still waits for its
// record. It is used only for the look it was taken in (the version, the theme, the desktop's font,
// the language, the windowing system, the screen's pixel ratio and the home screen's view laid
// out, which is the one the last start showed for the record); a missing, damaged or other
// file, or another look, means no launch frame and the window is built at once, as on a first start.
// Each start compares the kept frame with its own first frame and keeps the new one when they
// differ, so a change the look does not name (another widget style, a font file replaced under the
// same name) shows for one start at most.
//
// The file: "BWLAUNCH1\n", the look on one line, then the pixels as platform/RawImage.h keeps them.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

#include <future>

namespace bedwise::app::launchframe {

// The file's name in the data directory.
inline constexpr char kFileName[] = "launch-frame";
QString pathIn(const QString& dataDirectory);

// The look, from what the first frame's pixels depend on; a line break in a part cannot make a
// second line.
QString look(const QStringList& parts);
// The look of the running application; the screen's pixel ratio is `ratio`, and the home screen
// lays out `homeView` (its name, or empty for the set-up's) before its record is known.
QString currentLook(qreal ratio, const QString& homeView = {});

// The home screen's view last shown for a record, kept beside the frame in the file "home-view":
// a start lays it out from its first frame. Empty when none is kept or the file holds no view name.
inline constexpr char kHomeViewFileName[] = "home-view";
QString readHomeView(const QString& dataDirectory);
bool writeHomeView(const QString& dataDirectory, const QString& view);

QByteArray encode(const QString& look, const QImage& frame);
// A null image unless `data` is exactly one launch frame taken in `look`.
QImage decode(QByteArrayView data, const QString& look);

// The frame at `path` and the look it was taken in, whatever that is: read before the application
// object exists, which the look needs. A null frame when there is none.
struct Kept {
  QString look;
  QImage frame;
  QString homeView;  // readHomeView(), when read with the frame at the start
};
Kept readKept(const QString& path);

// The frame at `path` for `look`, with `ratio` as its device pixel ratio; null when there is none to
// use.
QImage read(const QString& path, const QString& look, qreal ratio);
// Replaces the file at `path` as a whole (a reader sees the old frame or the new one, never part of
// one). False when it could not be written.
bool write(const QString& path, const QString& look, const QImage& frame);
// write() unless the file holds that frame already.
bool keep(const QString& path, const QString& look, const QImage& frame);

// The frame this start may show at once on the primary screen: the one `kept` read (or, without
// it, the file in `dataDirectory`), if it is of the present look and the screen shows it whole;
// else null. `homeView` is part of the look: given the view the home screen lays out first when
// none is kept, it is set to the one kept (readHomeView()) if there is one.
QImage forThisStart(std::future<Kept>& kept, const QString& dataDirectory, QString* homeView);
// keep() on another thread, for a frame just painted with `homeView` laid out; a null frame is none
// to keep.
std::future<void> keepInBackground(const QString& path, QImage frame, const QString& homeView);

}  // namespace bedwise::app::launchframe
