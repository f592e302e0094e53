// The walk, in the order of this file: starting (at the root, or through
// a handed-out range) and moving between threads; opening and closing, with
// one place that retries when descriptors run short (withHandles); listing
// and ranking a level (scanLevel); the final check of a found path; backing
// up; handing work out and giving it back; and searchStep, which takes one
// decision at a time (rank the rest, return what was handed out, back up,
// check a found path, enter a folder).
//
// Short of memory, each decision leaves the walk as it found it, so that a
// walk a worker cannot go on with can go on on the search's own thread.
#include "search/walk.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "search/match.h"
#include "search/ranking.h"

namespace {

// The kernel follows at most this many links in one path; a route through
// more would print a path that the caller's cd refuses.
constexpr int MAX_LINKS = 40;

// The most candidates one hand-out takes from a list.
constexpr std::size_t MAX_HANDED = 4096;

// Ends the listing a reader began, however the walk leaves it.
class ListingGuard {
 public:
  explicit ListingGuard(FolderReader& reader) : reader_(reader) {}
  ~ListingGuard() { reader_.end(); }
  ListingGuard(const ListingGuard&) = delete;
  ListingGuard& operator=(const ListingGuard&) = delete;

 private:
  FolderReader& reader_;
};

}  // namespace

Walk::Walk(FileSystem& fs, const SearchPlan& plan, const StopFlag& stop, FolderReader& reader)
    : fs_(fs), plan_(plan), stop_(stop), reader_(&reader) {}

// Levels are made as the walk first goes down to them, from the folder its
// list is in: a deep tree costs what the walk has been through, and a walk
// of a handed-out range nothing above it.
void Walk::addLevels(std::size_t upTo) {
  while (levels_.size() <= upTo) levels_.push_back(std::make_unique<Level>());
}

void Walk::startAtRoot(Folder start, const std::string& startPath, const FolderId* startId) {
  base_ = 0;
  Level& lv = at(0);
  lv.folder = std::move(start);
  lv.idKnown = startId != nullptr;
  if (startId != nullptr) lv.id = *startId;
  path_ = startPath;
  lv.pathLength = path_.size();
  root_ = level_ = 1;
  scanPending_ = true;
}

void Walk::startTask(WalkTask& task, const RangeStart& start) {
  rangeStart_ = &start;
  root_ = level_ = task.level;
  base_ = root_ - 1;
  inRange_ = true;
  Level& parent = at(root_ - 1);
  path_ = task.parentPath;
  parent.pathLength = path_.size();
  parent.id = task.parentId;
  parent.idKnown = task.parentIdKnown;
  parent.links = task.parentLinks;
  Level& lv = at(root_);
  lv.names.append(task.names.data(), task.names.size());
  lv.candidates.append(task.candidates.data(), task.candidates.size());
  for (std::uint32_t i = 0; i < lv.candidates.size(); ++i) {
    lv.candidates[i].next = i + 1 < lv.candidates.size() ? i + 1 : Candidate::NONE;
  }
  lv.current = lv.candidates.empty() ? Candidate::NONE : 0;
  lv.remaining = static_cast<std::uint32_t>(lv.candidates.size());
  // Only this walk reads them, now that they are its own: a wide list
  // handed on and on is then held once, not once more at every hand.
  std::string().swap(task.names);
  std::vector<Candidate>().swap(task.candidates);
}

void Walk::enterThread(FolderReader& reader, Walk* outer, const RangeStart& start) {
  reader_ = &reader;
  outer_ = outer;
  rangeStart_ = &start;
  givesBack_ = false;
}

// A folder or entry given up (Skipped) yields nothing, as Nothing, and is
// named in the blame, so that it is told in trial order.
Outcome Walk::noted(Outcome o, std::string_view shown) {
  if (o.status != Status::Skipped) return o;
  blame_.skipped(shownPath(shown, plan_.separator), fs_.describe(o.error));
  return Outcome{Status::Nothing, o.error};
}

Outcome Walk::noted(Outcome o, std::size_t pathLength) {
  return noted(o, std::string_view(path_).substr(0, pathLength));
}

WalkStep Walk::fail(const char* call, std::size_t pathLength, const Outcome& o) {
  failure_.call = call;
  failure_.call.append(" ").append(
      shownPath(std::string_view(path_).substr(0, pathLength), plan_.separator));
  failure_.cause = fs_.describe(o.error);
  return WalkStep::Failed;
}

