// The search: a stack of sources, innermost last. A source is either a
// walk of the command's own thread or a range handed to the work pool,
// whose items are taken as they come; a handed range's place in trial
// order is where its walk says, so pushing it there keeps the order.
//
// Map: SearchRoom (what a started search owns: the plan's walks, the
// workers once they start, and who owns each piece of changing state), the
// workers' start (startWorkers), the steps of a walk source and of a range
// source, and Search itself.
#include "search/search.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "search/blame.h"
#include "search/failed_subtrees.h"
#include "search/match.h"
#include "search/search_plan.h"
#include "search/walk.h"
#include "search/walk_runner.h"
#include "search/work_pool.h"

namespace {

struct Source {
  std::shared_ptr<Walk> walk;      // a walk of this thread's, or
  std::shared_ptr<WalkTask> task;  // a range some thread walks
  std::size_t read = 0;            // of the range's items, taken so far
};

// What the result of one step is.
struct Outcomes {
  std::string* path;
  SearchFailure* failure;
};

// Threads in all, at most, where the walk waits on the device: up to this
// many per CPU, and no more than MOST_THREADS.
constexpr unsigned THREADS_PER_CPU = 4;
constexpr unsigned MOST_THREADS = 64;

// Whether the walk waits on the device, from what the process spends, over
// stretches of at least WATCH_MICROS from when the workers start: where
// blocks were read from the device while the threads that walk used less
// than half their time, the threads allowed double; warm, or where the
// platform does not say, none more start. Each thread looks after
// FIRST_STEPS steps of its own, one thread at a time, and again as often
// while the walk waits, so that a short cold walk gets its threads while
// it lasts; each look that finds no wait doubles that thread's steps to
// the next, up to WATCH_STEPS, so that a warm walk looks a few times only.
class ReadWatch {
 public:
  static constexpr unsigned FIRST_STEPS = 4;
  static constexpr unsigned WATCH_STEPS = 64;
  static constexpr std::uint64_t WATCH_MICROS = 500;

  // From now on, until the pool allows `most`; none more where `most` is
  // what it allows now.
  void start(FileSystem& fs, const WorkPool& pool, unsigned most) {
    most_ = most;
    search_ = searches_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (pool.allowed() >= most || !fs.spent(&last_)) return;
    watching_.store(true, std::memory_order_relaxed);
  }
  // On every step of a walk, on any thread.
  void step(FileSystem& fs, WorkPool& pool) {
    if (!watching_.load(std::memory_order_relaxed)) return;
    // A thread's count, anew for each search it walks.
    thread_local std::uint64_t search = 0;
    thread_local unsigned steps = 0, every = FIRST_STEPS;
    if (search != search_) {
      search = search_;
      steps = 0;
      every = FIRST_STEPS;
    }
    if (++steps < every || busy_.exchange(true, std::memory_order_acquire)) return;
    steps = 0;
    if (!look(fs, pool)) every = std::min(2 * every, WATCH_STEPS);
    busy_.store(false, std::memory_order_release);
  }

 private:
  // Whether the walk waits on the device, as far as this look tells.
  bool look(FileSystem& fs, WorkPool& pool) {
    FileSystem::Spent now;
    if (!fs.spent(&now)) {
      watching_.store(false, std::memory_order_relaxed);
      return false;
    }
    const std::uint64_t wall = now.wallMicros - last_.wallMicros;
    if (wall < WATCH_MICROS) return false;
    const std::uint64_t cpu = now.cpuMicros - last_.cpuMicros;
    const bool waits = now.blocksRead > last_.blocksRead && 2 * cpu < wall * pool.walking();
    if (waits) {
      // Threads, the search's own included, double.
      unsigned allowed = std::min(2 * pool.allowed() + 1, most_);
      pool.allow(allowed);
      if (allowed == most_) watching_.store(false, std::memory_order_relaxed);
    }
    last_ = now;
    return waits;
  }

  std::atomic<bool> watching_{false};
  std::atomic<bool> busy_{false};  // a thread looks; what follows is its
  unsigned most_ = 0;
  std::uint64_t search_ = 0;  // which search this is, of the process's
  FileSystem::Spent last_;
  static inline std::atomic<std::uint64_t> searches_{0};
};

}  // namespace

// Everything a started search owns. The plan is read by every walk and
// changed by none; the stop flag is set only here and read by every walk;
// the shared failed-subtree table is the walks' together, behind its own
// locks; all the rest belongs to the search's thread alone.
class SearchRoom final : public HandOut, public SpareFolder {
 public:
  SearchRoom(FileSystem& fs, const SearchPlan& plan, const WalkSettings& settings)
      : fs_(fs), plan_(plan), settings_(settings), reader_(fs.newReader()) {}
  // The workers end before the walks they might hand work to go; the pool
  // stays, as they may hand work out while they end.
  ~SearchRoom() {
    stop_.stop();
    if (pool_ != nullptr) pool_->retire();
  }

