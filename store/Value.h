#pragma once
// The store holds wire values: these are their names in the store's namespace, the names the
// record and the screens use.
#include "wire/Value.h"

namespace bedwise::store {

using wire::Array;
using wire::ArrayRef;
using wire::Dictionary;
using wire::DictionaryRef;
using wire::Value;

}  // namespace bedwise::store
