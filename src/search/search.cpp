#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "search/exclude.h"
#include "search/walk_records.h"

namespace {

// The kernel follows at most this many links in one path; a route through
// more would print a path that the caller's cd refuses.
constexpr int MAX_LINKS = 40;

}  // namespace

// Subtrees that have already failed, so that a folder reached again by
// another route at the same level is not searched again: links to "." or
// ".." would otherwise make the walk exponential in the number of
// fragments. Nothing is ever dropped, so each folder is searched at most
// once per level and count of links; an entry per folder and level met.
struct Search::FailedTable {
  struct Key {
    FolderId id;
    std::uint32_t level = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = k.id.index * 0x9E3779B97F4A7C15ull ^ k.id.volume;
      h ^= static_cast<std::uint64_t>(k.level) * 0xC2B2AE3D27D4EB4Full;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  // The fewest links on a route by which the subtree failed: a route with
  // as many or more has no more of the kernel's budget left, so it fails
  // too; a route with fewer may get further.
  std::unordered_map<Key, int, Hash> fewestLinks;

  bool contains(const Key& k, int links) const {
    auto it = fewestLinks.find(k);
    return it != fewestLinks.end() && it->second <= links;
  }
  void add(const Key& k, int links) {
    auto [it, added] = fewestLinks.try_emplace(k, links);
    if (!added) it->second = std::min(it->second, links);
  }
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
                            std::string_view(lv.names.data() + c.nameAt, c.nameLength), folder);
    if (s == Status::OutOfHandles && freeHandles(L - 1)) continue;
    return s;
  }
}