  // Work goes to threads that wait for it, but not round loops of links;
  // and to more threads than CPUs while the walk waits on the device.
  bool hungry() const override {
    if (failures_.mostlyLoops()) return false;
    reads_.step(fs_, *pool_);
    return pool_->hungry();
  }

  // With workers whose descriptors are their own, the start they open
  // their ranges below is this thread's to close when it runs short, once
  // every worker has its own copy: no more workers start, and this
  // thread's ranges open their folders from the root, as one thread
  // reopens its start.
  bool closeSpare() override {
    if (!ownTables_ || !rangeStartFolder_.open()) return false;
    pool_->startNoMore();
    rangeStartFolder_.reset();
    ownStart_.folder = NO_FOLDER;
    return true;
  }

  // Short of memory on this thread: the workers hand over what they walk
  // and end, and this thread goes on alone. False when there were none.
  bool retireWorkers() {
    if (pool_ == nullptr) return false;
    stop_.retire();
    return pool_->retire();
  }
  void hand(std::shared_ptr<WalkTask> range) override { pool_->hand(std::move(range)); }

  // What the sources taken so far skipped, added to `out`.
  void moveSkipped(std::vector<SearchSkip>* out) {
    std::vector<SearchSkip> taken = merged_.takeSkipped();
    if (out->empty()) {
      out->swap(taken);
    } else {
      for (SearchSkip& s : taken) out->push_back(std::move(s));
    }
  }

  void startAtRoot(Folder start, const std::string& startPath, const FolderId* startId) {
    auto walk = std::make_shared<Walk>(fs_, plan_, stop_, *reader_);
    walk->startAtRoot(std::move(start), startPath, startId);
    if (settings_.parallelAfter == WalkSettings::AFTER_DEAD_END) {
      walk->pauseAfterDeadEnd();
    } else {
      walk->pauseWhenListed(settings_.parallelAfter);
    }
    sources_.push_back({std::move(walk), nullptr, 0});
    startPath_ = startPath;
  }

  // One step of the innermost source: a result to hand out, or none yet.
  std::optional<SearchResult> step(Outcomes out, SearchBlame* blame) {
    if (sources_.empty()) {
      *blame = merged_.result();
      return SearchResult::NotFound;
    }
    return sources_.back().walk != nullptr ? stepWalk(out) : stepTask(out);
  }

 private:
  void startWorkers();
  void tryStartingWorkers();
  std::optional<SearchResult> stepWalk(Outcomes out);
  void takeSeen(Walk& walk);
  std::optional<SearchResult> stepTask(Outcomes out);
  // The innermost walk of this thread, which a new one runs above.
  Walk* innermostWalk() {
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it) {
      if (it->walk != nullptr) return it->walk.get();
    }
    return nullptr;
  }
  // A walk of this thread's, for a range nobody had started or a walk a
  // worker could not go on with.
  void pushWalk(std::shared_ptr<Walk> walk) {
    walk->setOuter(innermostWalk());
    walk->setSpare(this);
    sources_.back() = Source{std::move(walk), nullptr, 0};
  }

  FileSystem& fs_;
  const SearchPlan& plan_;
  const WalkSettings& settings_;
  std::string startPath_;
  StopFlag stop_;
  std::unique_ptr<FolderReader> reader_;  // this thread's
  Blame merged_;                          // what the sources taken so far saw
  std::vector<Source> sources_;           // innermost last
  bool workersTried_ = false;
  // Once workers start, in this order, each outliving what comes after:
  Folder rangeStartFolder_;
  RangeStart rangeStart_;  // the workers'
  RangeStart ownStart_;    // this thread's, closed when it runs short
  bool ownTables_ = false;
  SharedFailures failures_;
  std::unique_ptr<WalkRunners> runners_;
  std::unique_ptr<WorkPool> pool_;
  std::unique_ptr<WalkRunner> ownRunner_;  // ranges this thread runs while it waits
  mutable ReadWatch reads_;                // every walk's, behind its own flag
};

// Once the walk proves big, workers walk what it hands out; short of
// memory, the walk goes on without them.
void SearchRoom::startWorkers() {
  if (workersTried_) return;
  workersTried_ = true;
  try {
    tryStartingWorkers();
  } catch (const std::bad_alloc&) {
    ownRunner_.reset();
    pool_.reset();
    runners_.reset();
    rangeStartFolder_.reset();
  }
}

