#pragma once
// The keys written on an object since a save started: key -> whole new value. A later write of a
// key replaces the earlier value; there are no partial operations (increments, appends).
#include <map>
#include <string>

#include "store/Value.h"

namespace bedwise::store {

class ChangeSet {
 public:
  void set(const std::string& key, Value value) { values_[key] = std::move(value); }
  bool contains(const std::string& key) const { return values_.count(key) != 0; }
  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }
  const std::map<std::string, Value>& values() const { return values_; }

  // Folds in the changes of an older set whose save failed: a key this set already holds keeps
  // its newer value.
  void carryOver(const ChangeSet& older) {
    for (const auto& [k, v] : older.values_) values_.emplace(k, v);
  }

 private:
  std::map<std::string, Value> values_;
};

}  // namespace bedwise::store