// Closes every open folder of this walk above level `keep`; false when
// there was none to close. They are opened again when the walk backs up to
// them.
bool Walk::closeAbove(std::size_t keep) {
  bool freed = false;
  const std::size_t end = std::min(keep, base_ + levels_.size());
  for (std::size_t k = root_ - 1; k < end; ++k) {
    if (at(k).folder.open()) {
      at(k).folder.reset();
      freed = true;
    }
  }
  return freed;
}

// Makes room for another folder: this walk's above level `keep`, or else
// every folder of the walks that wait below it on this thread, or at last
// what the thread holds open for others.
bool Walk::freeHandles(std::size_t keep) {
  if (closeAbove(keep)) return true;
  for (Walk* w = outer_; w != nullptr; w = w->outer_) {
    if (w->closeAbove(SIZE_MAX)) return true;
  }
  return spare_ != nullptr && spare_->closeSpare();
}

// Runs `open` again, after closing folders above level `keep`, for as long
// as it finds no descriptor free and there are folders to close.
template <typename Open>
Outcome Walk::withHandles(std::size_t keep, Open open) {
  for (;;) {
    Outcome o = open();
    if (o.status != Status::OutOfHandles || !freeHandles(keep)) return o;
  }
}

// Makes sure level L's folder is open, reopening it below the nearest open
// level above, or from the root. Nothing when what is there now is no longer
// the folder the walk entered.
Outcome Walk::ensureOpen(std::size_t L) {
  Level& lv = at(L);
  if (lv.folder.open()) return {};
  const std::size_t top = root_ - 1;
  std::size_t above = L;
  while (above > top && !at(above - 1).folder.open()) --above;
  FolderHandle handle = NO_FOLDER;
  // The folder it opens below stays open; from the start or the root, none
  // of this walk's is.
  Outcome o = withHandles(above > top ? above - 1 : top, [&] {
    if (above == top && rangeStart_ != nullptr && rangeStart_->folder != NO_FOLDER) {
      // A handed-out range: below the start, as the walk it came from went,
      // whatever lies above the start.
      const std::size_t from = rangeStart_->pathLength;
      if (lv.pathLength == from) return fs_.openBelow(rangeStart_->folder, ".", &handle);
      return fs_.openBelow(rangeStart_->folder,
                           std::string_view(path_).substr(from + 1, lv.pathLength - from - 1),
                           &handle);
    }
    if (above == top)
      return fs_.openPath(std::string_view(path_).substr(0, lv.pathLength), &handle);
    std::size_t from = at(above - 1).pathLength + 1;
    return fs_.openBelow(at(above - 1).folder.handle(),
                         std::string_view(path_).substr(from, lv.pathLength - from), &handle);
  });
  o = noted(o, lv.pathLength);
  if (o.status == Status::Nothing) lv.tainted = true;
  if (!o.ok()) return o;
  Folder folder(fs_, handle);
  // What is there now must be the folder the walk entered; where its
  // identity was not taken, the final check of every path still holds.
  if (lv.idKnown) {
    FolderId id;
    o = noted(fs_.folderId(handle, &id), lv.pathLength);
    if (!o.ok()) return o;
    if (!(id == lv.id)) {
      // Moved or replaced since the walk was there: what it lists now
      // belongs to some other path.
      lv.tainted = true;
      return {Status::Nothing, 0};
    }
  }
  lv.folder = std::move(folder);
  return {};
}

Outcome Walk::openCandidate(std::size_t L, const Candidate& c, FolderHandle* folder) {
  Outcome o = ensureOpen(L - 1);
  if (!o.ok()) return o;
  return noted(
      withHandles(L - 1,
                  [&] { return fs_.openBelow(at(L - 1).folder.handle(), at(L).name(c), folder); }),
      path_.size());
}

