// The work pool alone, on ranges the tests make up: whatever thread runs a
// range, and whether it runs at all, the caller takes every item in trial
// order, ranges that end early, that cannot be started, or that nobody
// starts included.
#include "search/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A made-up range: the items it comes to, how many of them it records
// before it ends, and whether a worker refuses to start it.
struct TestRange : PoolRange {
  std::vector<int> planned;
  std::size_t endsAfter = SIZE_MAX;
  bool workersRefuse = false;
  std::deque<int> items;
  std::atomic<int> runs{0};
};

class TestRunner final : public RangeRunner {
 public:
  explicit TestRunner(bool worker) : worker_(worker) {}
  bool run(PoolRange& r, WorkPool& pool) override {
    auto& range = static_cast<TestRange&>(r);
    if (worker_ && range.workersRefuse) return false;
    ++range.runs;
    for (std::size_t i = 0; i < range.planned.size() && i < range.endsAfter; ++i) {
      // Now and then a pause, so that the caller catches up and waits.
      if (worker_ && i % 3 == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
      EXPECT_TRUE(pool.record(range, [&] { range.items.push_back(range.planned[i]); }));
    }
    pool.finish(range);
    return true;
  }

 private:
  bool worker_;
};

class TestRunners final : public RangeRunners {
 public:
  void prepareWorkers() override { ++prepared; }
  std::unique_ptr<RangeRunner> enterWorker() override {
    ++entered;
    return std::make_unique<TestRunner>(true);
  }
  std::atomic<int> prepared{0};
  std::atomic<int> entered{0};
};

// Takes every item of `ranges` in their order, as the search's thread does:
// claims what nobody started, and helps or waits while a range runs.
std::vector<int> takeInOrder(WorkPool& pool, const std::vector<std::shared_ptr<TestRange>>& ranges,
                             RangeRunner& own) {
  std::vector<int> got;
  for (const auto& range : ranges) {
    std::size_t read = 0;
    for (bool done = false; !done;) {
      int item = 0;
      switch (pool.take(*range, read, [&](std::size_t i) { item = range->items[i]; })) {
        case WorkPool::Take::Claimed:
          EXPECT_TRUE(own.run(*range, pool));
          break;
        case WorkPool::Take::Item:
          got.push_back(item);
          ++read;
          break;
        case WorkPool::Take::Done:
          done = true;
          break;
        case WorkPool::Take::Waiting:
          pool.helpOrWait(*range, read, own);
          break;
      }
    }
  }
  return got;
}

// Ranges of 0 to 9 items, numbered so that trial order is plain to see.
std::vector<std::shared_ptr<TestRange>> madeUp(int count) {
  std::vector<std::shared_ptr<TestRange>> ranges;
  for (int r = 0; r < count; ++r) {
    auto range = std::make_shared<TestRange>();
    for (int i = 0; i < r % 10; ++i) range->planned.push_back(r * 100 + i);
    ranges.push_back(range);
  }
  return ranges;
}

std::vector<int> expected(const std::vector<std::shared_ptr<TestRange>>& ranges) {
  std::vector<int> want;
  for (const auto& range : ranges) {
    for (std::size_t i = 0; i < range->planned.size() && i < range->endsAfter; ++i) {
      want.push_back(range->planned[i]);
    }
  }
  return want;
}

}  // namespace

// Handed out in trial order or backwards, to no worker or to several: every
// item comes out once, in trial order, and each range runs once.
TEST(WorkPool, TakesEveryItemInTrialOrderWhoeverRunsTheRange) {
  for (unsigned workers : {0u, 1u, 4u}) {
    for (bool backwards : {false, true}) {
      TestRunners runners;
      TestRunner own(false);
      auto ranges = madeUp(40);
      {
        WorkPool pool(runners, workers);
        for (std::size_t k = 0; k < ranges.size(); ++k) {
          pool.hand(ranges[backwards ? ranges.size() - 1 - k : k]);
        }
        EXPECT_EQ(takeInOrder(pool, ranges, own), expected(ranges))
            << workers << " workers" << (backwards ? ", handed backwards" : "");
      }
      for (const auto& range : ranges) EXPECT_EQ(range->runs, 1);
      EXPECT_LE(runners.entered, static_cast<int>(workers));
      EXPECT_EQ(runners.prepared, runners.entered > 0 ? 1 : 0);
    }
  }
}

// A range that ends before its items are all recorded (the first path was
// all that was wanted, or it failed) ends there, for the caller too.
TEST(WorkPool, ARangeThatEndsEarlyEndsThereForTheCaller) {
  TestRunners runners;
  TestRunner own(false);
  auto ranges = madeUp(30);
  for (std::size_t k = 0; k < ranges.size(); k += 3) ranges[k]->endsAfter = k % 2;
  WorkPool pool(runners, 3);
  for (const auto& range : ranges) pool.hand(range);
  EXPECT_EQ(takeInOrder(pool, ranges, own), expected(ranges));
}

// A worker that cannot start a range (short of memory) leaves it as it was:
// the caller claims it in its turn and runs it itself.
TEST(WorkPool, ARangeAWorkerCannotStartIsClaimedByTheCaller) {
  TestRunners runners;
  TestRunner own(false);
  auto ranges = madeUp(20);
  for (std::size_t k = 1; k < ranges.size(); k += 2) ranges[k]->workersRefuse = true;
  WorkPool pool(runners, 3);
  for (const auto& range : ranges) pool.hand(range);
  EXPECT_EQ(takeInOrder(pool, ranges, own), expected(ranges));
  for (const auto& range : ranges) EXPECT_EQ(range->runs, 1);
}

// Ranges never handed to the pool, and a pool that ends with ranges still
// queued: nothing runs what nobody started, and ending waits for nothing.
TEST(WorkPool, RangesNobodyStartsAreNeverRun) {
  TestRunners runners;
  auto kept = madeUp(5);
  {
    WorkPool pool(runners, 2);
    std::size_t read = 0;
    // Never queued: the caller claims it, and then it is the caller's.
    EXPECT_EQ(pool.take(*kept[1], read, [](std::size_t) {}), WorkPool::Take::Claimed);
    EXPECT_EQ(pool.take(*kept[1], read, [](std::size_t) {}), WorkPool::Take::Waiting);
    pool.release(*kept[1]);
    EXPECT_EQ(pool.take(*kept[1], read, [](std::size_t) {}), WorkPool::Take::Claimed);
  }
  for (const auto& range : kept) EXPECT_EQ(range->runs, 0);
  EXPECT_EQ(runners.entered, 0) << "no range was handed out, so no thread started";
}

// Asked whether a thread waits for work: yes while a worker may start or
// sits idle with nothing queued; never once the workers have retired, and
// what is queued then stays for the caller.
TEST(WorkPool, IsHungryUntilItsWorkersRetire) {
  TestRunners runners;
  TestRunner own(false);
  WorkPool pool(runners, 2);
  EXPECT_TRUE(pool.hungry());
  auto ranges = madeUp(12);
  for (std::size_t k = 0; k < 6; ++k) pool.hand(ranges[k]);
  EXPECT_TRUE(pool.retire());
  EXPECT_FALSE(pool.retire()) << "once";
  EXPECT_FALSE(pool.hungry());
  for (std::size_t k = 6; k < ranges.size(); ++k) pool.hand(ranges[k]);
  EXPECT_EQ(takeInOrder(pool, ranges, own), expected(ranges));
  EXPECT_LE(runners.entered, 2);
}
