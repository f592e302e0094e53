#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "search/search_state.h"

namespace {

// The kernel follows at most this many links in one path; a route through
// more would print a path that the caller's cd refuses.
constexpr int MAX_LINKS = 40;

// Only A to Z: bytes above 127 belong to no known code page and stay as they are.
char lowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// False when `name` lacks the first byte of the lowercased `fragment` in
// either case, so cannot contain it: most names of a big folder are dismissed
// without being copied and searched.
bool mayContain(std::string_view name, std::string_view fragment) {
  if (fragment.empty()) return true;
  char lower = fragment[0];
  char upper = (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 'a' + 'A') : lower;
  return std::memchr(name.data(), lower, name.size()) != nullptr ||
         (upper != lower && std::memchr(name.data(), upper, name.size()) != nullptr);
}

}  // namespace

void lowercaseInPlace(std::string& text) {
  std::transform(text.begin(), text.end(), text.begin(), lowerByte);
}

// One level of the walk. Level 0 is the start folder; level L >= 1 holds the
// candidates found in level L-1's folder and the folder of the one in use.
struct Search::Level {
  std::string names;                  // the admitted names, back to back
  std::vector<Candidate> candidates;  // levelCandidates: ranked
  std::size_t current = 0;            // levelCurrent: the candidate in use
  FolderHandle folder = NO_FOLDER;    // its folder, while open
  FolderId id;
  bool idKnown = false;        // id was taken
  std::size_t pathLength = 0;  // of path_ up to this level's name
  int links = 0;               // links on the route up to here
  bool yielded = false;        // a path was found below it
  bool tainted = false;        // a path below it failed the final check
};

// Subtrees that have already failed, so that a folder reached again by
// another route at the same level is not searched again: links to "." or
// ".." would otherwise make the walk exponential in the number of
// fragments. Fixed size; an entry that is overwritten is only searched again.
struct Search::FailedTable {
  struct Key {
    FolderId id;
    std::uint32_t level = 0;  // never 0 for a stored key
    std::int32_t links = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  static constexpr std::size_t SLOTS = 4096;
  std::vector<Key> slots = std::vector<Key>(SLOTS);

