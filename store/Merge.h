#pragma once
// How a change made on one device meets what another device stored since: each key on its own,
// and an array element by element, so that one device's night is never dropped by another's edit
// of a different night.
//
// For every key of the change, with `base` the value it replaced as this device last saw it and
// `theirs` what the service holds now:
//   theirs equals base (or no base)   -> the change goes out as it is
//   the change equals base            -> nothing changed here: the key is left to theirs
//   arrays of one length              -> element by element: an element changed here is ours,
//                                        every other element is theirs
//   otherwise                         -> both changed it: ours, the later, wins (named in `overwrote`)
#include <map>
#include <string>
#include <vector>

#include "wire/Value.h"

namespace bedwise::store {

struct MergeOutcome {
  std::map<std::string, std::string> send;  // key -> wire text to send (merged where both changed)
  std::vector<std::string> leftToTheirs;    // keys this device did not change after all
  std::vector<std::string> merged;          // arrays holding elements of both
  std::vector<std::string> overwrote;       // keys both changed, where this change won
};

// `mine` and `bases` in wire text (key -> text); `theirs` the object as the service holds it now.
MergeOutcome mergeWithService(const std::map<std::string, std::string>& mine,
                              const std::map<std::string, std::string>& bases, const wire::Dictionary& theirs);

}  // namespace bedwise::store
