// What walks share: the fragments and how far to go, and the ranges of a
// level's list that one walk hands to another thread, with what walking
// them came to.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/blame.h"
#include "search/search_state.h"

struct WalkShared {
  std::vector<std::string> fragments;  // lowercased
  bool wantAll = false;                // every path, not only the first
  char separator = '/';
  std::shared_ptr<const Exclusions> exclude;  // names never taken, or null
  // With --one-file-system, the start's volume: no folder on another is
  // entered.
  bool oneFileSystem = false;
  bool startVolumeKnown = false;
  std::uint64_t startVolume = 0;
  // A folder that walks of handed-out ranges open their own below: the
  // start, open for the look-ahead's whole life, and its path's length.
  FolderHandle startFolder = NO_FOLDER;
  std::size_t startPathLength = 0;
  std::atomic<bool> stop{false};  // the search is over: walks on other threads end
};

// A range of one level's candidates, in trial order, below a folder that a
// walk has entered; the walk goes on as if they were the end of that list.
struct WalkTask {
  // What to walk, set when it is handed out; the walk that takes it takes
  // the list over.
  std::size_t level = 0;   // the level whose candidates these are, >= 1
  std::string parentPath;  // path string of the folder they are listed in
  FolderId parentId;
  bool parentIdKnown = false;
  int parentLinks = 0;
  std::string names;
  std::vector<Candidate> candidates;  // in trial order, names in `names`

  // What walking it came to, in trial order; under the look-ahead's lock.
  struct Item {
    enum class Kind { Path, Handed, Failure } kind;
    std::string path;                // Path
    std::shared_ptr<WalkTask> task;  // Handed: its range comes here
    Blame before;                    // what was seen before it
    SearchFailure failure;           // Failure: nothing comes after it
  };
  enum class State { Pending, Running, Done } state = State::Pending;
  std::vector<Item> items;
  Blame blame;  // at Done: what was seen after the last item
};
