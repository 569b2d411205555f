/*
 * Turns an alarm sound choice into URLs a player can open: one to loop at full and, when a rise is
 * wanted, one to play first. Beeps and bells are made as samples and a WAV file is decoded to
 * samples; both are then written as WAV under fixed names in the given directory. A choice that
 * yields no samples ends in the bundled chime, which needs decoding only to make its rising part.
 */
#include "app/alarm/AlarmSoundFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <optional>
#include <string>

#include "platform/AlarmTone.h"
#include "platform/AtomicFile.h"
#include "platform/Images.h"
#include "record/AlarmSettings.h"

namespace bedwise::app {
namespace {

namespace tone = platform::tone;

constexpr const char* kChime = "alarm-clock-sound.caf";

// On failure the result is empty and `why`, if given, holds the reason; on success `why` is left
// untouched, so a caller may read an empty text as no problem.
std::optional<tone::Pcm> readSound(const QString& path, QString* why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (why) *why = file.errorString();
    return std::nullopt;
  }
  // Bounded: a huge file is refused before it is read.
  if (file.size() > static_cast<qint64>(tone::kLargestSoundFile)) {
    if (why) *why = QCoreApplication::translate("bedwise::app::AlarmSound", "the file is larger than 16 MB");
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  std::string reason;
  auto pcm = tone::readWav(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &reason);
  if (!pcm && why) *why = QString::fromStdString(reason);
  return pcm;
}

// Writes `pcm` as `name` in `dir` unless it is there with the same bytes; the file's URL.
QString writeSound(const QDir& dir, const QString& name, const tone::Pcm& pcm) {
  const std::string bytes = tone::wavBytes(pcm);
  const QString path = dir.filePath(name);
  QFile existing(path);
  // The names are fixed, so another chosen file lands on the same "sound-file.wav" and only the
  // bytes tell them apart. The size is compared first, which spares reading a file of another
  // length.
  if (existing.open(QIODevice::ReadOnly) && existing.size() == static_cast<qint64>(bytes.size()) &&
      existing.readAll() == QByteArray::fromStdString(bytes))
    return QUrl::fromLocalFile(path).toString();
  QString why;
  if (!platform::writeFileAtomically(path, QByteArray::fromStdString(bytes), &why)) return {};
  return QUrl::fromLocalFile(path).toString();
}

}  // namespace

// Decodes the whole file and drops the samples, so it applies the same test as prepareAlarmSound.
bool isPlayableSoundFile(const QString& path, QString* why) { return readSound(path, why).has_value(); }

PreparedAlarmSound prepareAlarmSound(const AlarmSoundChoice& choice, const QString& directory) {
  PreparedAlarmSound out;
  const QDir dir(directory);
  QDir().mkpath(directory);
  const int rise = record::usableRiseSeconds(choice.riseSeconds);
  std::optional<tone::Pcm> pcm;
  QString name;
  switch (record::usableAlarmSound(choice.sound)) {
    case record::AlarmSettings::Beeps:
      pcm = tone::beeps();
      name = QStringLiteral("beeps");
      break;
    case record::AlarmSettings::Bells:
      pcm = tone::bells();
      name = QStringLiteral("bells");
      break;
    case record::AlarmSettings::SoundFile:
      if (choice.file.isEmpty()) {
        out.problem = QCoreApplication::translate("bedwise::app::AlarmSound", "no sound file is chosen");
      } else {
        pcm = readSound(choice.file, &out.problem);
        name = QStringLiteral("sound-file");
      }
      break;
    default: break;
  }
  // `pcm` is empty here for the chime, for an unknown sound and for a file that failed; `problem`
  // is set only in the last case.
  if (pcm) {
    out.loop = writeSound(dir, name + QStringLiteral(".wav"), *pcm);
  } else {
    // The chime, from the bundled file.
    out.loop = platform::soundFileNamed(QLatin1String(kChime));
    name = QStringLiteral("chime");
    if (rise > 0) {
      QFile bundled(QStringLiteral(":/sounds/alarm-clock-sound.wav"));
      if (bundled.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = bundled.readAll();
        pcm = tone::readWav(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), nullptr);
      }
    }
  }
  // The name carries the rise, so "bells" with a rise of 30 gives "bells-rising-30.wav" and
  // different rises do not overwrite each other. If the loop could not be written there is nothing
  // to follow the rise, so none is made.
  if (rise > 0 && pcm && !out.loop.isEmpty())
    out.rising = writeSound(dir, QStringLiteral("%1-rising-%2.wav").arg(name).arg(rise), tone::risingPart(*pcm, rise));
  return out;
}

}  // namespace bedwise::app