  static std::size_t slotOf(const Key& k) {
    std::uint64_t h = k.id.index * 0x9E3779B97F4A7C15ull ^ k.id.volume;
    h ^= (static_cast<std::uint64_t>(k.level) << 32 | static_cast<std::uint32_t>(k.links)) *
         0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return static_cast<std::size_t>(h & (SLOTS - 1));
  }
  bool contains(const Key& k) const { return slots[slotOf(k)] == k; }
  void add(const Key& k) { slots[slotOf(k)] = k; }
};

// What a worker's walk of one subtree came to: its paths in trial order, and
// how it ended.
struct Search::Subtree {
  std::vector<std::string> paths;
  bool truncated = false;  // stopped after its first path
  bool failed = false;
  SearchFailure failure;
  SearchBlame blame;
};

// The workers and the subtrees they walk ahead: one per first-level
// candidate. What the workers need of the walk is copied here, so that they
// read nothing the walk changes.
struct Search::Pool {
  enum class State : unsigned char { Walk, Pending, Running, Done, GivenBack };
  std::vector<std::string> fragments;
  std::string startPath;
  FolderId startId;
  bool startIdKnown = false;
  std::string names;
  std::vector<Candidate> candidates;
  bool firstOnly = false;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<State> states;  // Walk: the walk takes it itself
  std::vector<std::unique_ptr<Subtree>> results;
  std::size_t nextTask = 0;
  std::atomic<bool> cancel{false};
  std::vector<std::thread> threads;
  FolderHandle startFolder = NO_FOLDER;
};

Search::Search(Platform& platform, std::vector<std::string> fragments, std::string startPath,
               bool fromCurrent, WalkSettings settings)
    : platform_(platform),
      fragments_(std::move(fragments)),
      levels_(fragments_.size() + 1),
      fromCurrent_(fromCurrent),
      path_(std::move(startPath)),
      settings_(settings) {
  for (std::string& f : fragments_) lowercaseInPlace(f);
  poolTried_ = settings_.workers == 0 || fragments_.size() < 2;
}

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
      poolTried_(true),
      worker_(true) {
  settings_.firstOnly = pool.firstOnly;
  Level& start = levels_[0];
  start.folder = base;
  start.id = pool.startId;
  start.idKnown = pool.startIdKnown;
  start.pathLength = path_.size();
  const Candidate& c = pool.candidates[index];
  levels_[1].names.assign(pool.names, c.nameAt, c.nameLength);
  levels_[1].candidates.push_back(Candidate{0, c.nameLength, c.matchPos, c.viaLink});
  level_ = 1;
}

Search::~Search() {
  stopPool();
  delete pool_;
  // A worker's start folder is the pool's.
  for (std::size_t k = worker_ ? 1 : 0; k < levels_.size(); ++k) {
    if (levels_[k].folder != NO_FOLDER) platform_.close(levels_[k].folder);
  }
  delete failed_;
}

Search::Step Search::fail(std::string call, std::string_view path) {
  failure_.call = std::move(call);
  failure_.call.append(" ").append(path.empty() ? std::string_view(&sep_, 1) : path);
  failure_.cause = platform_.lastErrorText();
  return Step::Failed;
}

// Closes every open folder above level `keep` to make room for another;
// false when there was none to close. They are opened again when the walk
// backs up to them.
bool Search::freeHandles(std::size_t keep) {
  if (worker_) {
    // Other threads hold descriptors too: the walk takes this subtree back.
    givenBack_ = true;
    return false;
  }
  if (pool_ != nullptr && !pool_->threads.empty()) {
    // The workers' descriptors go first; the walk takes over what they had
    // not finished.
    stopPool();
    return true;
  }
  bool freed = false;
  for (std::size_t k = 0; k < keep; ++k) {
    if (levels_[k].folder != NO_FOLDER) {
      platform_.close(levels_[k].folder);
      levels_[k].folder = NO_FOLDER;
      freed = true;
    }
  }
  return freed;
}

// Makes sure level L's folder is open, reopening it below the nearest open
// level above, or from the root. Nothing when what is there now is no longer
// the folder the walk entered.
Status Search::ensureOpen(std::size_t L) {
  Level& lv = levels_[L];
  if (lv.folder != NO_FOLDER) return Status::Ok;
  std::size_t above = L;
  while (above > 0 && levels_[above - 1].folder == NO_FOLDER) --above;
  FolderHandle folder = NO_FOLDER;
  for (;;) {
    Status s;
    if (above == 0) {
      s = platform_.openPath(std::string_view(path_).substr(0, lv.pathLength), &folder);
    } else {
      std::size_t from = levels_[above - 1].pathLength + 1;
      s = platform_.openBelow(levels_[above - 1].folder,
                              std::string_view(path_).substr(from, lv.pathLength - from), &folder);
    }
    if (s == Status::OutOfHandles && above > 0 && freeHandles(above - 1)) continue;
    if (s == Status::Nothing) lv.tainted = true;
    if (s != Status::Ok) return s;
    break;
  }
  // What is there now must be the folder the walk entered; where its
  // identity was not taken, the final check of every path still holds.
  FolderId id = lv.id;
  Status s = lv.idKnown ? platform_.folderId(folder, &id) : Status::Ok;
  if (s == Status::Ok && !(id == lv.id)) {
    // Moved or replaced since the walk was there: what it lists now belongs
    // to some other path.
    lv.tainted = true;
    s = Status::Nothing;
  }
  if (s != Status::Ok) {
    platform_.close(folder);
    return s;
  }
  lv.folder = folder;
  return Status::Ok;
}

Status Search::openCandidate(std::size_t L, const Candidate& c, FolderHandle* folder) {
  for (;;) {
    Status s = ensureOpen(L - 1);
    if (s != Status::Ok) return s;
    const Level& lv = levels_[L];
    s = platform_.openBelow(levels_[L - 1].folder,
                            std::string_view(lv.names).substr(c.nameAt, c.nameLength), folder);
    if (s == Status::OutOfHandles && freeHandles(L - 1)) continue;
    return s;
  }
}

// Lists level L-1's folder and ranks the names that contain level L's
// fragment: by where the fragment begins, ties in listing order.
Status Search::scanLevel(std::size_t L) {
  Level& lv = levels_[L];
  lv.names.clear();
  lv.candidates.clear();
  lv.current = 0;
  const std::string& fragment = fragments_[L - 1];
  ++listed_;

  if (!blame_.any || L - 1 > blame_.fragment) {
    blame_.any = true;
    blame_.fragment = L - 1;
    blame_.folder.assign(path_, 0, levels_[L - 1].pathLength);
    blame_.otherFolders = 0;
    blame_.matched = false;
  } else if (L - 1 == blame_.fragment) {
    ++blame_.otherFolders;
  }

  FolderHandle folder = levels_[L - 1].folder;
  Status s;
  for (;;) {
    s = platform_.listBegin(folder);
    if (s == Status::OutOfHandles && freeHandles(L - 1)) continue;
    break;
  }
  if (s != Status::Ok) return s;

  std::int32_t lastPos = 0;
  ListedEntry entry;
  while ((s = platform_.listNext(&entry)) == Status::Ok) {
    std::string_view name(entry.name, entry.nameLength);
    if (name == "." || name == ".." || !mayContain(name, fragment)) continue;
    lowered_.resize(name.size());
    std::transform(name.begin(), name.end(), lowered_.begin(), lowerByte);
    int pos = matchPosition(lowered_, fragment);
    if (pos == 0) continue;
    // The name test is nearly free; admitting may cost a system call.
    Admission admission;
    Status a = platform_.admit(folder, entry, &admission);
    if (a == Status::Nothing || (a == Status::Ok && !admission.candidate)) continue;
    if (a != Status::Ok) {
      platform_.listEnd();
      return a;
    }
    lv.candidates.push_back(Candidate{static_cast<std::uint32_t>(lv.names.size()),
                                      static_cast<std::uint32_t>(name.size()), pos,
                                      admission.viaLink});
    lv.names.append(name);
    lastPos = std::max(lastPos, pos);
  }
  platform_.listEnd();
  if (s != Status::Nothing) return s;

  // A stable counting sort by position: linear in the names, however many.
  rankCounts_.assign(static_cast<std::size_t>(lastPos) + 2, 0);
  for (const Candidate& c : lv.candidates) ++rankCounts_[c.matchPos + 1];
  for (std::size_t p = 1; p < rankCounts_.size(); ++p) rankCounts_[p] += rankCounts_[p - 1];
  rankScratch_.resize(lv.candidates.size());
  for (const Candidate& c : lv.candidates) rankScratch_[rankCounts_[c.matchPos]++] = c;
  lv.candidates.swap(rankScratch_);
  if (!lv.candidates.empty() && L - 1 == blame_.fragment) blame_.matched = true;
  return Status::Ok;
}

// The last level's candidate is never entered: it is looked up, and its path
// resolved afresh as the caller's cd will.
Status Search::checkFound(std::size_t L, const Candidate& c) {
  Status s = ensureOpen(L - 1);
  if (s != Status::Ok) return s;
  FolderId id;
  s = platform_.entryId(levels_[L - 1].folder,
                        std::string_view(levels_[L].names).substr(c.nameAt, c.nameLength), &id);
  if (s != Status::Ok) return s;
  for (;;) {
    s = platform_.checkReachable(path_, id);
    if (s != Status::OutOfHandles) break;
    if (worker_) givenBack_ = true;
    if (pool_ == nullptr || pool_->threads.empty()) break;
    stopPool();
  }
  if (s == Status::Nothing) levels_[L - 1].tainted = true;
  return s;
}

// Level_'s list is used up: its parent's subtree has failed, unless it
// yielded something or failed only at the final check.
void Search::backUp() {
  std::size_t L = level_ - 1;
  Level& lv = levels_[L];
  if (L > 0) {
    if (lv.idKnown && !lv.yielded && !lv.tainted) {
      if (failed_ == nullptr) failed_ = new FailedTable;
      failed_->add({lv.id, static_cast<std::uint32_t>(L), lv.links});
    }
    levels_[L - 1].tainted = levels_[L - 1].tainted || lv.tainted;
    if (lv.folder != NO_FOLDER) platform_.close(lv.folder);
    lv.folder = NO_FOLDER;
    ++lv.current;
  }
  level_ = L;
}

Search::Step Search::searchStep() {
  const std::size_t last = fragments_.size();
  for (;;) {
    if (!poolTried_ && listed_ >= settings_.parallelAfter) startPool();
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
      givenBack_ = true;
      return Step::Failed;
    }
    Level& lv = levels_[level_];
    if (lv.current >= lv.candidates.size()) {
      if (level_ == 1) return Step::NotFound;
      backUp();
      continue;
    }
    if (level_ == 1 && pool_ != nullptr && taken_ != lv.current) {
      taken_ = lv.current;
      if (takeSubtree() == Step::Replay) return Step::Replay;
    }
    const Candidate c = lv.candidates[lv.current];
    const Level& parent = levels_[level_ - 1];
    int links = parent.links + (c.viaLink ? 1 : 0);
    path_.resize(parent.pathLength);
    path_.push_back(sep_);
    path_.append(lv.names, c.nameAt, c.nameLength);
    if (links > MAX_LINKS) {
      ++lv.current;
      continue;
    }
    if (worker_ && links > 0 && level_ != last) {
      // The failed-subtree table of routes through links is the walk's.
      givenBack_ = true;
      return Step::Failed;
    }

    if (level_ == last) {
      Status s = checkFound(level_, c);
      ++lv.current;
      if (s == Status::Ok) {
        for (std::size_t k = 1; k < level_; ++k) levels_[k].yielded = true;
        return Step::Found;
      }
      if (s != Status::Nothing) return fail("check", path_);
      continue;
    }

    FolderHandle folder;
    Status s = openCandidate(level_, c, &folder);
    if (s == Status::Nothing) {
      ++lv.current;
      continue;
    }
    if (s != Status::Ok) return fail("open", path_);
    // Without a link on the route a folder can be reached only once at a
    // level, so only routes through links need its identity; a plain walk
    // saves a call per folder.
    FolderId id;
    bool known = links > 0;
    if (known && platform_.folderId(folder, &id) != Status::Ok) {
      platform_.close(folder);
      return fail("identify", path_);
    }
    if (known && failed_ != nullptr &&
        failed_->contains({id, static_cast<std::uint32_t>(level_), links})) {
      platform_.close(folder);
      ++lv.current;
      continue;
    }
    lv.folder = folder;
    lv.id = id;
    lv.idKnown = known;
    lv.pathLength = path_.size();
    lv.links = links;
    lv.yielded = false;
    lv.tainted = false;

    ++level_;
    s = scanLevel(level_);
    if (s == Status::Nothing) {
      levels_[level_].candidates.clear();
    } else if (s != Status::Ok) {
      return fail("list", std::string_view(path_).substr(0, lv.pathLength));
    }
  }
}

