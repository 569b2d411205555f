/*
 * Keeps values in a sorted map behind the StoredObject interface: reading an absent key yields a
 * default Value and adds nothing, saving does nothing, and the record reports itself as new
 * without an id. Tests may also set values directly, past writeKey.
 */
#pragma once
// A record held in memory, for the history and backup rules that need no store.
#include <map>
#include <string>

#include "store/StoredObject.h"

namespace bedwise::testing {

class FakeRecord final : public store::StoredObject {
 public:
  wire::Value readKey(const std::string& k) const override {
    auto it = values.find(k);
    return it == values.end() ? wire::Value() : it->second;
  }
  void writeKey(const std::string& k, wire::Value v) override { values[k] = std::move(v); }
  std::vector<std::string> keys() const override {
    std::vector<std::string> out;
    for (const auto& entry : values) out.push_back(entry.first);
    return out;
  }
  void queueSave() override {}
  void waitForSaves() override {}
  const std::string& className() const override { return name; }
  std::optional<std::string> objectId() const override { return std::nullopt; }
  bool isNew() const override { return true; }

  std::map<std::string, wire::Value> values;
  std::string name = "z";
};

}  // namespace bedwise::testing
