#pragma once
// The running-attempt count behind NetworkActivity. "Hidden" is announced only after the count has
// stayed at 0 for the hide delay, so back-to-back attempts keep the indicator steadily on. The
// observer is called under the counter's lock, so its calls arrive in order; it must not call back
// into the counter.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "store/NetworkActivity.h"

namespace bedwise::store {

class ActivityCounter final : public NetworkActivity {
 public:
  using Seconds = std::chrono::duration<double>;
  explicit ActivityCounter(Seconds hideDelay = Seconds(0.17));
  ~ActivityCounter() override;

  void setObserver(std::function<void(bool visible)> observer) override;
  int runningAttempts() const override;
  bool visible() const;

  void attemptStarted();
  void attemptEnded();

  // Holds an attempt for its scope.
  struct Scope {
    explicit Scope(ActivityCounter& c) : c_(c) { c_.attemptStarted(); }
    ~Scope() { c_.attemptEnded(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ActivityCounter& c_;
  };

 private:
  void hideLoop();

  const Seconds hideDelay_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void(bool)> observer_;
  int running_ = 0;
  bool visible_ = false;
  bool hidePending_ = false;
  std::chrono::steady_clock::time_point hideAt_{};
  bool stopping_ = false;
  bool hiderTimed_ = false;  // the hider sleeps until a deadline and will look again by itself
  std::thread hider_;
};

}  // namespace bedwise::store