// Hands the subtrees of the first level's candidates after the one the walk
// is in to worker threads.
void Search::startPool() {
  poolTried_ = true;
  const Level& start = levels_[0];
  const Level& first = levels_[1];
  if (start.folder == NO_FOLDER || first.current + 1 >= first.candidates.size()) return;
  auto pool = std::make_unique<Pool>();
  pool->fragments = fragments_;
  pool->startPath.assign(path_, 0, start.pathLength);
  pool->startId = start.id;
  pool->startIdKnown = start.idKnown;
  pool->names = first.names;
  pool->candidates = first.candidates;
  pool->firstOnly = settings_.firstOnly;
  const std::size_t n = first.candidates.size();
  pool->states.resize(n, Pool::State::Walk);
  for (std::size_t j = first.current + 1; j < n; ++j) {
    if (!first.candidates[j].viaLink) pool->states[j] = Pool::State::Pending;
  }
  pool->results.resize(n);
  pool->nextTask = first.current + 1;

  pool->startFolder = start.folder;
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
  Pool* p = pool.get();
  for (std::size_t w = 0; w < workers; ++w) {
    std::unique_ptr<Platform> own = platform_.forWorker();
    if (own == nullptr) break;
    auto work = [p](std::unique_ptr<Platform> platform) {
      // Its own descriptor of the start folder, which the walk keeps open
      // while workers run.
      FolderHandle base = NO_FOLDER;
      if (platform->openBelow(p->startFolder, ".", &base) != Status::Ok) return;
      for (;;) {
        std::size_t i;
        {
          std::lock_guard lock(p->mutex);
          while (p->nextTask < p->states.size() && p->states[p->nextTask] != Pool::State::Pending) {
            ++p->nextTask;
          }
          if (p->cancel.load() || p->nextTask >= p->states.size()) break;
          i = p->nextTask++;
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
      if (!settings_.firstOnly) continue;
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
    ++levels_[1].current;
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

SearchResult Search::next() {
  if (fragments_.empty() || done_) return SearchResult::NotFound;
  if (!started_) {
    started_ = true;
    sep_ = platform_.pathSeparator();
    Level& start = levels_[0];
    FolderHandle folder = NO_FOLDER;
    Status s = fromCurrent_ ? platform_.openCurrent(&folder) : platform_.openPath(path_, &folder);
    if (s == Status::Nothing) {
      done_ = true;
      return SearchResult::NotFound;
    }
    if (s != Status::Ok) {
      done_ = true;
      fail("open", path_);
      return SearchResult::Failed;
    }
    start.folder = folder;
    start.idKnown = platform_.folderId(folder, &start.id) == Status::Ok;
    start.pathLength = path_.size();
    level_ = 1;
    s = scanLevel(1);
    if (s == Status::Nothing) levels_[1].candidates.clear();
    if (s != Status::Ok && s != Status::Nothing) {
      done_ = true;
      fail("list", path_);
      return SearchResult::Failed;
    }
  }
  for (;;) {
    if (replay_ != nullptr) {
      if (replayAt_ < replay_->paths.size()) {
        path_ = replay_->paths[replayAt_++];
        return SearchResult::Found;
      }
      std::unique_ptr<Subtree> done = std::move(replay_);
      if (done->failed) {
        failure_ = done->failure;
        done_ = true;
        return SearchResult::Failed;
      }
      // Stopped at its first path: the walk goes through the subtree
      // itself, past the paths already handed out.
      if (done->truncated) skip_ = done->paths.size();
    }
    Step r = searchStep();
    if (r == Step::Replay) continue;
    if (r == Step::Found) {
      if (skip_ > 0) {
        --skip_;
        continue;
      }
      return SearchResult::Found;
    }
    done_ = true;
    return r == Step::NotFound ? SearchResult::NotFound : SearchResult::Failed;
  }
}
