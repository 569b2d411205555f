#include "platform/Fonts.h"

#include <thread>

#ifdef BEDWISE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace bedwise::platform {

void readFontConfiguration() {
#ifdef BEDWISE_HAVE_FONTCONFIG
  (void)FcInit();
#endif
}

void startReadingFontConfiguration() {
#ifdef BEDWISE_HAVE_FONTCONFIG
  // fontconfig keeps one configuration, set atomically: a thread that asks while it is being built
  // builds its own and keeps whichever was set first. The thread ends by itself; nothing waits for it.
  std::thread(readFontConfiguration).detach();
#endif
}

}  // namespace bedwise::platform
