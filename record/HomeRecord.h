#pragma once
// What the home screen keeps in the record, read and written here so the screen names no key: the
// set-up flag, sleep mode, tonight's two set flags, the wanted sleep, the debt and the histories.
#include <cstdint>

#include "record/History.h"
#include "store/StoredObject.h"

namespace bedwise::record {

struct HomeState {
  bool isSetUp = false;
  bool isSleeping = false;
  bool bedtimeSet = false;
  bool waketimeSet = false;
  float wantedHours = 0.0f;  // wantHrs + wantMins / 60
  float debt = 0.0f;         // the stored sleepDebt
  History bedtimes, waketimes;
  // False for a history the record holds under another type than an array: it cannot be written
  // (the service keeps one type per key) and is kept in memory only.
  Kept kept;
};

// Whether two copies of the record hold the same keys with the same values (a fresh copy that
// brings nothing new need not be shown again).
bool sameContent(const store::StoredObject& a, const store::StoredObject& b);

// A null record reads as a record not set up, with nothing in it.
HomeState readHomeState(const store::StoredObject* record);

// The set-up's wanted sleep, stored as whole hours and the minutes beyond them, and isSetUp 1.
void writeSetUp(store::StoredObject& record, float wantedHours);
void writeDebt(store::StoredObject& record, float debt);
void writeNightFlags(store::StoredObject& record, bool bedtimeSet, bool waketimeSet);
void writeSleeping(store::StoredObject& record, bool sleeping);
// Only histories the record keeps as arrays are written.
void writeHistories(store::StoredObject& record, const Histories& histories, Kept kept, bool bedtimes, bool waketimes);

}  // namespace bedwise::record
