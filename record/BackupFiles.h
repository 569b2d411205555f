#pragma once
// Backup and restore of the device's record through files: export the record as JSON, the history
// as CSV, and import a JSON backup. Each call blocks on the record service: run it off the UI
// thread. Messages are whole sentences for the person (or the command line), in English and as a
// Message a screen words in the person's language.
#include <optional>
#include <string>

#include "record/Message.h"

#include "time/Date.h"

namespace bedwise::store {
class RecordStore;
}

namespace bedwise::record {

struct FileOutcome {
  bool ok = false;
  std::string message;     // what happened, or why nothing was done
  Message said;            // the same sentence, for wording in any language
  std::string backupPath;  // import: where the record from before it was kept; else empty
};

FileOutcome exportRecordFile(store::RecordStore& store, const std::string& className, const std::string& path);
// The history as CSV: every night of the log and of the histories (allNights, historyCsv). `now`
// (the system clock when not given) tells planned nights from past ones.
FileOutcome exportHistoryCsvFile(store::RecordStore& store, const std::string& className, const std::string& path,
                                 std::optional<Date> now = std::nullopt);

// Checks the backup first and refuses it whole when anything is off. Then keeps the current record
// in backupDirectory (made mode 0700; refused when it is a link or someone else's) as
// "record-YYYYMMDDTHHMMSSZ.json" (the time `now` in UTC; mode 0600), writes
// every key in one save and reads the record back to make sure the service took it. A device with
// no record yet gets one made from the backup (there is nothing to keep then).
FileOutcome importRecordFile(store::RecordStore& store, const std::string& className, const std::string& path,
                             const std::string& backupDirectory, Date now);

// Writes the bytes to a new file beside `path` and renames it into place, so a reader never sees
// half a file and a link at `path` is replaced, never written through. The file gets `mode`
// exactly (exports and kept records: 0600, they hold the person's nights). False with a reason.
bool writeFileWhole(const std::string& path, const std::string& bytes, unsigned mode, Message* error);

}  // namespace bedwise::record
