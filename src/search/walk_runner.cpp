// Map: a range walked to its end and recorded item by item (run), a walk
// that cannot go on here handed over (handOver), and the workers' own
// runners (WalkRunners::enterWorker).
#include "search/walk_runner.h"

#include <new>

bool WalkRunner::handOver(WalkTask& task, std::shared_ptr<Walk> walk, WorkPool& pool) {
  walk->leaveThread();
  task.rest = std::move(walk);
  pool.finish(task);
  return true;
}

// Walks one range to its end (or, for the first path only, to its first
// path) and records what it comes to, item by item as they come.
bool WalkRunner::run(PoolRange& range, WorkPool& pool) {
  auto& task = static_cast<WalkTask&>(range);
  std::shared_ptr<Walk> walk;
  try {
    walk = std::make_shared<Walk>(c_.fs, c_.plan, c_.stop, reader_);
    walk->setHandOut(&c_.handOut);
    walk->shareFailures(&c_.failures);
    walk->givesBackWhenShort();
    walk->setOuter(outer_);
    walk->setSpare(spare_);
    walk->startTask(task, c_.start);
  } catch (const std::bad_alloc&) {
    return false;  // the range is as it was
  }
  for (;;) {
    WalkStep step;
    try {
      step = walk->searchStep();
    } catch (const std::bad_alloc&) {
      return handOver(task, std::move(walk), pool);
    }
    WalkTask::Item item{};
    switch (step) {
      case WalkStep::Found:
        try {
          item.kind = WalkTask::Item::Kind::Path;
          item.path = walk->path();
        } catch (const std::bad_alloc&) {
          walk->undoFound();
          return handOver(task, std::move(walk), pool);
        }
        if (!pool.record(task, [&] { task.items.push_back(std::move(item)); })) {
          walk->undoFound();
          return handOver(task, std::move(walk), pool);
        }
        if (c_.plan.wantAll) continue;
        // Only the first path is wanted, and this is the range's first.
        task.blame = walk->takeBlame();
        pool.finish(task);
        return true;
      case WalkStep::Handed:
        item.kind = WalkTask::Item::Kind::Handed;
        item.task = walk->handed();
        item.before = walk->takeBlame();
        if (!pool.record(task, [&] { task.items.push_back(std::move(item)); })) {
          walk->unhand(std::move(item.task), std::move(item.before));
          return handOver(task, std::move(walk), pool);
        }
        continue;
      case WalkStep::Failed:
        task.failed = true;
        task.failure = walk->takeFailure();
        task.blame = walk->takeBlame();
        pool.finish(task);
        return true;
      case WalkStep::Exhausted:
        task.blame = walk->takeBlame();
        pool.finish(task);
        return true;
      case WalkStep::Paused:  // the search's thread wants this thread's memory
        return handOver(task, std::move(walk), pool);
    }
  }
}

class WalkRunners::Worker final : public RangeRunner {
 public:
  Worker(const WalkRunner::Context& context, std::unique_ptr<FolderReader> reader)
      : reader_(std::move(reader)), runner_(context, *reader_) {}
  bool run(PoolRange& range, WorkPool& pool) override { return runner_.run(range, pool); }

 private:
  std::unique_ptr<FolderReader> reader_;
  WalkRunner runner_;
};

std::unique_ptr<RangeRunner> WalkRunners::enterWorker() {
  c_.fs.enterWorker(c_.start.folder);
  return std::make_unique<Worker>(c_, c_.fs.newReader());
}