// Lists level L-1's folder and ranks the names that contain level L's
// fragment. With `bestOnly` it keeps only the best-ranked candidate: at the
// last level that is usually all a search needs, and a wide folder then
// costs little more than reading it. A rescan lists the folder again in
// full, when the best has been tried. What it was looked for in is counted
// once the listing has come to something: a listing given back is counted
// by the walk that takes it.
Outcome Walk::scanLevel(std::size_t L, bool bestOnly, bool rescan) {
  bool allExcluded = false;
  Outcome o = listLevel(L, bestOnly, rescan, &allExcluded);
  if (givesBack(o)) return o;
  if (!rescan) {
    Level& parent = at(L - 1);
    blame_.lookedFor(L - 1, std::string_view(path_).substr(0, parent.pathLength),
                     parent.links > 0 && parent.idKnown ? &parent.id : nullptr);
    ++listed_;
    countShared();
    const int fragment = static_cast<int>(L - 1);
    deepestSeen_ = std::max(deepestSeen_, fragment);
    parent.deepest = std::max(parent.deepest, fragment);
  }
  if (o.ok() && !at(L).candidates.empty()) {
    blame_.matched(L - 1);
  } else if (o.ok() && allExcluded) {
    blame_.excluded(L - 1);
  }
  return o;
}

