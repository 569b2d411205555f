#pragma once
// Group commit: writes that arrive while a commit is under way wait in a queue, and the next
// writer to find no commit running takes the queued writes (its own among them, up to a batch's
// size) and commits them together, so they share one transaction and one flush to disk. Each
// writer waits until the commit that holds its write has set its outcome, and then returns it.
// The queue knows nothing of storage: the commit function does the work.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

namespace bedwise::service {

template <class Transaction>
class GroupCommitQueue {
 public:
  using Body = std::function<bool(Transaction&)>;

  // One write waiting for the commit that will hold it; the commit function sets result or error.
  struct Write {
    const Body* body = nullptr;
    bool result = false;
    std::exception_ptr error;

   private:
    friend class GroupCommitQueue;
    bool done = false;
  };
  using Batch = std::vector<Write*>;

  explicit GroupCommitQueue(std::size_t maxBatch = std::numeric_limits<std::size_t>::max())
      : maxBatch_(std::max<std::size_t>(maxBatch, 1)) {}
  GroupCommitQueue(const GroupCommitQueue&) = delete;
  GroupCommitQueue& operator=(const GroupCommitQueue&) = delete;

  // Queues body and returns once a commit has dealt with it: its result, or its error rethrown.
  // commit(const Batch&) gets the writes in the order they were queued, runs one batch at a time,
  // and sets each write's outcome; should it throw, every write of its batch fails with that error.
  template <class Commit>
  bool run(const Body& body, Commit&& commit) {
    Write me;
    me.body = &body;
    std::unique_lock lock(mutex_);
    queue_.push_back(&me);
    while (!me.done) {
      if (committing_) {
        batchDone_.wait(lock);
        continue;
      }
      committing_ = true;
      const auto n = static_cast<std::ptrdiff_t>(std::min(maxBatch_, queue_.size()));
      Batch batch(queue_.begin(), queue_.begin() + n);
      queue_.erase(queue_.begin(), queue_.begin() + n);
      lock.unlock();
      try {
        commit(static_cast<const Batch&>(batch));
      } catch (...) {
        for (Write* w : batch) {
          w->error = std::current_exception();
          w->result = false;
        }
      }
      lock.lock();
      for (Write* w : batch) w->done = true;
      committing_ = false;
      batchDone_.notify_all();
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
  std::condition_variable batchDone_;
  std::deque<Write*> queue_;
  bool committing_ = false;
};

}  // namespace bedwise::service
