// One thread's depth-first walk over the level table: descend, back up,
// rank, check the found path. It knows nothing of threads; where whoever
// shares its work out (HandOut) is hungry, it hands out the later part of
// its shallowest list and later says where in trial order that part
// belongs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "search/blame.h"
#include "search/failed_subtrees.h"
#include "search/level_table.h"
#include "search/search_plan.h"
#include "search/walk_task.h"

// What a walk may ask of whoever shares its work out.
class HandOut {
 public:
  // Some thread waits for work.
  virtual bool hungry() const = 0;
  // Takes a range for whichever thread walks it first; the walk says later
  // (WalkStep::Handed) where it belongs in trial order.
  virtual void hand(std::shared_ptr<WalkTask> range) = 0;

 protected:
  ~HandOut() = default;
};

// A folder that a thread holds open for others (the start the workers'
// ranges open below), which it may close when nothing else is left to
// close and descriptors run short.
class SpareFolder {
 public:
  // False when it is closed already, or must stay open.
  virtual bool closeSpare() = 0;

 protected:
  ~SpareFolder() = default;
};

enum class WalkStep {
  Found,      // path() is the next complete path
  Exhausted,  // nothing more below where it started
  Failed,     // failure() says what; nothing comes after it
  Handed,     // the trial order goes on in handed(): take that first, then step again
  // It has listed as many folders as asked, or, giving back when short,
  // is asked to retire: step again, or hand it over.
  Paused,
};

class Walk {
 public:
  // `reader` is the reader of the thread it runs on.
  Walk(FileSystem& fs, const SearchPlan& plan, const StopFlag& stop, FolderReader& reader);
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // From the open start folder, path string `startPath`, down every level.
  void startAtRoot(Folder start, const std::string& startPath, const FolderId* startId);
  // Through a range that some walk handed out, whose list it takes over;
  // it opens its folders below `start`.
  void startTask(WalkTask& task, const RangeStart& start);
  // Returns Paused once, when it has listed `count` folders and stands where
  // it branches (it has work to share), so that the caller can start
  // workers for a walk that proves big; a walk that never branches never
  // pauses.
  void pauseWhenListed(std::size_t count) { pauseAt_ = count; }
  // The same, once it has backed up from its first dead end: a jump whose
  // first tries lead straight to its path starts no worker.
  void pauseAfterDeadEnd() { pauseAtDeadEnd_ = true; }
  // Where to hand out work; null for none.
  void setHandOut(HandOut* handOut) { handOut_ = handOut; }
  // What walks on other threads found failed, and where this one adds what
  // it finds; null for none.
  void shareFailures(SharedFailures* shared) {
    shared_ = shared;
    if (shared_ != nullptr) shared_->counted(listed_, skipped_);
    countedListed_ = listed_;
    countedSkipped_ = skipped_;
  }
  // Short of descriptors, it hands what is left back (Handed) instead of
  // failing: on a worker, which shares descriptors with others that may
  // give theirs back any moment, or in a range that another thread's walk
  // takes over.
  void givesBackWhenShort() { givesBack_ = true; }
  // The walk that this one runs above on the same thread, waiting for it:
  // its folders are closed too when descriptors run short.
  void setOuter(Walk* outer) { outer_ = outer; }
  // What its thread holds open for others, closed last; null for none.
  void setSpare(SpareFolder* spare) { spare_ = spare; }

  // Short of memory, a step leaves the walk as it was before it (only what
  // it had already handed out stays handed out) and throws std::bad_alloc;
  // the walk can then go on, on this thread or another, after leaveThread.
  WalkStep searchStep();

  const std::string& path() const { return path_; }
  // After Found, where recording the path failed: the path is found again
  // at the next step.
  void undoFound();
  // The start folder of a walk from the root, while it is open.
  FolderHandle startFolder() { return inRange_ ? NO_FOLDER : at(0).folder.handle(); }
  // After Failed.
  SearchFailure takeFailure() { return std::move(failure_); }