Outcome Walk::listLevel(std::size_t L, bool bestOnly, bool rescan, bool* allExcluded) {
  Level& lv = at(L);
  Level& parent = at(L - 1);
  lv.names.clear();
  lv.candidates.clear();
  lv.stop();
  lv.bestOnly = false;
  const std::string& fragment = plan_.fragments[L - 1];

  Outcome o =
      noted(withHandles(L - 1, [&] { return reader_->begin(parent.folder.handle(), rescan); }),
            parent.pathLength);
  if (!o.ok()) return o;
  ListingGuard listing(*reader_);

  std::int32_t lastPos = 0;
  ListedBatch batch;
  while ((o = reader_->next(&batch)).ok()) {
    for (std::size_t b = 0; b < batch.count; ++b) {
      const ListedEntry& entry = batch.entries[b];
      std::string_view name(entry.name, entry.nameLength);
      if (CandidateRule::isDotEntry(name)) continue;
      int pos = matchPosition(name, fragment);
      if (pos == 0 || (bestOnly && !lv.candidates.empty() && pos >= lastPos)) continue;
      // --exclude and HOPDIR_EXCLUDE: never a candidate, so neither listed nor
      // entered; tested only on names that match, before admitting. Whether
      // one was a folder is asked only while nothing else is a candidate, for
      // the message that says all were excluded.
      if (plan_.rule.excludes(name)) {
        Admission excluded;
        if (!*allExcluded && !rescan && lv.candidates.empty()) {
          *allExcluded =
              plan_.rule.admitIncluded(fs_, parent.folder.handle(), entry, &excluded).ok();
        }
        continue;
      }
      // The name test is nearly free; admitting may cost a system call.
      Admission admission;
      // A link's target, where it may be on such a mount, is told the same way.
      Outcome a = withHandles(L - 1, [&] {
        return plan_.rule.admitIncluded(fs_, parent.folder.handle(), entry, &admission);
      });
      if (a.status == Status::Skipped) {
        std::string shown(path_, 0, parent.pathLength);
        shown.push_back(plan_.separator);
        shown.append(name);
        a = noted(a, shown);
      }
      if (a.status == Status::Nothing) continue;
      if (!a.ok()) return a;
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
  }
  if (o.status == Status::Skipped) {
    // Given up part way: the folder yields nothing, as an empty one.
    lv.names.clear();
    lv.candidates.clear();
    return noted(o, parent.pathLength);
  }
  if (o.status != Status::Nothing) return o;

  rankLevel(lv, lastPos, rankHeads_, rankTails_);
  lv.bestOnly = bestOnly && !lv.candidates.empty();
  return {};
}

// The last level's candidate is never entered: it is looked up, and its path
// resolved afresh as the caller's cd will.
Outcome Walk::checkFound(std::size_t L, const Candidate& c) {
  Outcome o = ensureOpen(L - 1);
  if (!o.ok()) return o;
  FolderId id;
  // Where calls can reach a mount that may stop answering, telling which
  // mount an entry is on takes a descriptor of its own.
  o = noted(withHandles(L - 1,
                        [&] { return fs_.entryId(at(L - 1).folder.handle(), at(L).name(c), &id); }),
            path_.size());
  if (!o.ok()) return o;
  // Resolving a path beyond PATH_MAX needs descriptors of its own.
  o = noted(withHandles(L, [&] { return fs_.checkReachable(path_, id); }), path_.size());
  if (o.status == Status::Nothing) at(L - 1).tainted = true;
  return o;
}

// Level_'s list is used up: its parent's subtree has failed, unless it
// yielded something, handed part of itself out, or failed only at the final
// check.
void Walk::backUp() {
  if (pauseAtDeadEnd_) {
    pauseAtDeadEnd_ = false;
    pauseAt_ = 0;
  }
  std::size_t L = level_ - 1;
  Level& lv = at(L);
  // Only routes through links consult the tables (see enterCandidate), so
  // only they fill them.
  if (lv.links > 0 && lv.idKnown && !lv.yielded && !lv.tainted) {
    const FailedKey key{lv.id, static_cast<std::uint32_t>(L)};
    const FailedEntry entry{lv.links, lv.deepest};
    failed_.add(key, entry);
    if (shared_ != nullptr) shared_->add(key, entry);
  }
  at(L - 1).tainted = at(L - 1).tainted || lv.tainted;
  at(L - 1).yielded = at(L - 1).yielded || lv.yielded;
  at(L - 1).deepest = std::max(at(L - 1).deepest, lv.deepest);
  lv.folder.reset();
  lv.advance();
  level_ = L;
}

// The candidates of level D's list from `first` on, in trial order, as a
// range for another walk. What is found in it is not known here: no folder
// around it may be remembered as failed.
std::shared_ptr<WalkTask> Walk::rangeFrom(std::size_t D, std::uint32_t first) {
  Level& lv = at(D);
  const Level& parent = at(D - 1);
  auto task = std::make_shared<WalkTask>();
  task->level = D;
  task->parentPath.assign(path_, 0, parent.pathLength);
  task->parentId = parent.id;
  task->parentIdKnown = parent.idKnown;
  task->parentLinks = parent.links;
  // Sized once: the range is often taken on another thread, and the blocks
  // of each doubling would be left in the cache of whichever thread freed
  // them.
  std::size_t count = 0;
  std::size_t nameBytes = 0;
  for (std::uint32_t j = first; j != Candidate::NONE; j = lv.candidates[j].next) {
    ++count;
    nameBytes += lv.candidates[j].nameLength;
  }
  task->names.reserve(nameBytes);
  task->candidates.reserve(count);
  for (std::uint32_t j = first; j != Candidate::NONE; j = lv.candidates[j].next) {
    Candidate c = lv.candidates[j];
    std::string_view name = lv.name(c);
    c.nameAt = static_cast<std::uint32_t>(task->names.size());
    task->names.append(name);
    task->candidates.push_back(c);
  }
  for (std::size_t k = root_; k < D; ++k) at(k).yielded = true;
  lv.handed.push_back(task);
  return task;
}

// Hands the later half of the untried candidates of the shallowest level
// that has any out. Only levels whose candidates are entered: the last
// level's are only checked. And only where no link leads to them: a walk
// that hands out part of a subtree cannot remember that subtree as failed,
// and below a link that is what keeps loops of links from being walked
// again and again; walks that take the parts go through links themselves.
// Short of memory, nothing is handed out.
void Walk::handOut() try {
  for (std::size_t D = root_; D <= level_ && at(D - 1).links == 0; ++D) {
    Level& lv = at(D);
    const std::size_t untried = lv.remaining - 1;
    assert(lv.countRemaining() == lv.remaining);
    if (untried == 0) continue;
    // The later half goes, at least one; of a very wide list only a part of
    // its end, as each walk that is handed a part keeps its list until it
    // is done with it: halves handed on and on would hold the list many
    // times over.
    std::size_t keep = untried - std::min(untried - untried / 2, MAX_HANDED);
    std::uint32_t cut = lv.current;
    for (std::size_t k = 0; k < keep; ++k) cut = lv.candidates[cut].next;
    std::shared_ptr<WalkTask> task = rangeFrom(D, lv.candidates[cut].next);
    lv.candidates[cut].next = Candidate::NONE;
    lv.remaining = static_cast<std::uint32_t>(keep + 1);
    // Should it fail, the range waits in the level's list of handed ranges
    // for the search's thread to take it up there.
    handOut_->hand(std::move(task));
    return;
  }
} catch (const std::bad_alloc&) {
}

// Out of descriptors on a thread that shares them with others, which may
// give theirs back any moment: everything this walk has not done, from the
// current candidate of its deepest level on, goes back in trial order to
// the search's thread, as ranges no other worker takes.
void Walk::giveBackRest() {
  for (std::size_t D = root_; D <= level_; ++D) {
    Level& lv = at(D);
    std::uint32_t first =
        D == level_ || lv.current == Candidate::NONE ? lv.current : lv.candidates[lv.current].next;
    if (first == Candidate::NONE) continue;
    rangeFrom(D, first);
    if (D == level_) {
      lv.stop();
    } else {
      lv.candidates[lv.current].next = Candidate::NONE;
      lv.remaining = 1;
    }
  }
}

// Whether a failure is one to give back rather than report.
bool Walk::givesBack(const Outcome& o) const {
  return givesBack_ && o.status == Status::OutOfHandles;
}

// Undoes entering level_'s current candidate, which is entered again from
// the start.
void Walk::dropLevelBelow() {
  Level& below = at(level_);
  below.names.clear();
  below.candidates.clear();
  below.stop();
  below.bestOnly = false;
  --level_;
  at(level_).folder.reset();
}

void Walk::undoFound() {
  Level& lv = at(level_);
  lv.current = found_;
  ++lv.remaining;
}

void Walk::unhand(std::shared_ptr<WalkTask> range, Blame before) {
  // It was the last of the list it comes back to: no room is needed.
  at(level_).handed.push_back(std::move(range));
  putBackBlame(std::move(before));
}

// The best of the last level has been tried: ranks the rest, without the
// one tried.
std::optional<WalkStep> Walk::rankRest() {
  Level& lv = at(level_);
  std::string tried(lv.names.data(), lv.names.size());
  const Candidate best = lv.candidates[0];
  lv.bestOnly = false;
  Outcome o;
  try {
    o = ensureOpen(level_ - 1);
    if (o.ok()) o = scanLevel(level_, false, true);
  } catch (const std::bad_alloc&) {
    // Back to the best alone, tried: the lists had room for it.
    lv.names.clear();
    lv.names.append(tried.data(), tried.size());
    lv.candidates.clear();
    lv.candidates.append(&best, 1);
    lv.stop();
    lv.bestOnly = true;
    throw;
  }
  if (o.status == Status::Nothing) return std::nullopt;
  if (givesBack(o)) {
    // Its parent's candidate is walked again, from the start.
    dropLevelBelow();
    giveBackRest();
    return std::nullopt;
  }
  if (!o.ok()) return fail("list", at(level_ - 1).pathLength, o);
  if (lv.current != Candidate::NONE && lv.name(lv.candidates[lv.current]) == tried) {
    lv.advance();
  }
  return std::nullopt;
}

// A candidate of the last level, whose path is in path_: found when the
// caller can change into it.
std::optional<WalkStep> Walk::checkCandidate(const Candidate& c) {
  Level& lv = at(level_);
  const std::uint32_t tried = lv.current;
  Outcome o = checkFound(level_, c);
  lv.advance();
  if (givesBack(o)) {
    lv.current = tried;
    ++lv.remaining;
    giveBackRest();
    return std::nullopt;
  }
  if (o.ok()) {
    for (std::size_t k = root_; k < level_; ++k) at(k).yielded = true;
    found_ = tried;
    return WalkStep::Found;
  }
  if (o.status != Status::Nothing) return fail("check", path_.size(), o);
  return std::nullopt;
}

// Enters a candidate of a level above the last, whose path is in path_, and
// ranks the level below it.
std::optional<WalkStep> Walk::enterCandidate(const Candidate& c, int links) {
  Level& lv = at(level_);
  // --one-file-system: a mount point of another volume is known without
  // entering it (what is mounted there may not answer).
  std::uint64_t volume = 0;
  if (plan_.rule.keepsToOneVolume() && !c.viaLink && ensureOpen(level_ - 1).ok() &&
      fs_.mountedVolume(at(level_ - 1).folder.handle(), lv.name(c), &volume) &&
      plan_.rule.keepsOutVolume(volume)) {
    lv.advance();
    return std::nullopt;
  }
  FolderHandle handle = NO_FOLDER;
  Outcome o = openCandidate(level_, c, &handle);
  if (o.status == Status::Nothing) {
    lv.advance();
    return std::nullopt;
  }
  if (givesBack(o)) {
    giveBackRest();
    return std::nullopt;
  }
  if (!o.ok()) return fail("open", path_.size(), o);
  Folder folder(fs_, handle);
  // Without a link on the route a folder can be reached only once at a
  // level, so only routes through links need its identity; a plain walk
  // saves a call per folder.
  FolderId id;
  bool known = links > 0 || plan_.rule.keepsToOneVolume();
  if (known) {
    o = noted(fs_.folderId(handle, &id), path_.size());
    if (o.status == Status::Nothing) {
      lv.advance();
      return std::nullopt;
    }
    if (!o.ok()) return fail("identify", path_.size(), o);
    // Only a route through links may skip a folder met before: the blame
    // then counts the same whichever walk met it first.
    if (plan_.rule.keepsOut(id) || (links > 0 && skipsAsFailed(id, links))) {
      lv.advance();
      return std::nullopt;
    }
  }
  at(level_ + 1);  // made now: undoing what follows then needs no memory
  lv.folder = std::move(folder);
  lv.id = id;
  lv.idKnown = known;
  lv.pathLength = path_.size();
  lv.links = links;
  lv.yielded = false;
  lv.tainted = false;
  lv.deepest = -1;

  ++level_;
  const std::size_t last = plan_.fragments.size();
  try {
    o = scanLevel(level_, level_ == last && !plan_.wantAll, false);
  } catch (const std::bad_alloc&) {
    dropLevelBelow();
    throw;
  }
  if (o.status == Status::Nothing) {
    at(level_).stop();
  } else if (givesBack(o)) {
    dropLevelBelow();
    giveBackRest();
  } else if (!o.ok()) {
    return fail("list", lv.pathLength, o);
  }
  return std::nullopt;
}

// Whether the folder `id`, entered at level_ by a route with `links` links,
// is known to fail there: by this walk, or by another when that cannot
// change where a failed search says it gave up (failed_subtrees.h).
bool Walk::skipsAsFailed(const FolderId& id, int links) {
  const FailedKey key{id, static_cast<std::uint32_t>(level_)};
  std::optional<FailedEntry> e = failed_.find(key);
  if (!e || e->links > links) {
    if (shared_ == nullptr) return false;
    e = shared_->find(key);
    if (!e || e->links > links || e->deepest > deepestSeen_) return false;
  }
  Level& parent = at(level_ - 1);
  parent.deepest = std::max(parent.deepest, e->deepest);
  ++skipped_;
  countShared();
  return true;
}

void Walk::countShared() {
  constexpr std::size_t BATCH = 64;
  if (shared_ == nullptr || listed_ + skipped_ < countedListed_ + countedSkipped_ + BATCH) return;
  shared_->counted(listed_ - countedListed_, skipped_ - countedSkipped_);
  countedListed_ = listed_;
  countedSkipped_ = skipped_;
}

// One decision at a time: a used-up list ranks its rest, returns what it
// handed out, or backs up; otherwise the current candidate is checked (the
// last level) or entered.
WalkStep Walk::searchStep() {
  const std::size_t last = plan_.fragments.size();
  if (scanPending_) {
    Outcome o = scanLevel(1, last == 1 && !plan_.wantAll, false);
    scanPending_ = false;
    if (o.status == Status::Nothing) at(1).stop();
    if (!o.ok() && o.status != Status::Nothing) return fail("list", at(0).pathLength, o);
  }
  for (;;) {
    if (stop_.stopped()) return WalkStep::Exhausted;
    if (givesBack_ && stop_.retiring()) return WalkStep::Paused;
    Level& lv = at(level_);
    // Paused where it branches: a level whose candidates are entered, with
    // one after the current, is what a hand-out could give.
    if (listed_ >= pauseAt_ && level_ < last && lv.current != Candidate::NONE &&
        lv.candidates[lv.current].next != Candidate::NONE) {
      pauseAt_ = SIZE_MAX;
      return WalkStep::Paused;
    }
    if (lv.current == Candidate::NONE) {
      if (lv.bestOnly) {
        if (std::optional<WalkStep> step = rankRest()) return *step;
        continue;
      }
      if (!lv.handed.empty()) {
        handed_ = std::move(lv.handed.back());
        lv.handed.pop_back();
        return WalkStep::Handed;
      }
      if (level_ == root_) return WalkStep::Exhausted;
      backUp();
      continue;
    }
    if (level_ < last && handOut_ != nullptr && handOut_->hungry()) handOut();

    const Candidate c = lv.candidates[lv.current];
    const Level& parent = at(level_ - 1);
    int links = parent.links + (c.viaLink ? 1 : 0);
    path_.resize(parent.pathLength);
    path_.push_back(plan_.separator);
    path_.append(lv.name(c));
    if (links > MAX_LINKS) {
      lv.advance();
      continue;
    }
    std::optional<WalkStep> step = level_ == last ? checkCandidate(c) : enterCandidate(c, links);
    if (step) return *step;
  }
}
