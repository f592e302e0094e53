// One thread's depth-first walk over the level table: descend, back up,
// rank, check the found path. It knows nothing of threads; where a
// look-ahead is hungry for work, it hands out the later part of its
// shallowest list and later says where in trial order that part belongs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "search/blame.h"
#include "search/failed_subtrees.h"
#include "search/level_table.h"
#include "search/walk_task.h"

class Lookahead;

enum class WalkStep {
  Found,      // path() is the next complete path
  Exhausted,  // nothing more below where it started
  Failed,     // failure() says what; nothing comes after it
  Handed,     // the trial order goes on in handed(): take that first, then step again
  Paused,     // the folders listed have reached the count asked for: step again
};

class Walk {
 public:
  // `listed` counts the folders listed, with other walks of the same thread.
  Walk(FileSystem& fs, const WalkShared& shared, FolderReader& reader, std::size_t& listed);

  // From the open start folder, path string `startPath`, down every level.
  void startAtRoot(Folder start, const std::string& startPath, const FolderId* startId);
  // Through a range that some walk handed out, whose list it takes over.
  void startTask(WalkTask& task);
  // Returns Paused once, when `listed` reaches `count`, so that the caller
  // can start a look-ahead for a walk that proves big.
  void pauseWhenListed(std::size_t count) { pauseAt_ = count; }
  // Where to hand out work; null for none.
  void setLookahead(Lookahead* lookahead) { lookahead_ = lookahead; }
  // On a worker: short of descriptors, it hands what is left back
  // (Handed) instead of failing.
  void givesBackWhenShort() { givesBack_ = true; }

  WalkStep searchStep();

  const std::string& path() const { return path_; }
  // The start folder of a walk from the root, while it is open.
  FolderHandle startFolder() { return inRange_ ? NO_FOLDER : at(0).folder.handle(); }
  const SearchFailure& failure() const { return failure_; }
  // After Failed: the status of the call that failed.

  std::shared_ptr<WalkTask> handed() { return std::move(handed_); }
  // What it has seen since the last call.
  Blame takeBlame() { return std::exchange(blame_, Blame{}); }

 private:
  std::optional<WalkStep> rankRest();
  std::optional<WalkStep> checkCandidate(const Candidate& c);
  std::optional<WalkStep> enterCandidate(const Candidate& c, int links);
  Outcome scanLevel(std::size_t L, bool bestOnly, bool rescan);
  Outcome ensureOpen(std::size_t L);
  Outcome openCandidate(std::size_t L, const Candidate& c, FolderHandle* folder);
  Outcome checkFound(std::size_t L, const Candidate& c);
  template <typename Open>
  Outcome withHandles(std::size_t keep, Open open);
  bool freeHandles(std::size_t keep);
  void backUp();
  void handOut();
  void giveBackRest();
  bool givesBack(const Outcome& o) const;
  std::shared_ptr<WalkTask> rangeFrom(std::size_t D, std::uint32_t first);
  WalkStep fail(const char* call, std::size_t pathLength, const Outcome& o);
  Outcome noted(Outcome o, std::string_view shown);
  Outcome noted(Outcome o, std::size_t pathLength);

  FileSystem& fs_;
  const WalkShared& shared_;
  FolderReader& reader_;
  FailedSubtrees failed_;  // what this walk found out itself
  std::size_t& listed_;
  Lookahead* lookahead_ = nullptr;
  // Called at every step: the levels that exist are found inline.
  Level& at(std::size_t L) {
    const std::size_t i = L - base_;
    if (i >= levels_.size()) [[unlikely]]
      addLevels(i);
    return *levels_[i];
  }
  void addLevels(std::size_t upTo);

  // From level base_ on. Each level stays where it is as more are added:
  // the walk holds references to one while it makes the next.
  std::vector<std::unique_ptr<Level>> levels_;
  std::size_t base_ = 0;      // the folder its first list is in
  std::size_t root_ = 1;      // the level whose list it started with
  std::size_t level_ = 1;     // the deepest level whose list is in use
  bool scanPending_ = false;  // the root list is still to be read
  std::size_t pauseAt_ = SIZE_MAX;
  bool inRange_ = false;  // walks a handed-out range
  std::string path_;
  SearchFailure failure_;
  bool givesBack_ = false;
  Blame blame_;
  std::shared_ptr<WalkTask> handed_;
  std::vector<std::uint32_t> rankHeads_;
  std::vector<std::uint32_t> rankTails_;
};
