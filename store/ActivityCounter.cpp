/*
 * Reports activity as shown at the first attempt's start, on the caller's thread, and as hidden
 * from one background thread. The end of the last running attempt only sets a deadline, and the
 * first such end creates that thread. One mutex guards the count, flags and deadline.
 */
#include "store/ActivityCounter.h"

namespace bedwise::store {

ActivityCounter::ActivityCounter(Seconds hideDelay) : hideDelay_(hideDelay) {}

ActivityCounter::~ActivityCounter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined with the mutex released, because the hider must take it again to leave its wait.
  if (hider_.joinable()) hider_.join();
}

void ActivityCounter::setObserver(std::function<void(bool)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

int ActivityCounter::runningAttempts() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool ActivityCounter::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}

void ActivityCounter::attemptStarted() {
  std::lock_guard lock(mutex_);
  ++running_;
  // Cancels a pending hide without waking the hider, which finds the flag cleared at its old
  // deadline.
  hidePending_ = false;
  if (!visible_) {
    visible_ = true;
    if (observer_) observer_(true);
  }
}

void ActivityCounter::attemptEnded() {
  std::lock_guard lock(mutex_);
  if (--running_ > 0) return;
  hidePending_ = true;
  hideAt_ =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(hideDelay_);
  if (!hider_.joinable()) hider_ = std::thread([this] { hideLoop(); });
  // A hider already waiting for an earlier deadline wakes by itself and waits on; waking it after
  // every request would cost a thread switch per request.
  if (!hiderTimed_) wake_.notify_all();
}

void ActivityCounter::hideLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!hidePending_) {
      wake_.wait(lock);
      continue;
    }
    hiderTimed_ = true;
    const auto deadline = hideAt_;
    wake_.wait_until(lock, deadline, [this] { return stopping_; });
    hiderTimed_ = false;
    if (stopping_ || !hidePending_) continue;
    // With a 0.17 s delay and ends at 0 and 0.10 s, the hider wakes at 0.17, sees 0.27 and waits
    // again.
    if (std::chrono::steady_clock::now() < hideAt_) continue;  // the deadline moved while we slept
    hidePending_ = false;
    visible_ = false;
    if (observer_) observer_(false);
  }
}

}  // namespace bedwise::store
