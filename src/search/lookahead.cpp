// Walking ahead: worker threads walk the subtrees of the first level's
// later candidates while the walk is in an earlier one, and the walk takes
// what they found strictly in trial order.
#include <algorithm>
#include <system_error>
#include <thread>

#include "search/walk_records.h"

// A walk that starts at first-level candidate `index`, as the walk would
// enter it, and ends when its subtree is used up.
Search::Search(Platform& platform, const Pool& pool, FolderHandle base, std::size_t index)
    : platform_(platform),
      fragments_(pool.fragments),
      levels_(fragments_.size() + 1),
      started_(true),
      fromCurrent_(false),
      path_(pool.startPath),
      sep_(platform.pathSeparator()),
      settings_(pool.settings),  // what it may take: exclusions, one file system
      poolTried_(true),
      worker_(true) {
  wantAll_ = pool.wantAll;
  Level& start = levels_[0];
  start.folder = base;
  start.id = pool.startId;
  start.idKnown = pool.startIdKnown;
  start.pathLength = path_.size();
  const Candidate& c = pool.candidates[index];
  Level& first = levels_[1];
  first.names.append(pool.names.data() + c.nameAt, c.nameLength);
  Candidate only = c;
  only.nameAt = 0;
  only.next = Candidate::NONE;
  first.candidates.append(&only, 1);
  first.current = 0;
  level_ = 1;
}

// Hands the subtrees of the first level's candidates after the one the walk
// is in to worker threads.
void Search::startPool() {
  poolTried_ = true;
  const Level& start = levels_[0];
  const Level& first = levels_[1];
  if (start.folder == NO_FOLDER || first.current == Candidate::NONE ||
      first.candidates[first.current].next == Candidate::NONE) {
    return;
  }
  // Only as many workers as the descriptors allow each a folder per level
  // and a few to spare, so that threads do not take them from each other.
  const std::size_t perThread = fragments_.size() + 2;
  const std::size_t limit = platform_.handleLimit();
  const std::size_t spare = 16;
  std::size_t workers = limit < spare + 2 * perThread ? 0 : (limit - spare) / perThread - 1;
  if (settings_.workers == WalkSettings::AUTO_WORKERS) {
    // Beyond about four, the kernel's shared descriptor table and folder
    // locks make them wait for each other.
    unsigned cores = std::thread::hardware_concurrency();
    workers = std::min<std::size_t>(workers, cores > 1 ? std::min(4u, cores - 1) : 0);
  } else {
    workers = std::min<std::size_t>(workers, settings_.workers);
  }
  // Each worker's own platform, asked for first: where there are none,
  // the walk stays as it was and costs nothing more.
  std::vector<std::unique_ptr<Platform>> platforms;
  for (std::size_t w = 0; w < workers; ++w) {
    std::unique_ptr<Platform> own = platform_.forWorker();
    if (own == nullptr) break;
    platforms.push_back(std::move(own));
  }
  if (platforms.empty()) return;
  auto pool = std::make_unique<Pool>();
  pool->fragments = fragments_;
  pool->startPath.assign(path_, 0, start.pathLength);
  pool->startId = start.id;
  pool->startIdKnown = start.idKnown;
  pool->names.assign(first.names.data(), first.names.size());
  pool->candidates.assign(first.candidates.data(),
                          first.candidates.data() + first.candidates.size());
  pool->wantAll = wantAll_;
  pool->settings = settings_;
  const std::size_t n = first.candidates.size();
  pool->states.resize(n, Pool::State::Walk);
  for (std::uint32_t j = first.candidates[first.current].next; j != Candidate::NONE;
       j = first.candidates[j].next) {
    pool->order.push_back(j);
    if (!first.candidates[j].viaLink) pool->states[j] = Pool::State::Pending;
  }
  pool->results.resize(n);

  pool->startFolder = start.folder;
  Pool* p = pool.get();
  for (std::unique_ptr<Platform>& own : platforms) {
    auto work = [p](std::unique_ptr<Platform> platform) {
      // Its own descriptor of the start folder, which the walk keeps open
      // while workers run.
      FolderHandle base = NO_FOLDER;
      if (platform->openBelow(p->startFolder, ".", &base) != Status::Ok) return;
      for (;;) {
        std::size_t i;
        {
          std::lock_guard lock(p->mutex);
          while (p->nextTask < p->order.size() &&
                 p->states[p->order[p->nextTask]] != Pool::State::Pending) {
            ++p->nextTask;
          }
          if (p->cancel.load() || p->nextTask >= p->order.size()) break;
          i = p->order[p->nextTask++];
          p->states[i] = Pool::State::Running;
        }
        auto out = std::make_unique<Subtree>();
        bool back;
        {
          Search sub(*platform, *p, base, i);
          sub.walkSubtree(out.get(), p->cancel);
          back = sub.givenBack_;
        }
        {
          std::lock_guard lock(p->mutex);
          if (back) {
            p->states[i] = Pool::State::GivenBack;
          } else {
            p->results[i] = std::move(out);
            p->states[i] = Pool::State::Done;
          }
        }
        p->changed.notify_all();
      }
      platform->close(base);
    };
    try {
      p->threads.emplace_back(work, std::move(own));
    } catch (const std::system_error&) {
      break;
    }
  }
  if (!p->threads.empty()) pool_ = pool.release();
}

// Stops the workers; what they finished stays to be taken.
void Search::stopPool() {
  if (pool_ == nullptr) return;
  pool_->cancel.store(true);
  for (std::thread& t : pool_->threads) t.join();
  pool_->threads.clear();
}

void Search::walkSubtree(Subtree* out, const std::atomic<bool>& cancel) {
  cancel_ = &cancel;
  for (;;) {
    Step r = searchStep();
    if (givenBack_) return;
    if (r == Step::Found) {
      out->paths.push_back(path_);
      if (wantAll_) continue;
      out->truncated = true;
      return;
    }
    if (r == Step::Failed) {
      out->failed = true;
      out->failure = failure_;
    }
    break;
  }
  out->blame = blame_;
}

// At the first-level candidate the walk is at: Replay when a worker has
// walked its subtree, its outcome now in replay_; NotFound when the walk is
// to walk it itself.
Search::Step Search::takeSubtree() {
  Pool& p = *pool_;
  const std::size_t i = levels_[1].current;
  {
    std::unique_lock lock(p.mutex);
    if (p.states[i] == Pool::State::Pending) {
      p.states[i] = Pool::State::Walk;
      return Step::NotFound;
    }
    p.changed.wait(lock, [&] { return p.states[i] != Pool::State::Running; });
    if (p.states[i] != Pool::State::Done) return Step::NotFound;
    replay_ = std::move(p.results[i]);
  }
  replayAt_ = 0;
  if (!replay_->truncated && !replay_->failed) {
    mergeBlame(replay_->blame);
    levels_[1].current = levels_[1].candidates[i].next;
  }
  return Step::Replay;
}

// Adds the blame of a subtree walked after everything blame_ has seen, as
// if the walk had gone on through it.
void Search::mergeBlame(const SearchBlame& later) {
  if (!later.any) return;
  if (!blame_.any || later.fragment > blame_.fragment) {
    blame_ = later;
  } else if (later.fragment == blame_.fragment) {
    blame_.otherFolders += 1 + later.otherFolders;
    blame_.matched = blame_.matched || later.matched;
  }
}
