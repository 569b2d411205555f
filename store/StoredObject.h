#pragma once
// One object of the record store as the application holds it: current values (stored values with
// the pending change sets applied), change tracking, and background saves run one after another.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wire/Value.h"

namespace bedwise::store {

class StoredObject : public std::enable_shared_from_this<StoredObject> {
 public:
  virtual ~StoredObject() = default;

  // The current value, or a null Value when the object has none for the key. Containers come back
  // shared: changing them in place changes the object, and the next save notices it.
  virtual wire::Value readKey(const std::string& key) const = 0;
  // The keys the object holds a current value for, in ascending order.
  virtual std::vector<std::string> keys() const = 0;
  // Replaces the key's value in the last change set (also when equal to the current value).
  // An empty key or a null value is a programming error (throws std::invalid_argument).
  virtual void writeKey(const std::string& key, wire::Value value) = 0;
  // Appends a save to this object's queue and returns at once; the save runs in the background.
  virtual void queueSave() = 0;

  // Blocks until every save queued so far has finished (for tests and an orderly quit).
  virtual void waitForSaves() = 0;

  virtual const std::string& className() const = 0;
  virtual std::optional<std::string> objectId() const = 0;
  virtual bool isNew() const = 0;
};

}  // namespace bedwise::store