void SearchRoom::tryStartingWorkers() {
  if (plan_.fragments.size() < 2) return;  // nothing below the first level is entered
  const unsigned cpus = fs_.walkThreads();
  if (cpus <= 1) return;
  // One thread per CPU at first; more, up to `most`, only where each has a
  // table of descriptors of its own and the walk waits on the device.
  unsigned most = settings_.workers == WalkSettings::AUTO_WORKERS
                      ? std::min(THREADS_PER_CPU * cpus, MOST_THREADS) - 1
                      : settings_.workers;
  unsigned workers = std::min(most, cpus - 1);
  // Where the threads share one table of descriptors, only as many as
  // leave each a folder per level and a few to spare.
  const std::size_t limit = fs_.sharedHandleLimit();
  ownTables_ = limit == SIZE_MAX;
  if (limit != SIZE_MAX) {
    const std::size_t perThread = plan_.fragments.size() + 2, spare = 16;
    std::size_t fit = limit < spare + 2 * perThread ? 0 : (limit - spare) / perThread - 1;
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, fit));
    most = workers;
  }
  if (workers == 0) return;
  // A descriptor of the start of the workers' own, below which they open
  // the ranges they are handed, as the walk they came from went.
  FolderHandle start = NO_FOLDER;
  FolderHandle own = !sources_.empty() && sources_.front().walk != nullptr
                         ? sources_.front().walk->startFolder()
                         : NO_FOLDER;
  Outcome o = own != NO_FOLDER ? fs_.openBelow(own, ".", &start) : fs_.openPath(startPath_, &start);
  if (!o.ok()) return;
  rangeStartFolder_ = Folder(fs_, start);
  rangeStart_ = RangeStart{start, startPath_.size()};
  ownStart_ = rangeStart_;
  runners_ = std::make_unique<WalkRunners>(
      WalkRunner::Context{fs_, plan_, stop_, rangeStart_, failures_, *this});
  pool_ = std::make_unique<WorkPool>(*runners_, most);
  pool_->allow(workers);
  reads_.start(fs_, *pool_, most);
  ownRunner_ = std::make_unique<WalkRunner>(
      WalkRunner::Context{fs_, plan_, stop_, ownStart_, failures_, *this}, *reader_);
  for (Source& s : sources_) {
    if (s.walk != nullptr) {
      s.walk->setHandOut(this);
      s.walk->shareFailures(&failures_);
      s.walk->setSpare(this);
    }
  }
}

// Adds what `walk` saw so far to what the sources taken so far saw; short
// of memory, both stay as they were.
void SearchRoom::takeSeen(Walk& walk) {
  Blame seen = walk.takeBlame();
  try {
    merged_.merge(std::move(seen));
  } catch (const std::bad_alloc&) {
    walk.putBackBlame(std::move(seen));
    throw;
  }
}