  // After Handed.
  std::shared_ptr<WalkTask> handed() { return std::move(handed_); }
  // Where the range handed() gave, with what was seen before it, could not
  // be passed on: it is handed again at the next step.
  void unhand(std::shared_ptr<WalkTask> range, Blame before);
  // What it has seen since the last call, and what of it could not be
  // passed on after all.
  Blame takeBlame() { return std::exchange(blame_, Blame{}); }
  void putBackBlame(Blame taken) { blame_ = std::move(taken); }

  // Closes its folders (they are opened again as it needs them) so that it
  // can go on on another thread, with that thread's `reader`, above
  // `outer`, opening its ranges' folders below that thread's `start`.
  void leaveThread() { closeAbove(levels_.size() + base_); }
  void enterThread(FolderReader& reader, Walk* outer, const RangeStart& start);

 private:
  std::optional<WalkStep> step();
  std::optional<WalkStep> rankRest();
  std::optional<WalkStep> checkCandidate(const Candidate& c);
  std::optional<WalkStep> enterCandidate(const Candidate& c, int links);
  bool skipsAsFailed(const FolderId& id, int links);
  Outcome scanLevel(std::size_t L, bool bestOnly, bool rescan);
  // `allExcluded`: whether nothing was a candidate only because every
  // folder that matched was excluded.
  Outcome listLevel(std::size_t L, bool bestOnly, bool rescan, bool* allExcluded);
  Outcome ensureOpen(std::size_t L);
  Outcome openCandidate(std::size_t L, const Candidate& c, FolderHandle* folder);
  Outcome checkFound(std::size_t L, const Candidate& c);
  template <typename Open>
  Outcome withHandles(std::size_t keep, Open open);
  bool freeHandles(std::size_t keep);
  bool closeAbove(std::size_t keep);
  void backUp();
  void handOut();
  void giveBackRest();
  bool givesBack(const Outcome& o) const;
  void dropLevelBelow();
  std::shared_ptr<WalkTask> rangeFrom(std::size_t D, std::uint32_t first);
  WalkStep fail(const char* call, std::size_t pathLength, const Outcome& o);
  Outcome noted(Outcome o, std::string_view shown);
  Outcome noted(Outcome o, std::size_t pathLength);

  // Called at every step: the levels that exist are found inline.
  Level& at(std::size_t L) {
    const std::size_t i = L - base_;
    if (i >= levels_.size()) [[unlikely]]
      addLevels(i);
    return *levels_[i];
  }
  void addLevels(std::size_t upTo);

  FileSystem& fs_;
  const SearchPlan& plan_;
  const StopFlag& stop_;
  FolderReader* reader_;
  const RangeStart* rangeStart_ = nullptr;  // for a walk of a handed-out range
  FailedSubtrees failed_;                   // what this walk found out itself
  SharedFailures* shared_ = nullptr;
  HandOut* handOut_ = nullptr;
  Walk* outer_ = nullptr;
  SpareFolder* spare_ = nullptr;
  std::size_t listed_ = 0;   // folders it has listed
  std::size_t skipped_ = 0;  // failed subtrees it has passed over
  // What of those the shared table has been told: it is told in batches,
  // as threads that all count one figure at every folder wait for each
  // other.
  std::size_t countedListed_ = 0;
  std::size_t countedSkipped_ = 0;
  void countShared();
  std::size_t pauseAt_ = SIZE_MAX;
  bool pauseAtDeadEnd_ = false;  // pauseAt_ becomes 0 at the first backUp
  int deepestSeen_ = -1;         // the deepest fragment it has looked for

  // From level base_ on. Each level stays where it is as more are added:
  // the walk holds references to one while it makes the next.
  std::vector<std::unique_ptr<Level>> levels_;
  std::size_t base_ = 0;                   // the folder its first list is in
  std::size_t root_ = 1;                   // the level whose list it started with
  std::size_t level_ = 1;                  // the deepest level whose list is in use
  bool scanPending_ = false;               // the root list is still to be read
  bool inRange_ = false;                   // walks a handed-out range
  std::uint32_t found_ = Candidate::NONE;  // after Found: the candidate found
  std::string path_;
  SearchFailure failure_;
  bool givesBack_ = false;
  Blame blame_;
  std::shared_ptr<WalkTask> handed_;
  std::vector<std::uint32_t> rankHeads_;
  std::vector<std::uint32_t> rankTails_;
};
