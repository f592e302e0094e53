// The work pool: worker threads that run the ranges they are handed, and
// the one place that keeps the trial order of what the ranges come to. It
// owns the threads, the queue of ranges not yet taken and the lock over
// every range's record; what a range is, and how it is run, is the
// runner's (RangeRunner), so the pool knows nothing of walks.
//
// A range is Pending until some thread starts it: a worker that takes it
// from the queue, or the search's thread, which claims it when its turn in
// trial order comes (take). While it runs, its runner records items one by
// one (record) and at last ends it (finish); the search's thread takes the
// items in order, and while it waits for one it runs queued ranges itself
// (helpOrWait).
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/worker_thread.h"
#include "search/pool_range.h"

class WorkPool;

// How one thread runs ranges.
class RangeRunner {
 public:
  virtual ~RangeRunner() = default;
  // Runs `range` to its end (pool.finish), recording what it comes to on
  // the way (pool.record); or, having recorded nothing, returns false when
  // it cannot start it (short of memory): the range is then Pending again,
  // for the search's thread to claim.
  virtual bool run(PoolRange& range, WorkPool& pool) = 0;
};

// What the pool is given to run ranges with.
class RangeRunners {
 public:
  virtual ~RangeRunners() = default;
  // Once, on the search's thread, before the first worker starts.
  virtual void prepareWorkers() = 0;
  // On each worker thread as it starts: how it runs ranges, or null when it
  // cannot (the thread then takes none, and the others go on without it).
  virtual std::unique_ptr<RangeRunner> enterWorker() = 0;
};

class WorkPool {
 public:
  // Up to `workers` threads (or fewer, as allow() says), each started when
  // a range is handed out that no waiting thread takes: work with nothing
  // to share costs none.
  WorkPool(RangeRunners& runners, unsigned workers);
  // Stops the workers once the ranges they run have ended (whoever owns
  // the runners makes those end early); what is queued is dropped.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // A thread waits for work that no range in the queue will give it, or
  // another may start.
  bool hungry() const {
    if (retired_.load(std::memory_order_relaxed)) return false;
    return idle_.load(std::memory_order_relaxed) > queued_.load(std::memory_order_relaxed) ||
           started_.load(std::memory_order_relaxed) < allowed_.load(std::memory_order_relaxed);
  }

  // From now on, up to `workers` threads start, however many the pool was
  // made for.
  void allow(unsigned workers) {
    allowed_.store(std::min(workers, workers_), std::memory_order_relaxed);
  }
  unsigned allowed() const { return allowed_.load(std::memory_order_relaxed); }
  // Threads that walk a range now, the search's own included.
  unsigned walking() const {
    unsigned all = started_.load(std::memory_order_relaxed) + 1;
    unsigned idle = idle_.load(std::memory_order_relaxed);
    return all > idle ? all - idle : 0;
  }

  // Queues a Pending range for whichever thread starts it first.
  void hand(std::shared_ptr<PoolRange> range);

  // For the runner of `range`: adds one item by calling add() under the
  // lock; false, with nothing added, when add() ran out of memory.
  template <typename Add>
  bool record(PoolRange& range, Add&& add) {
    std::lock_guard lock(mutex_);
    try {
      add();
    } catch (const std::bad_alloc&) {
      return false;
    }
    ++range.recorded_;
    if (searchWaits_) progress_.notify_all();
    return true;
  }
  // For the runner of `range`: it has ended. What the runner set in it
  // before is read only once it has.
  void finish(PoolRange& range);
  // For whoever claimed `range` (take) and could not start it after all:
  // it is Pending again.
  void release(PoolRange& range);

  // Starts no more workers; those started go on. Returns once every worker
  // started has readied itself (RangeRunners::enterWorker has returned),
  // which takes a moment.
  void startNoMore();

  // Ends every worker once its range has ended (whoever owns the runners
  // makes those end early) and starts no more; what is queued stays, for
  // the search's thread. False when there were none.
  bool retire();

  // What the search's thread got from a range whose turn it is.
  enum class Take {
    Claimed,  // nobody had started it: the caller runs it itself
    Item,     // takeItem(index) was called for its next item
    Done,     // every item read, and it has ended
    Waiting,  // a thread runs it and has nothing new yet
  };
  // `read` counts the range's items the caller has read: it counts one
  // more only once the caller has done with it, so that one it could not
  // take (short of memory) is taken again.
  template <typename TakeItem>
  Take take(PoolRange& range, std::size_t read, TakeItem&& takeItem) {
    std::lock_guard lock(mutex_);
    if (range.state_ == PoolRange::State::Pending) {
      range.state_ = PoolRange::State::Running;
      return Take::Claimed;
    }
    if (read < range.recorded_) {
      takeItem(read);
      return Take::Item;
    }
    return range.state_ == PoolRange::State::Done ? Take::Done : Take::Waiting;
  }

  // While the search's thread waits on `range`, of which it has read
  // `read` items: runs a queued range itself with `own`, to its end, or,
  // with none queued, sleeps until `range` has more, has ended or is
  // Pending again, or a range is queued, which it then runs.
  void helpOrWait(PoolRange& range, std::size_t read, RangeRunner& own);

 private:
  void work();
  std::shared_ptr<PoolRange> popQueued();  // with mutex_ held
  void runOrRelease(PoolRange& range, RangeRunner& runner);
  void startWorker();  // with mutex_ held

  RangeRunners& runners_;
  std::mutex mutex_;
  std::condition_variable queuedOrStop_;  // workers wait on it
  std::condition_variable progress_;      // the search's thread waits on it
  std::condition_variable entered_cv_;    // startNoMore waits on it
  bool stopping_ = false;
  bool noMore_ = false;
  std::size_t entered_ = 0;  // workers past enterWorker
  bool searchWaits_ = false;
  std::deque<std::shared_ptr<PoolRange>> queue_;
  const unsigned workers_;
  std::atomic<unsigned> allowed_;
  std::atomic<unsigned> started_{0};
  bool prepared_ = false;
  std::atomic<bool> retired_{false};
  std::atomic<unsigned> idle_{0};
  std::atomic<unsigned> queued_{0};
  std::vector<std::unique_ptr<WorkerThread>> threads_;
};
