/*
 * Carries the record between the record service and files. The exports fetch the record, turn it
 * into text and write it out; the import goes the other way and guards each step. Failures end a
 * call early as a FileOutcome with a sentence, so callers look at `ok` and show the message. The
 * import depends on its order: check the text, keep any current record on disk, write the values,
 * then read them back. The service gets no write until the first two have succeeded.
 */
#include "record/BackupFiles.h"

#include <cstdio>
#include <filesystem>

#include "files/PrivateFiles.h"
#include "record/Backup.h"
#include "record/Nights.h"
#include "store/RecordStore.h"

namespace bedwise::record {
namespace {

namespace fs = std::filesystem;

FileOutcome outcome(bool ok, Message said, std::string backupPath = {}) {
  // Braced initialisers run left to right, so the English sentence is taken from `said` before it
  // is moved into the next field.
  FileOutcome o{ok, said.english(), std::move(said), std::move(backupPath)};
  return o;
}
FileOutcome failed(Message said) { return outcome(false, std::move(said)); }

Message unreachable() {
  return Message(
      QT_TRANSLATE_NOOP("bedwise::record::Message",
                        "The record could not be read from the record service; check the connection and try again."));
}

// The file the person named (a link to it is fine), if it is a regular file no larger than any
// backup: a pipe or a device is refused rather than waited on.
bool readSmallFile(const std::string& path, std::string& out, Message* error) {
  files::FileRead read = files::readPrivateFile(path, kMaxBackupBytes, /*mayBeLink=*/true);
  if (!read.ok()) {
    *error = Message::of(read.error);
    return false;
  }
  out = std::move(read.bytes);
  return true;
}

std::string utcStamp(Date now) {
  // Flooring goes to the earlier second even for times before 1970, where a plain cast would round
  // up. For example, 1765771200.9 s becomes 1765771200 and gives the stamp 20251215T040000Z.
  const auto secs = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return buf;
}

// A name not yet taken in the directory: "record-STAMP.json", then "record-STAMP-2.json"...
std::string freeBackupPath(const std::string& directory, Date now) {
  const std::string base = (fs::path(directory) / ("record-" + utcStamp(now))).string();
  std::string path = base + ".json";
  // The link itself is looked at, not its target, so a dangling link also counts as a taken name.
  // A second import within the same second gets STAMP-2; without this search its write would
  // replace the record kept by the first.
  for (int n = 2; fs::exists(fs::symlink_status(path)); ++n) path = base + "-" + std::to_string(n) + ".json";
  return path;
}

}  // namespace

bool writeFileWhole(const std::string& path, const std::string& bytes, unsigned mode, Message* error) {
  std::string why;
  if (files::writeFileAtomically(path, bytes, &why, mode)) return true;
  *error = Message::of(why);
  return false;
}

// Why a fetch gave nothing: a device without a record, or a service out of reach.
FileOutcome noRecord(store::RecordStore& store, const std::string& className) {
  // Only a count of exactly zero shows that there is no record; any other result is reported as
  // the service being out of reach.
  if (store.countRecords(className) == 0)
    return failed(
        Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "This device has no record yet; nothing was exported.")));
  return failed(unreachable());
}

FileOutcome exportRecordFile(store::RecordStore& store, const std::string& className, const std::string& path) {
  const auto record = store.fetchFirstRecord(className);
  if (!record) return noRecord(store, className);
  Message error;
  if (!writeFileWhole(path, backupJson(*record), 0600, &error))
    return failed(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "Nothing was exported: %1."), {error}));
  return outcome(true, Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "The record was exported to %1."),
                               {Message::of(path)}));
}

FileOutcome exportHistoryCsvFile(store::RecordStore& store, const std::string& className, const std::string& path,
                                 std::optional<Date> now) {
  const auto record = store.fetchFirstRecord(className);
  if (!record) return noRecord(store, className);
  const Date at =
      now.value_or(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
  Message error;
  if (!writeFileWhole(path, historyCsv(allNights(record.get(), at)), 0600, &error))
    return failed(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "Nothing was exported: %1."), {error}));
  return outcome(true, Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "The history was exported to %1."),
                               {Message::of(path)}));
}

FileOutcome importRecordFile(store::RecordStore& store, const std::string& className, const std::string& path,
                             const std::string& backupDirectory, Date now) {
  std::string text;
  Message error;
  if (!readSmallFile(path, text, &error))
    return failed(
        Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "Import refused: %1. Nothing was changed."), {error}));
  // Parsing comes before the fetch, so a bad file is refused without a single call to the service.
  const ParsedBackup backup = parseBackup(text);
  if (!backup.ok())
    return failed(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "Import refused: %1. Nothing was changed."),
                          {backup.why}));

  std::shared_ptr<store::StoredObject> record = store.fetchFirstRecord(className);
  // Stays empty when there was no record to keep; the messages at the end choose their wording by
  // that.
  std::string kept;
  if (record) {
    std::string why;
    if (!files::preparePrivateDirectory(backupDirectory, &why, /*mayBeLink=*/false))
      return failed(Message(
          QT_TRANSLATE_NOOP("bedwise::record::Message",
                            "Import refused: the current record could not be kept first (%1). Nothing was changed."),
          {Message::of(why)}));
    kept = freeBackupPath(backupDirectory, now);
    // A failure here ends the import while the service still holds the old values, since
    // applyBackup comes later.
    if (!writeFileWhole(kept, backupJson(*record), 0600, &error))
      return failed(Message(
          QT_TRANSLATE_NOOP("bedwise::record::Message",
                            "Import refused: the current record could not be kept first (%1). Nothing was changed."),
          {error}));
  } else {
    // Only a device without a record may get one made; a failed count says nothing about that.
    if (store.countRecords(className) != 0)
      return failed(Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 Nothing was changed."), {unreachable()}));
    record = store.makeRecord(className);
  }

  // The values go onto the local object first, then queueSave sends them. Waiting for the saves
  // keeps the fetch below from overtaking the write and reading the old values.
  applyBackup(*record, backup);
  record->queueSave();
  record->waitForSaves();
  const auto stored = store.fetchFirstRecord(className);
  // The comparison uses a newly fetched copy, because the local object holds the new values
  // whether or not the save went through. A fetch that gives nothing also counts as failure, with
  // its own wording, since the result is then unknown.
  if (!stored || !recordMatches(*stored, backup)) {
    Message why =
        stored ? Message(QT_TRANSLATE_NOOP("bedwise::record::Message",
                                           "The record service did not take the import; the record is as it was."))
               : Message(QT_TRANSLATE_NOOP(
                     "bedwise::record::Message",
                     "The record service did not take the import, or could not be read back to make sure."));
    if (!kept.empty())
      why = Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "%1 The record from before is kept in %2."),
                    {why, Message::of(kept)});
    // The kept path is returned on failure as well, so the caller can still point to the earlier
    // record.
    return outcome(false, std::move(why), kept);
  }
  if (kept.empty())
    return outcome(true, Message(QT_TRANSLATE_NOOP("bedwise::record::Message", "Imported %1."), {Message::of(path)}));
  return outcome(
      true,
      Message(QT_TRANSLATE_NOOP("bedwise::record::Message",
                                "Imported %1. The record from before is kept in %2; import that file to undo."),
              {Message::of(path), Message::of(kept)}),
      kept);
}

}  // namespace bedwise::record
