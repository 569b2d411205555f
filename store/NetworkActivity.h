#pragma once
// Count of running request attempts. The observer is told "visible" when the count leaves 0 and
// "hidden" 0.17 s after it drops to 0, unless an attempt starts in between. Waits between retries
// are no activity. The observer may be called from any thread; the Qt layer moves it to the main
// thread.
#include <functional>

namespace bedwise::store {

class NetworkActivity {
 public:
  virtual ~NetworkActivity() = default;
  virtual void setObserver(std::function<void(bool visible)> observer) = 0;
  virtual int runningAttempts() const = 0;
};

}  // namespace bedwise::store
