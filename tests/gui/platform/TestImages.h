#pragma once
// Real PNG files in a temporary folder, found through the same lookup as the bundled art.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/Images.h"

namespace bedwise::testing {

class TestImages {
 public:
  TestImages() { platform::addImageSearchPath(dir.path()); }

  // A solid picture of the given colour, saved as "<file>" (which names its own extension).
  void add(const QString& file, QColor color, QSize size = {20, 10}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.save(QDir(dir.path()).filePath(file));
  }

  QTemporaryDir dir;
};

}  // namespace bedwise::testing
