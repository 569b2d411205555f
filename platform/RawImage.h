#pragma once
// Pictures kept as their pixels, for what the first frame shows: reading one is a copy, with no
// image format plugin looked for and no PNG decoded. The form: "BWRGBA1\n", the width and the
// height as 32-bit little-endian numbers, then the premultiplied RGBA pixels row by row (4 bytes
// each, in that byte order on every machine). bedwise-artgen writes one beside the PNG of the same
// picture ("tab-home.rgba" beside "tab-home.png"); the PNG stays the picture's source of truth.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace bedwise::platform::raw {

inline constexpr char kMagic[] = "BWRGBA1\n";
inline constexpr qsizetype kHeaderSize = 16;
// Larger than any picture Bedwise draws; a header claiming more is not one of ours.
inline constexpr std::uint32_t kMostSide = 4096;

// The header of a picture of that size; its rows follow.
inline QByteArray header(std::uint32_t width, std::uint32_t height) {
  QByteArray out(kHeaderSize, '\0');
  std::memcpy(out.data(), kMagic, 8);
  qToLittleEndian(width, out.data() + 8);
  qToLittleEndian(height, out.data() + 12);
  return out;
}

inline QByteArray encode(const QImage& image) {
  const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const auto width = static_cast<std::uint32_t>(pixels.width());
  const auto height = static_cast<std::uint32_t>(pixels.height());
  QByteArray out = header(width, height);
  const qsizetype row = static_cast<qsizetype>(width) * 4;
  out.reserve(kHeaderSize + row * height);
  for (int y = 0; y < pixels.height(); ++y) out.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), row);
  return out;
}

// The size a picture's header gives, checked; false for anything that is not one of our headers.
inline bool size(QByteArrayView header, int* width, int* height) {
  if (header.size() < kHeaderSize || std::memcmp(header.data(), kMagic, 8) != 0) return false;
  const auto w = qFromLittleEndian<std::uint32_t>(header.data() + 8);
  const auto h = qFromLittleEndian<std::uint32_t>(header.data() + 12);
  if (w == 0 || h == 0 || w > kMostSide || h > kMostSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// A null image for anything that is not exactly one such picture.
inline QImage decode(QByteArrayView data) {
  int width = 0, height = 0;
  if (!size(data, &width, &height)) return {};
  const qsizetype row = static_cast<qsizetype>(width) * 4;
  if (data.size() != kHeaderSize + row * height) return {};
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) return {};
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.scanLine(y), data.data() + kHeaderSize + row * y, static_cast<std::size_t>(row));
  return image;
}

}  // namespace bedwise::platform::raw
