// The look-ahead: worker threads that walk the ranges walks hand out, each
// with its own walk and reader, and keep what they
// find in the range's record for the search to take in trial order. It owns
// the threads and the queue of ranges not yet taken; nothing else here
// knows there are threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/file_system.h"
#include "platform/worker_thread.h"
#include "search/walk_task.h"

class Lookahead {
 public:
  // Up to `workers` threads, each started when a range is handed out that
  // no waiting thread takes: a walk with nothing to share costs none.
  Lookahead(FileSystem& fs, WalkShared& shared, unsigned workers);
  // Stops them; what they were walking is dropped.
  ~Lookahead();
  Lookahead(const Lookahead&) = delete;
  Lookahead& operator=(const Lookahead&) = delete;

  // A thread waits for work that no range in the queue will give it, or
  // another may start.
  bool hungry() const {
    return idle_.load(std::memory_order_relaxed) > queued_.load(std::memory_order_relaxed) ||
           started_.load(std::memory_order_relaxed) < workers_;
  }

  // Queues a range for whichever thread takes it first.
  void hand(std::shared_ptr<WalkTask> task);

  // What the search's thread got from a range it waits on.
  enum class Take {
    Claimed,  // nobody had started it: the caller walks it itself
    Item,     // *item is its next item
    Done,     // every item taken; *blame holds what was seen after the last
    Waiting,  // a worker walks it and has nothing new yet
  };
  Take take(WalkTask& task, std::size_t* read, WalkTask::Item* item, Blame* blame);

  // While the search's thread waits on `task`: walks a queued range itself,
  // to its end, or, with none queued, sleeps until `task` has more than
  // `read` items, is done, or a range is queued, which it then walks.
  void helpOrWait(WalkTask& task, std::size_t read, FolderReader& reader, std::size_t& listed);

 private:
  void work();
  void run(WalkTask& task, FolderReader& reader, std::size_t& listed);
  void walkToEnd(WalkTask& task, FolderReader& reader, std::size_t& listed);
  std::shared_ptr<WalkTask> popQueued();  // with mutex_ held
  // Adds `item` (if any) to what `task` came to; with `blameAtEnd`, the
  // task is done.
  void record(WalkTask& task, WalkTask::Item* item, Blame* blameAtEnd);

  FileSystem& fs_;
  WalkShared& shared_;
  std::mutex mutex_;
  std::condition_variable queuedOrStop_;  // workers wait on it
  std::condition_variable progress_;      // the search's thread waits on it
  bool searchWaits_ = false;
  std::deque<std::shared_ptr<WalkTask>> queue_;
  const unsigned workers_;
  std::atomic<unsigned> started_{0};
  bool prepared_ = false;
  std::atomic<unsigned> idle_{0};
  std::atomic<unsigned> queued_{0};
  std::vector<std::unique_ptr<WorkerThread>> threads_;
};
