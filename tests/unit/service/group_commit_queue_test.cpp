// The group-commit queue alone, with a stand-in transaction: batches keep the order writes were
// queued in and never exceed their size, one commit runs at a time, a failing batch fails only its
// own writers, and no writer is left waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "service/GroupCommitQueue.h"

namespace bedwise::servicetest {
namespace {

using namespace std::chrono_literals;

// What a write's body sees: the number of the batch it runs in.
struct Tx {
  int batch = 0;
};
using Queue = service::GroupCommitQueue<Tx>;

// Waits (bounded) until the queue holds n writes.
bool waitForQueued(const Queue& q, std::size_t n) {
  for (int i = 0; i < 5000; ++i) {
    if (q.queued() == n) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// A commit that runs each body of the batch and records the batches; the first one can be held
// until released, so the writes behind it queue up in a known order.
class Recorder {
 public:
  void operator()(const Queue::Batch& batch) {
    {
      std::unique_lock lock(mutex_);
      if (batches_.empty()) {
        holding_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
      }
      batches_.emplace_back();
    }
    EXPECT_EQ(running_++, 0) << "two commits at once";
    Tx t{static_cast<int>(batches_.size())};
    for (Queue::Write* w : batch) {
      try {
        w->result = (*w->body)(t);
      } catch (...) {
        w->error = std::current_exception();
      }
    }
    --running_;
  }
  void waitUntilHolding() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return holding_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
  std::vector<int> batches_;
  std::atomic<int> running_{0};
};

struct BatchCase {
  const char* name;
  std::size_t maxBatch;
  int waiting;                             // writes queued behind the first, held, commit
  std::vector<std::vector<int>> expected;  // the writes of each batch after the first, by queue position
};

class GroupCommitBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(GroupCommitBatches, KeepTheQueueOrderAndTheirSize) {
  const BatchCase& c = GetParam();
  Queue q(c.maxBatch);
  Recorder commit;
  std::mutex logMutex;
  std::vector<std::vector<int>> seen;  // per batch number, the writes it ran
  const auto body = [&](int id) {
    return [&, id](Tx& t) {
      std::lock_guard lock(logMutex);
      if (seen.size() < static_cast<std::size_t>(t.batch)) seen.resize(static_cast<std::size_t>(t.batch));
      seen[static_cast<std::size_t>(t.batch) - 1].push_back(id);
      return id % 2 == 0;
    };
  };
  std::vector<std::thread> writers;
  std::vector<int> results(static_cast<std::size_t>(c.waiting) + 1, -1);
  const auto write = [&](int id) {
    const Queue::Body b = body(id);
    results[static_cast<std::size_t>(id)] = q.run(b, std::ref(commit));
  };
  writers.emplace_back(write, 0);
  commit.waitUntilHolding();
  for (int i = 1; i <= c.waiting; ++i) {
    writers.emplace_back(write, i);
    ASSERT_TRUE(waitForQueued(q, static_cast<std::size_t>(i)));
  }
  commit.release();
  for (auto& t : writers) t.join();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), std::vector<int>{0});
  EXPECT_EQ(std::vector<std::vector<int>>(seen.begin() + 1, seen.end()), c.expected);
  for (int i = 0; i <= c.waiting; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)], i % 2 == 0) << i;
  EXPECT_EQ(q.queued(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupCommitBatches,
                         ::testing::Values(BatchCase{"AllTogether", 100, 5, {{1, 2, 3, 4, 5}}},
                                           BatchCase{"ThreeAtATime", 3, 7, {{1, 2, 3}, {4, 5, 6}, {7}}},
                                           BatchCase{"OneAtATime", 1, 3, {{1}, {2}, {3}}},
                                           BatchCase{"NothingWaiting", 4, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A batch whose commit fails (the commit throws, or sets every write's error) fails its own
// writers only; the writes before and after it keep their outcomes and the queue goes on.
TEST(GroupCommitQueueTest, AFailingBatchFailsOnlyItsOwnWriters) {
  Queue q;
  int batchNumber = 0;
  const auto commit = [&](const Queue::Batch& batch) {
    ++batchNumber;
    if (batchNumber == 2) throw std::runtime_error("commit failed");
    Tx t{batchNumber};
    for (Queue::Write* w : batch) w->result = (*w->body)(t);
    if (batchNumber == 4)
      for (Queue::Write* w : batch) w->error = std::make_exception_ptr(std::runtime_error("flush failed"));
  };
  const Queue::Body ok = [](Tx&) { return true; };
  const Queue::Body refused = [](Tx&) { return false; };
  EXPECT_TRUE(q.run(ok, commit));
  EXPECT_THROW(q.run(ok, commit), std::runtime_error);
  EXPECT_FALSE(q.run(refused, commit));
  try {
    q.run(ok, commit);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "flush failed");
  }
  EXPECT_TRUE(q.run(ok, commit));
  EXPECT_EQ(batchNumber, 5);
}

// A write still queued when its deadline passes leaves the queue unrun and fails with Expired while
// the batch ahead of it is stuck; a write without a deadline behind it still runs once it is free.
TEST(GroupCommitQueueTest, AWriteStillQueuedAtItsDeadlineLeavesUnrun) {
  Queue q;
  Recorder commit;
  std::atomic<int> ran{0};
  const Queue::Body body = [&](Tx&) {
    ++ran;
    return true;
  };
  std::thread holder([&] { EXPECT_TRUE(q.run(body, std::ref(commit))); });
  commit.waitUntilHolding();
  std::thread patient([&] { EXPECT_TRUE(q.run(body, std::ref(commit))); });
  ASSERT_TRUE(waitForQueued(q, 1));
  bool slowTold = false;
  EXPECT_THROW(q.run(body, std::ref(commit), Queue::Clock::now() + 30ms, [&] { slowTold = true; }), Queue::Expired);
  EXPECT_FALSE(slowTold);     // not waited a second
  EXPECT_EQ(q.queued(), 1u);  // the patient one
  commit.release();
  holder.join();
  patient.join();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(q.queued(), 0u);
}

// Many writers at once, with commits that sometimes fail: every write is committed exactly once,
// each writer hears its own write's outcome, and every writer returns (a lost wake-up would hang
// here until the test's time limit).
TEST(GroupCommitQueueTest, ManyWritersEachHearTheirOwnOutcomeAndNoneIsLeftWaiting) {
  constexpr int kThreads = 8;
  constexpr int kEach = 400;
  Queue q(16);
  std::atomic<int> running{0};
  std::vector<int> committedTimes(kThreads * kEach, 0);
  int batches = 0;
  std::size_t largest = 0;
  const auto commit = [&](const Queue::Batch& batch) {
    EXPECT_EQ(running++, 0);
    ++batches;
    largest = std::max(largest, batch.size());
    Tx t{batches};
    for (Queue::Write* w : batch) w->result = (*w->body)(t);
    --running;
    if (batches % 7 == 0) throw std::runtime_error("batch failed");
  };
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int th = 0; th < kThreads; ++th)
    threads.emplace_back([&, th] {
      for (int i = 0; i < kEach; ++i) {
        const int id = th * kEach + i;
        int ranIn = 0;
        const Queue::Body b = [&, id](Tx& t) {
          ++committedTimes[static_cast<std::size_t>(id)];
          ranIn = t.batch;
          return id % 3 != 0;
        };
        try {
          if (q.run(b, commit) != (id % 3 != 0)) ++wrong;
          if (ranIn % 7 == 0) ++wrong;  // its batch failed, yet it was told it succeeded
        } catch (const std::runtime_error&) {
          if (ranIn % 7 != 0) ++wrong;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  for (int id = 0; id < kThreads * kEach; ++id) ASSERT_EQ(committedTimes[static_cast<std::size_t>(id)], 1) << id;
  EXPECT_LE(largest, 16u);
  EXPECT_EQ(q.queued(), 0u);
}

}  // namespace
}  // namespace bedwise::servicetest
