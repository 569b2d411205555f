/*
 * Sorts each changed key by comparing wire texts, and parses values only once both sides are known
 * to differ from the base. Equality is textual, so the change and its bases must be in the form
 * encodeText writes.
 */
#include "store/Merge.h"

#include "wire/Json.h"

namespace bedwise::store {

MergeOutcome mergeWithService(const std::map<std::string, std::string>& mine,
                              const std::map<std::string, std::string>& bases, const wire::Dictionary& theirs) {
  MergeOutcome out;
  for (const auto& [key, text] : mine) {
    const auto base = bases.find(key);
    const auto held = theirs.find(key);
    // A key the service lacks reads as empty text, which differs from any encoded base and so
    // counts as changed there.
    const std::string theirText = held == theirs.end() ? std::string() : wire::encodeText(held->second);
    if (base == bases.end() || theirText == base->second) {
      out.send[key] = text;
      continue;
    }
    if (text == base->second) {
      out.leftToTheirs.push_back(key);
      continue;
    }
    const auto mineValue = wire::parseValue(text), baseValue = wire::parseValue(base->second);
    const wire::ArrayRef m = mineValue ? mineValue->asArray() : nullptr;
    const wire::ArrayRef b = baseValue ? baseValue->asArray() : nullptr;
    const wire::ArrayRef t = held == theirs.end() ? nullptr : held->second.asArray();
    if (m && b && t && m->size() == b->size() && b->size() == t->size()) {
      wire::Array result;
      result.reserve(m->size());
      bool both = false;
      for (std::size_t i = 0; i < m->size(); ++i) {
        const bool oursChanged = wire::encodeText((*m)[i]) != wire::encodeText((*b)[i]);
        const bool theirsChanged = wire::encodeText((*t)[i]) != wire::encodeText((*b)[i]);
        // Both sides arriving at the same element is no conflict.
        if (oursChanged && theirsChanged && wire::encodeText((*m)[i]) != wire::encodeText((*t)[i])) both = true;
        // Base [1,2,3], ours [1,5,3] and theirs [4,2,3] give [4,5,3].
        result.push_back(oursChanged ? (*m)[i] : (*t)[i]);
      }
      out.send[key] = wire::encodeText(wire::Value::array(std::move(result)));
      out.merged.push_back(key);
      if (both) out.overwrote.push_back(key);
      continue;
    }
    // Also reached when the service lacks the key or the lengths differ, since positions then no
    // longer match.
    out.send[key] = text;
    out.overwrote.push_back(key);
  }
  return out;
}

}  // namespace bedwise::store
