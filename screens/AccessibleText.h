#pragma once
// Labels that show a value follow one convention: see platform/Accessibility.h.
#include "platform/Accessibility.h"

namespace bedwise::screens {

using platform::showValue;

}  // namespace bedwise::screens
