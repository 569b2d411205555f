#pragma once
// The keys written on an object since its last save was queued: key -> whole new value. A later
// write of a key replaces the earlier value; there are no partial operations (increments, appends).
// When a save is queued its values are also written down in their wire form, on the thread that
// queued it: from then on the save reads only that text, never the containers the application
// keeps changing.
#include <cstdint>
#include <map>
#include <string>

#include "wire/Value.h"

namespace bedwise::store {

class ChangeSet {
 public:
  void set(const std::string& key, wire::Value value) {
    values_[key] = std::move(value);
    encoded_.erase(key);
  }
  // The wire text of the value the key had as last known from the service, before this set
  // changed it (kept from the first write); none for a key the service did not hold. A save
  // compares it with what the service holds now, so that another device's change since then is
  // merged in rather than overwritten.
  void setBase(const std::string& key, std::string text) { bases_.emplace(key, std::move(text)); }
  const std::map<std::string, std::string>& bases() const { return bases_; }
  void dropKey(const std::string& key) {
    values_.erase(key);
    encoded_.erase(key);
    bases_.erase(key);
  }
  bool contains(const std::string& key) const { return values_.count(key) != 0; }
  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }
  const std::map<std::string, wire::Value>& values() const { return values_; }

  // Wire form of the values, key -> encoded text; complete after encodeAll().
  const std::map<std::string, std::string>& encoded() const { return encoded_; }
  void setEncoded(const std::string& key, std::string text) { encoded_[key] = std::move(text); }
  // Encodes every value not yet encoded. Call on the thread that owns the values' containers.
  void encodeAll();

  // Takes the keys of a newer set, which replace this set's values (a base stays the older one).
  void takeNewer(ChangeSet&& newer) {
    for (auto& [k, text] : newer.bases_) bases_.emplace(k, std::move(text));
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
    // The older set's base is the earlier knowledge of the key.
    for (const auto& [k, text] : older.bases_) bases_[k] = text;
    for (const auto& [k, v] : older.values_) {
      if (!values_.emplace(k, v).second) continue;
      if (auto text = older.encoded_.find(k); text != older.encoded_.end()) encoded_[k] = text->second;
    }
  }

  // The request that carries this set: its X-Parse-Request-Id, made when the set is queued and
  // kept for every later attempt of the same content (also after a restart, from the journal), so
  // a server that already applied it answers from that outcome instead of writing twice.
  std::string requestId;
  // The set's place among every change of the store: the journal replays in this order.
  std::uint64_t sequence = 0;

 private:
  std::map<std::string, wire::Value> values_;
  std::map<std::string, std::string> encoded_;
  std::map<std::string, std::string> bases_;
};

}  // namespace bedwise::store
