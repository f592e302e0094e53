// Map: the workers' loop (work), one range walked to its end and recorded
// (run, record), and the search's side (hand, take, helpOrWait).
#include "search/lookahead.h"

#include "search/walk.h"

namespace {

// A walk keeps its lists on the heap and calls nothing deep: a small stack
// is plenty, with room for the sanitizers' own frames.
constexpr std::size_t WORKER_STACK = 256 * 1024;

}  // namespace

Lookahead::Lookahead(FileSystem& fs, WalkShared& shared, unsigned workers)
    : fs_(fs), shared_(shared), workers_(workers) {}

Lookahead::~Lookahead() {
  shared_.stop.store(true);
  std::vector<std::unique_ptr<WorkerThread>> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  queuedOrStop_.notify_all();
  threads.clear();  // joins them
}

std::shared_ptr<WalkTask> Lookahead::popQueued() {
  while (!queue_.empty()) {
    std::shared_ptr<WalkTask> task = std::move(queue_.front());
    queue_.pop_front();
    queued_.fetch_sub(1, std::memory_order_relaxed);
    // The search's thread may have claimed it meanwhile.
    if (task->state == WalkTask::State::Pending) {
      task->state = WalkTask::State::Running;
      return task;
    }
  }
  return nullptr;
}

void Lookahead::work() {
  fs_.enterWorker(shared_.startFolder);
  std::unique_ptr<FolderReader> reader;
  try {
    reader = fs_.newReader();
  } catch (const std::bad_alloc&) {
    return;  // it takes no range, and the others go on without it
  }
  std::size_t listed = 0;
  for (;;) {
    std::shared_ptr<WalkTask> task;
    {
      std::unique_lock lock(mutex_);
      idle_.fetch_add(1, std::memory_order_relaxed);
      queuedOrStop_.wait(lock, [&] { return shared_.stop.load() || !queue_.empty(); });
      idle_.fetch_sub(1, std::memory_order_relaxed);
      if (shared_.stop.load()) return;
      task = popQueued();
    }
    if (task != nullptr) run(*task, *reader, listed);
  }
}

void Lookahead::record(WalkTask& task, WalkTask::Item* item, Blame* blameAtEnd) {
  std::lock_guard lock(mutex_);
  if (item != nullptr) task.items.push_back(std::move(*item));
  if (blameAtEnd != nullptr) {
    task.blame = std::move(*blameAtEnd);
    task.state = WalkTask::State::Done;
  }
  if (searchWaits_) progress_.notify_all();
}

// Walks one range to its end (or, for the first path only, to its first
// path) and records what it came to, item by item as they come.
void Lookahead::run(WalkTask& task, FolderReader& reader, std::size_t& listed) {
  try {
    walkToEnd(task, reader, listed);
  } catch (const std::bad_alloc&) {
    // Reported where the search's thread takes it, in trial order, as it
    // would be had that thread walked the range.
    WalkTask::Item item{};
    item.kind = WalkTask::Item::Kind::Failure;
    item.failure = {"allocate memory", "out of memory"};
    Blame none;
    record(task, &item, &none);
  }
}

void Lookahead::walkToEnd(WalkTask& task, FolderReader& reader, std::size_t& listed) {
  Walk walk(fs_, shared_, reader, listed);
  walk.setLookahead(this);
  walk.startTask(task);
  walk.givesBackWhenShort();
  for (;;) {
    WalkStep step = walk.searchStep();
    WalkTask::Item item{};
    Blame end;
    switch (step) {
      case WalkStep::Found:
        item.kind = WalkTask::Item::Kind::Path;
        item.path = walk.path();
        item.before = walk.takeBlame();
        if (shared_.wantAll) {
          record(task, &item, nullptr);
          continue;
        }
        // Only the first path is wanted, and this is the range's first.
        record(task, &item, &end);
        return;
      case WalkStep::Handed:
        item.kind = WalkTask::Item::Kind::Handed;
        item.task = walk.handed();
        item.before = walk.takeBlame();
        record(task, &item, nullptr);
        continue;
      case WalkStep::Failed:
        item.kind = WalkTask::Item::Kind::Failure;
        item.failure = walk.failure();
        item.before = walk.takeBlame();
        record(task, &item, &end);
        return;
      case WalkStep::Exhausted:
        end = walk.takeBlame();
        record(task, nullptr, &end);
        return;
      case WalkStep::Paused:  // asked only of the search's own walks
        continue;
    }
  }
}

void Lookahead::hand(std::shared_ptr<WalkTask> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    unsigned queued = queued_.fetch_add(1, std::memory_order_relaxed) + 1;
    // The search's thread, waiting, takes work as a worker would.
    if (searchWaits_) progress_.notify_all();
    if (idle_.load(std::memory_order_relaxed) < queued && threads_.size() < workers_ &&
        !shared_.stop.load()) {
      if (!prepared_) {
        prepared_ = true;
        fs_.prepareWorkers();
      }
      auto thread = std::make_unique<WorkerThread>([this] { work(); }, WORKER_STACK);
      if (thread->started()) {
        threads_.push_back(std::move(thread));
        started_.store(static_cast<unsigned>(threads_.size()), std::memory_order_relaxed);
      } else {
        // The system gives no more: no walk waits for one.
        started_.store(workers_, std::memory_order_relaxed);
      }
    }
  }
  queuedOrStop_.notify_one();
}

Lookahead::Take Lookahead::take(WalkTask& task, std::size_t* read, WalkTask::Item* item,
                                Blame* blame) {
  std::lock_guard lock(mutex_);
  if (task.state == WalkTask::State::Pending) {
    task.state = WalkTask::State::Running;
    return Take::Claimed;
  }
  if (*read < task.items.size()) {
    *item = std::move(task.items[(*read)++]);
    return Take::Item;
  }
  if (task.state == WalkTask::State::Done) {
    *blame = std::move(task.blame);
    return Take::Done;
  }
  return Take::Waiting;
}

void Lookahead::helpOrWait(WalkTask& task, std::size_t read, FolderReader& reader,
                           std::size_t& listed) {
  std::shared_ptr<WalkTask> other;
  {
    std::unique_lock lock(mutex_);
    other = popQueued();
    if (other == nullptr) {
      // Waiting, it is hungry too: walks hand out work for it.
      searchWaits_ = true;
      idle_.fetch_add(1, std::memory_order_relaxed);
      progress_.wait(lock, [&] {
        return task.items.size() > read || task.state != WalkTask::State::Running ||
               !queue_.empty();
      });
      idle_.fetch_sub(1, std::memory_order_relaxed);
      searchWaits_ = false;
      other = popQueued();
    }
  }
  if (other != nullptr) run(*other, reader, listed);
}
