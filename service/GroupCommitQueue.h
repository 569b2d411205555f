#pragma once
// Group commit: writes that arrive while a commit is under way wait in a queue, and the next
// writer to find no commit running takes the queued writes (its own among them, up to a batch's
// size) and commits them together, so they share one transaction and one flush to disk. Each
// writer waits until the commit that holds its write has set its outcome, and then returns it.
// A write may carry a deadline: one still queued when it passes leaves the queue unrun and fails
// with Expired, so a stuck batch never holds the writes behind it past theirs (a write already taken
// into a batch waits for that batch, which the commit function bounds by the batch's deadlines).
// The queue knows nothing of storage: the commit function does the work.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace bedwise::service {

template <class Transaction>
class GroupCommitQueue {
 public:
  using Body = std::function<bool(Transaction&)>;
  using Clock = std::chrono::steady_clock;

  // A write whose deadline passed before any batch took it; nothing of it ran.
  class Expired : public std::runtime_error {
   public:
    Expired() : std::runtime_error("the write waited in the group-commit queue past its deadline") {}
  };

  // One write waiting for the commit that will hold it; the commit function sets result or error.
  struct Write {
    const Body* body = nullptr;
    Clock::time_point deadline = Clock::time_point::max();
    bool result = false;
    std::exception_ptr error;

   private:
    friend class GroupCommitQueue;
    bool done = false;
    // Its writer waits here, woken alone: when its batch is done, or when it is first in the queue
    // and no commit runs. Waking every writer at each commit made them queue again for the lock.
    std::condition_variable wake;
  };
  using Batch = std::vector<Write*>;

  explicit GroupCommitQueue(std::size_t maxBatch = std::numeric_limits<std::size_t>::max())
      : maxBatch_(std::max<std::size_t>(maxBatch, 1)) {}
  GroupCommitQueue(const GroupCommitQueue&) = delete;
  GroupCommitQueue& operator=(const GroupCommitQueue&) = delete;

  // Queues body and returns once a commit has dealt with it: its result, or its error rethrown.
  // commit(const Batch&) gets the writes in the order they were queued, runs one batch at a time,
  // and sets each write's outcome; should it throw, every write of its batch fails with that error.
  // Past `deadline` a write still queued throws Expired; `slow`, when given, is called once (without
  // the queue's lock) when the write has waited a second for another batch.
  template <class Commit>
  bool run(const Body& body, Commit&& commit, Clock::time_point deadline = Clock::time_point::max(),
           const std::function<void()>& slow = {}) {
    Write me;
    me.body = &body;
    me.deadline = deadline;
    const Clock::time_point slowAt = slow ? Clock::now() + std::chrono::seconds(1) : Clock::time_point::max();
    bool toldSlow = false;
    std::unique_lock lock(mutex_);
    queue_.push_back(&me);
    while (!me.done) {
      if (committing_) {
        const auto until = toldSlow ? deadline : std::min(deadline, slowAt);
        if (until == Clock::time_point::max()) {
          me.wake.wait(lock);
          continue;
        }
        if (me.wake.wait_until(lock, until) == std::cv_status::no_timeout || me.done) continue;
        const auto now = Clock::now();
        if (!toldSlow && now >= slowAt) {
          toldSlow = true;
          lock.unlock();
          slow();
          lock.lock();
        }
        if (now >= deadline) {
          const auto it = std::find(queue_.begin(), queue_.end(), &me);
          if (it != queue_.end()) {
            queue_.erase(it);
            throw Expired();
          }
          // Taken into the batch under way: its outcome comes with that batch.
          while (!me.done) me.wake.wait(lock);
        }
        continue;
      }
      committing_ = true;
      const auto n = static_cast<std::ptrdiff_t>(std::min(maxBatch_, queue_.size()));
      Batch batch(queue_.begin(), queue_.begin() + n);
      queue_.erase(queue_.begin(), queue_.begin() + n);
      // Writes whose deadline passed while they waited are not run.
      const auto now = Clock::now();
      Batch expired;
      batch.erase(std::remove_if(batch.begin(), batch.end(),
                                 [&](Write* w) {
                                   if (w->deadline > now) return false;
                                   w->error = std::make_exception_ptr(Expired());
                                   w->result = false;
                                   expired.push_back(w);
                                   return true;
                                 }),
                  batch.end());
      lock.unlock();
      try {
        if (!batch.empty()) commit(static_cast<const Batch&>(batch));
      } catch (...) {
        for (Write* w : batch) {
          w->error = std::current_exception();
          w->result = false;
        }
      }
      lock.lock();
      // Notified under the lock: a writer that sees its write done returns, and its Write with it.
      for (Batch* ended : {&batch, &expired})
        for (Write* w : *ended) {
          w->done = true;
          if (w != &me) w->wake.notify_one();
        }
      committing_ = false;
      // The first write still queued takes the next batch.
      if (!queue_.empty()) queue_.front()->wake.notify_one();
    }
    lock.unlock();
    if (me.error) std::rethrow_exception(me.error);
    return me.result;
  }

  // Writes waiting for a commit to take them.
  std::size_t queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  const std::size_t maxBatch_;
  mutable std::mutex mutex_;
  std::deque<Write*> queue_;
  bool committing_ = false;
};

}  // namespace bedwise::service
