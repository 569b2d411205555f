#pragma once
// The keys written on an object since its last save was queued: key -> whole new value. A later
// write of a key replaces the earlier value; there are no partial operations (increments, appends).
// When a save is queued its values are also written down in their wire form, on the thread that
// queued it: from then on the save reads only that text, never the containers the application
// keeps changing.
#include <map>
#include <string>

#include "store/Value.h"

namespace bedwise::store {

class ChangeSet {
 public:
  void set(const std::string& key, Value value) {
    values_[key] = std::move(value);
    encoded_.erase(key);
  }
  bool contains(const std::string& key) const { return values_.count(key) != 0; }
  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }
  const std::map<std::string, Value>& values() const { return values_; }

  // Wire form of the values, key -> encoded text; complete after encodeAll().
  const std::map<std::string, std::string>& encoded() const { return encoded_; }
  void setEncoded(const std::string& key, std::string text) { encoded_[key] = std::move(text); }
  // Encodes every value not yet encoded. Call on the thread that owns the values' containers.
  void encodeAll();

  // Takes the keys of a newer set, which replace this set's values.
  void takeNewer(ChangeSet&& newer) {
    for (auto& [k, v] : newer.values_) {
      values_[k] = std::move(v);
      if (auto text = newer.encoded_.find(k); text != newer.encoded_.end())
        encoded_[k] = std::move(text->second);
      else
        encoded_.erase(k);
    }
  }

  // Folds in the changes of an older set whose save failed: a key this set already holds keeps
  // its newer value.
  void carryOver(const ChangeSet& older) {
    for (const auto& [k, v] : older.values_) {
      if (!values_.emplace(k, v).second) continue;
      if (auto text = older.encoded_.find(k); text != older.encoded_.end()) encoded_[k] = text->second;
    }
  }

 private:
  std::map<std::string, Value> values_;
  std::map<std::string, std::string> encoded_;
};

}  // namespace bedwise::store