// Lists level L-1's folder and ranks the names that contain level L's
// fragment: by where the fragment begins, ties in listing order. With
// `bestOnly` it keeps only the best-ranked candidate: at the last level that
// is usually all a search needs, and a wide folder then costs little more
// than reading it. A rescan lists the folder again in full, when the best
// has been tried.
Status Search::scanLevel(std::size_t L, bool bestOnly, bool rescan) {
  Level& lv = levels_[L];
  lv.names.clear();
  lv.candidates.clear();
  lv.current = Candidate::NONE;
  const std::string& fragment = fragments_[L - 1];
  ++listed_;

  lv.bestOnly = false;
  if (rescan) {
    // Counted already.
  } else if (!blame_.any || L - 1 > blame_.fragment) {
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
    if (name == "." || name == "..") continue;
    int pos = matchPosition(name, fragment);
    if (pos == 0 || (bestOnly && !lv.candidates.empty() && pos >= lastPos)) continue;
    // --exclude and HOPDIR_EXCLUDE: never a candidate, so neither listed nor
    // entered; tested only on names that match, before admitting.
    if (settings_.exclude != nullptr && settings_.exclude->excludes(name)) continue;
    // The name test is nearly free; admitting may cost a system call.
    Admission admission;
    Status a = platform_.admit(folder, entry, &admission);
    if (a == Status::Nothing || (a == Status::Ok && !admission.candidate)) continue;
    if (a != Status::Ok) {
      platform_.listEnd();
      return a;
    }
    if (bestOnly) {
      lv.candidates.clear();
      lv.names.clear();
    }
    Candidate c{static_cast<std::uint32_t>(lv.names.size()), Candidate::NONE,
                static_cast<std::uint16_t>(name.size()), static_cast<std::uint16_t>(pos),
                admission.viaLink};
    lv.candidates.append(&c, 1);
    lv.names.append(name.data(), name.size());
    lastPos = bestOnly ? pos : std::max(lastPos, pos);
  }
  platform_.listEnd();
  if (s != Status::Nothing) return s;

  // Ranked by position, ties in listing order: each candidate is chained
  // onto the list of its position, then the lists are joined. Linear in the
  // names, however many, and no second array.
  rankHeads_.assign(static_cast<std::size_t>(lastPos) + 1, Candidate::NONE);
  rankTails_.resize(rankHeads_.size());
  for (std::uint32_t i = 0; i < lv.candidates.size(); ++i) {
    std::size_t pos = lv.candidates[i].matchPos;
    if (rankHeads_[pos] == Candidate::NONE) {
      rankHeads_[pos] = i;
    } else {
      lv.candidates[rankTails_[pos]].next = i;
    }
    rankTails_[pos] = i;
  }
  std::uint32_t* link = &lv.current;
  for (std::size_t pos = 1; pos < rankHeads_.size(); ++pos) {
    if (rankHeads_[pos] == Candidate::NONE) continue;
    *link = rankHeads_[pos];
    link = &lv.candidates[rankTails_[pos]].next;
  }
  lv.bestOnly = bestOnly && !lv.candidates.empty();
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
                        std::string_view(levels_[L].names.data() + c.nameAt, c.nameLength), &id);
  if (s != Status::Ok) return s;
  // Resolving a path beyond PATH_MAX needs descriptors of its own: the
  // walk's are closed first, as for any other open.
  do {
    s = platform_.checkReachable(path_, id);
  } while (s == Status::OutOfHandles && freeHandles(L));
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
      failed_->add({lv.id, static_cast<std::uint32_t>(L)}, lv.links);
    }
    levels_[L - 1].tainted = levels_[L - 1].tainted || lv.tainted;
    if (lv.folder != NO_FOLDER) platform_.close(lv.folder);
    lv.folder = NO_FOLDER;
    lv.current = lv.candidates[lv.current].next;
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
    if (lv.current == Candidate::NONE && lv.bestOnly) {
      // The best has been tried: rank the rest, without the one tried.
      lv.bestOnly = false;
      std::string tried(lv.names.data(), lv.names.size());
      Status s = ensureOpen(level_ - 1);
      if (s == Status::Ok) s = scanLevel(level_, false, true);
      if (s == Status::Nothing) continue;
      if (s != Status::Ok) {
        return fail("list", std::string_view(path_).substr(0, levels_[level_ - 1].pathLength));
      }
      if (lv.current != Candidate::NONE) {
        const Candidate& head = lv.candidates[lv.current];
        if (std::string_view(lv.names.data() + head.nameAt, head.nameLength) == tried) {
          lv.current = head.next;
        }
      }
      continue;
    }
    if (lv.current == Candidate::NONE) {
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
    path_.append(lv.names.data() + c.nameAt, c.nameLength);
    if (links > MAX_LINKS) {
      lv.current = c.next;
      continue;
    }
    if (worker_ && links > 0 && level_ != last) {
      // The failed-subtree table of routes through links is the walk's.
      givenBack_ = true;
      return Step::Failed;
    }

    if (level_ == last) {
      Status s = checkFound(level_, c);
      lv.current = c.next;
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
      lv.current = c.next;
      continue;
    }
    if (s != Status::Ok) return fail("open", path_);
    // Without a link on the route a folder can be reached only once at a
    // level, so only routes through links need its identity; a plain walk
    // saves a call per folder.
    FolderId id;
    bool known = links > 0 || settings_.oneFileSystem;
    if (known && platform_.folderId(folder, &id) != Status::Ok) {
      platform_.close(folder);
      return fail("identify", path_);
    }
    // --one-file-system: a folder on another volume than the start's is not
    // entered (only the last level's result, never opened, may be one).
    if (settings_.oneFileSystem && levels_[0].idKnown && id.volume != levels_[0].id.volume) {
      platform_.close(folder);
      lv.current = c.next;
      continue;
    }
    if (known && failed_ != nullptr &&
        failed_->contains({id, static_cast<std::uint32_t>(level_)}, links)) {
      platform_.close(folder);
      lv.current = c.next;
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
    s = scanLevel(level_, level_ == last && !wantAll_, false);
    if (s == Status::Nothing) {
      levels_[level_].current = Candidate::NONE;
    } else if (s != Status::Ok) {
      return fail("list", std::string_view(path_).substr(0, lv.pathLength));
    }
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
    s = scanLevel(1, fragments_.size() == 1 && !wantAll_, false);
    if (s == Status::Nothing) levels_[1].current = Candidate::NONE;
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
