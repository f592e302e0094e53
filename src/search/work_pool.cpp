// Map: starting and stopping the workers, the workers' loop (work), and
// the search's side (hand, finish, helpOrWait); record and take are in the
// header, as they call back into the range's owner under the lock.
#include "search/work_pool.h"

namespace {

// A range's runner keeps its data on the heap and calls nothing deep: a
// small stack is plenty, with room for the sanitizers' own frames.
constexpr std::size_t WORKER_STACK = 256 * 1024;

}  // namespace

WorkPool::WorkPool(RangeRunners& runners, unsigned workers)
    : runners_(runners), workers_(workers), allowed_(workers) {}

WorkPool::~WorkPool() { retire(); }

bool WorkPool::retire() {
  std::vector<std::unique_ptr<WorkerThread>> threads;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    stopping_ = true;
    retired_.store(true, std::memory_order_relaxed);
    threads.swap(threads_);
  }
  queuedOrStop_.notify_all();
  bool any = !threads.empty();
  threads.clear();  // joins them
  return any;
}

std::shared_ptr<PoolRange> WorkPool::popQueued() {
  while (!queue_.empty()) {
    std::shared_ptr<PoolRange> range = std::move(queue_.front());
    queue_.pop_front();
    queued_.fetch_sub(1, std::memory_order_relaxed);
    // The search's thread may have claimed it meanwhile.
    if (range->state_ == PoolRange::State::Pending) {
      range->state_ = PoolRange::State::Running;
      return range;
    }
  }
  return nullptr;
}

void WorkPool::runOrRelease(PoolRange& range, RangeRunner& runner) {
  if (!runner.run(range, *this)) release(range);
}

void WorkPool::release(PoolRange& range) {
  std::lock_guard lock(mutex_);
  range.state_ = PoolRange::State::Pending;
  if (searchWaits_) progress_.notify_all();
}

void WorkPool::work() {
  std::unique_ptr<RangeRunner> runner;
  try {
    runner = runners_.enterWorker();
  } catch (const std::bad_alloc&) {
  }
  {
    std::lock_guard lock(mutex_);
    ++entered_;
  }
  entered_cv_.notify_all();
  if (runner == nullptr) return;  // it takes no range, and the others go on without it
  for (;;) {
    std::shared_ptr<PoolRange> range;
    {
      std::unique_lock lock(mutex_);
      idle_.fetch_add(1, std::memory_order_relaxed);
      queuedOrStop_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      idle_.fetch_sub(1, std::memory_order_relaxed);
      if (stopping_) return;
      range = popQueued();
    }
    if (range != nullptr) runOrRelease(*range, *runner);
  }
}

void WorkPool::finish(PoolRange& range) {
  std::lock_guard lock(mutex_);
  range.state_ = PoolRange::State::Done;
  if (searchWaits_) progress_.notify_all();
}

void WorkPool::startWorker() {
  if (!prepared_) {
    prepared_ = true;
    runners_.prepareWorkers();
  }
  std::unique_ptr<WorkerThread> thread;
  try {
    // Room first: a thread that started must be kept, to be joined.
    threads_.reserve(threads_.size() + 1);
    thread = std::make_unique<WorkerThread>([this] { work(); }, WORKER_STACK);
    if (thread->started()) {
      threads_.push_back(std::move(thread));
      started_.store(static_cast<unsigned>(threads_.size()), std::memory_order_relaxed);
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  // The system gives no more: nobody waits for one.
  started_.store(workers_, std::memory_order_relaxed);
}

void WorkPool::hand(std::shared_ptr<PoolRange> range) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(range));
    unsigned queued = queued_.fetch_add(1, std::memory_order_relaxed) + 1;
    // The search's thread, waiting, takes work as a worker would.
    if (searchWaits_) progress_.notify_all();
    if (idle_.load(std::memory_order_relaxed) < queued &&
        threads_.size() < allowed_.load(std::memory_order_relaxed) && !stopping_ && !noMore_) {
      startWorker();
    }
  }
  queuedOrStop_.notify_one();
}

void WorkPool::startNoMore() {
  std::unique_lock lock(mutex_);
  noMore_ = true;
  started_.store(workers_, std::memory_order_relaxed);  // none waits for one
  entered_cv_.wait(lock, [&] { return entered_ == threads_.size(); });
}

void WorkPool::helpOrWait(PoolRange& range, std::size_t read, RangeRunner& own) {
  std::shared_ptr<PoolRange> other;
  {
    std::unique_lock lock(mutex_);
    other = popQueued();
    if (other == nullptr) {
      // Waiting, it is hungry too: work is handed out for it.
      searchWaits_ = true;
      idle_.fetch_add(1, std::memory_order_relaxed);
      progress_.wait(lock, [&] {
        return range.recorded_ > read || range.state_ != PoolRange::State::Running ||
               !queue_.empty();
      });
      idle_.fetch_sub(1, std::memory_order_relaxed);
      searchWaits_ = false;
      other = popQueued();
    }
  }
  if (other != nullptr) runOrRelease(*other, own);
}
