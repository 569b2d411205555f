/*
 * Maps the home screen's state to record keys and back. Reading gathers everything into one
 * HomeState, including whether each history may be written; that `kept` answer has to be passed
 * back to writeHistories. The write functions only set keys on the object and do not save, so the
 * caller can group several of them before queuing a save.
 */
#include "record/HomeRecord.h"

#include "wire/Json.h"

#include "record/SleepBalance.h"
#include "record/SleepRecord.h"

namespace bedwise::record {

namespace {

using wire::Value;

History readHistory(const store::StoredObject* record, const char* name, bool& kept) {
  History history;
  kept = true;
  if (!record) return history;
  const Value v = record->readKey(name);
  // An absent history counts as kept, so a new record can receive its first array; only a value of
  // another type blocks writing.
  kept = v.isNull() || v.kind() == Value::Kind::Array;
  // An entry that is not a date is added as an empty slot rather than skipped, so later entries
  // keep their night.
  if (const wire::ArrayRef a = v.asArray())
    for (const Value& entry : *a) history.push_back(entry.asDate());
  return history;
}

Value historyValue(const History& history) {
  wire::Array out;
  out.reserve(history.size());
  for (const auto& d : history) {
    if (d) {
      out.emplace_back(*d);
    } else {
      // The empty slot is written too, because dropping it would shift the later nights against
      // the other history.
      out.emplace_back();
    }
  }
  return Value::array(std::move(out));
}

}  // namespace

HomeState readHomeState(const store::StoredObject* record) {
  HomeState s;
  s.isSetUp = readInt(record, key::isSetUp) != 0;
  s.isSleeping = readInt(record, key::isSleeping) != 0;
  s.bedtimeSet = readInt(record, key::bedtimeSet) != 0;
  s.waketimeSet = readInt(record, key::waketimeSet) != 0;
  s.wantedHours = readWantedHours(record);
  s.debt = readSleepDebt(record);
  s.bedtimes = readHistory(record, key::bedtimes, s.kept.bedtimes);
  s.waketimes = readHistory(record, key::waketimes, s.kept.waketimes);
  return s;
}

void writeSetUp(store::StoredObject& record, float wantedHours) {
  const WantedSleep stored = splitWantedSleep(wantedHours);
  record.writeKey(key::wantHrs, Value(stored.hours));
  record.writeKey(key::wantMins, Value(stored.minutes));
  record.writeKey(key::isSetUp, Value(1));
}

void writeDebt(store::StoredObject& record, float debt) { record.writeKey(key::sleepDebt, Value(debt)); }

void writeNightFlags(store::StoredObject& record, bool bedtimeSet, bool waketimeSet) {
  record.writeKey(key::bedtimeSet, Value(bedtimeSet ? 1 : 0));
  record.writeKey(key::waketimeSet, Value(waketimeSet ? 1 : 0));
}

void writeSleeping(store::StoredObject& record, bool sleeping) {
  record.writeKey(key::isSleeping, Value(sleeping ? 1 : 0));
}

void writeHistories(store::StoredObject& record, const Histories& histories, Kept kept, bool bedtimes, bool waketimes) {
  // The caller's wish to write is not enough: a history held under another type is passed over
  // silently.
  if (bedtimes && kept.bedtimes) record.writeKey(key::bedtimes, historyValue(histories.bedtimes));
  if (waketimes && kept.waketimes) record.writeKey(key::waketimes, historyValue(histories.waketimes));
}

bool sameContent(const store::StoredObject& a, const store::StoredObject& b) {
  const auto keys = a.keys();
  // Comparing the keys first means the loop needs to walk only one object's keys.
  if (keys != b.keys()) return false;
  // Values are compared by their encoded text, so two values count as equal when they would be
  // written alike.
  for (const auto& key : keys)
    if (wire::encodeText(a.readKey(key)) != wire::encodeText(b.readKey(key))) return false;
  return true;
}

}  // namespace bedwise::record