std::optional<SearchResult> SearchRoom::stepWalk(Outcomes out) {
  Walk& walk = *sources_.back().walk;
  switch (walk.searchStep()) {
    case WalkStep::Paused:
      startWorkers();
      return std::nullopt;
    case WalkStep::Found:
      // What it skipped on the way is told before the path.
      takeSeen(walk);
      try {
        *out.path = walk.path();
      } catch (const std::bad_alloc&) {
        walk.undoFound();
        throw;
      }
      return SearchResult::Found;
    case WalkStep::Failed:
      takeSeen(walk);
      *out.failure = walk.takeFailure();
      return SearchResult::Failed;
    case WalkStep::Exhausted: {
      takeSeen(walk);
      sources_.pop_back();
      return std::nullopt;
    }
    case WalkStep::Handed: {
      std::shared_ptr<WalkTask> task = walk.handed();
      Blame before = walk.takeBlame();
      try {
        sources_.reserve(sources_.size() + 1);
        merged_.merge(std::move(before));
      } catch (const std::bad_alloc&) {
        walk.unhand(std::move(task), std::move(before));
        throw;
      }
      sources_.push_back({nullptr, std::move(task), 0});
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<SearchResult> SearchRoom::stepTask(Outcomes out) {
  // An item taken must not be lost: room for what it may push, first.
  sources_.reserve(sources_.size() + 1);
  Source& top = sources_.back();
  WalkTask& task = *top.task;
  WalkTask::Item* item = nullptr;
  switch (pool_->take(task, top.read, [&](std::size_t i) { item = &task.items[i]; })) {
    case WorkPool::Take::Claimed: {
      // Nobody had started it: this thread walks it, as its own.
      try {
        auto walk = std::make_shared<Walk>(fs_, plan_, stop_, *reader_);
        walk->setHandOut(this);
        walk->shareFailures(&failures_);
        walk->startTask(task, ownStart_);
        pushWalk(std::move(walk));
      } catch (const std::bad_alloc&) {
        pool_->release(task);
        throw;
      }
      return std::nullopt;
    }
    case WorkPool::Take::Item:
      switch (item->kind) {
        case WalkTask::Item::Kind::Path:
          merged_.merge(std::move(item->before));
          *out.path = std::move(item->path);
          ++top.read;
          return SearchResult::Found;
        case WalkTask::Item::Kind::Handed:
          merged_.merge(std::move(item->before));
          ++top.read;
          sources_.push_back({nullptr, std::move(item->task), 0});
          return std::nullopt;
      }
      return std::nullopt;
    case WorkPool::Take::Done: {
      merged_.merge(std::move(task.blame));
      if (task.failed) {
        *out.failure = std::move(task.failure);
        return SearchResult::Failed;
      }
      if (task.rest != nullptr) {
        // A worker could not go on with it: this thread does, where it
        // stands.
        std::shared_ptr<Walk> rest = std::move(task.rest);
        rest->enterThread(*reader_, nullptr, ownStart_);
        pushWalk(std::move(rest));
        return std::nullopt;
      }
      sources_.pop_back();
      return std::nullopt;
    }
    case WorkPool::Take::Waiting:
      ownRunner_->setOuter(innermostWalk(), this);
      pool_->helpOrWait(task, top.read, *ownRunner_);
      return std::nullopt;
  }
  return std::nullopt;
}

Search::Search(FileSystem& fs, std::vector<std::string> fragments, std::string startPath,
               bool fromCurrent, WalkSettings settings)
    : fs_(fs),
      fragments_(std::move(fragments)),
      startPath_(std::move(startPath)),
      fromCurrent_(fromCurrent),
      settings_(std::move(settings)) {}

Search::~Search() = default;

void Search::wantAll() { wantAll_ = true; }

std::optional<SearchResult> Search::start() {
  started_ = true;
  FolderHandle handle = NO_FOLDER;
  Outcome o = fromCurrent_ ? fs_.openCurrent(&handle) : fs_.openPath(startPath_, &handle);
  if (o.status == Status::Skipped) {
    skipped_.push_back({shownPath(startPath_, fs_.pathSeparator()), fs_.describe(o.error)});
    o.status = Status::Nothing;
  }
  if (o.status == Status::Nothing) {
    done_ = true;
    return SearchResult::NotFound;
  }
  if (!o.ok()) {
    done_ = true;
    failure_.call = "open " + shownPath(startPath_, fs_.pathSeparator());
    failure_.cause = fs_.describe(o.error);
    return SearchResult::Failed;
  }
  Folder start(fs_, handle);
  FolderId id;
  bool known = fs_.folderId(handle, &id).ok();
  // Everything every walk reads, frozen before the first starts.
  auto plan = std::make_unique<SearchPlan>();
  plan->fragments = std::move(fragments_);
  for (std::string& f : plan->fragments) lowercaseInPlace(f);
  plan->wantAll = wantAll_;
  plan->separator = fs_.pathSeparator();
  plan->rule =
      CandidateRule(settings_.exclude, settings_.oneFileSystem).onVolumeOf(known ? &id : nullptr);
  plan_ = std::move(plan);
  room_ = std::make_unique<SearchRoom>(fs_, *plan_, settings_);
  room_->startAtRoot(std::move(start), startPath_, known ? &id : nullptr);
  return std::nullopt;
}

SearchResult Search::next() {
  if (done_ || (!started_ && fragments_.empty())) return SearchResult::NotFound;
  if (!started_) {
    if (std::optional<SearchResult> r = start()) return *r;
  }
  for (;;) {
    std::optional<SearchResult> r;
    try {
      r = room_->step({&path_, &failure_}, &blame_);
    } catch (const std::bad_alloc&) {
      // The step left everything as it was: with the workers' memory back,
      // this thread tries again, as one thread alone would.
      if (!room_->retireWorkers()) throw;
    }
    if (!r) continue;
    room_->moveSkipped(&skipped_);
    // Without wantAll only the first path is ever looked for. Once it has
    // failed, the workers and the walks go: what the caller does next (the
    // closest names) has their memory. A path found keeps them, so that the
    // caller can write it and end without waiting for a worker still at
    // work ahead (on a slow mount, say).
    if (*r != SearchResult::Found || !plan_->wantAll) done_ = true;
    if (*r != SearchResult::Found) {
      room_.reset();
    }
    return *r;
  }
}
