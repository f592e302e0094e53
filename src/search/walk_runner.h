// How a thread walks a range that some walk handed out (RangeRunner for
// the work pool), and how each worker is readied to (RangeRunners): the
// one place that knows both the walk and the pool's record of a range.
#pragma once

#include <memory>

#include "platform/file_system.h"
#include "search/failed_subtrees.h"
#include "search/search_plan.h"
#include "search/walk.h"
#include "search/work_pool.h"

// Walks ranges on one thread, with that thread's reader. A walk that runs
// short of memory is not lost: it ends its range with the walk itself
// (WalkTask::rest), closed, for the search's thread to go on with.
class WalkRunner final : public RangeRunner {
 public:
  struct Context {
    FileSystem& fs;
    const SearchPlan& plan;
    const StopFlag& stop;
    const RangeStart& start;
    SharedFailures& failures;
    HandOut& handOut;
  };
  WalkRunner(const Context& context, FolderReader& reader) : c_(context), reader_(reader) {}

  // On the search's thread: the walk that a walk run here runs above, and
  // what the thread holds open for others.
  void setOuter(Walk* outer, SpareFolder* spare) {
    outer_ = outer;
    spare_ = spare;
  }

  bool run(PoolRange& range, WorkPool& pool) override;

 private:
  static bool handOver(WalkTask& task, std::shared_ptr<Walk> walk, WorkPool& pool);

  Context c_;
  FolderReader& reader_;
  Walk* outer_ = nullptr;
  SpareFolder* spare_ = nullptr;
};

// Readies each worker: a descriptor table of its own where the platform
// gives one, keeping the start that ranges are opened below, and a reader.
class WalkRunners final : public RangeRunners {
 public:
  explicit WalkRunners(const WalkRunner::Context& context) : c_(context) {}
  void prepareWorkers() override { c_.fs.prepareWorkers(); }
  std::unique_ptr<RangeRunner> enterWorker() override;

 private:
  // A worker's runner, with the reader it owns.
  class Worker;
  WalkRunner::Context c_;
};
