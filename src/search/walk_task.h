// A range of one level's candidates, in trial order, below a folder that a
// walk has entered, handed to another walk, which goes on as if they were
// the end of that list; and what walking it came to, for the search to
// take in trial order.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "search/blame.h"
#include "search/level_table.h"
#include "search/pool_range.h"
#include "search/search.h"

class Walk;

struct WalkTask : PoolRange {
  // What to walk, set when it is handed out; the walk that takes it takes
  // the list over.
  std::size_t level = 0;   // the level whose candidates these are, >= 1
  std::string parentPath;  // path string of the folder they are listed in
  FolderId parentId;
  bool parentIdKnown = false;
  int parentLinks = 0;
  std::string names;
  std::vector<Candidate> candidates;  // in trial order, names in `names`

  // What walking it came to, in trial order, recorded through the pool. An
  // item stays where it is as more are added, so that the search's thread
  // reads it outside the pool's lock.
  struct Item {
    enum class Kind { Path, Handed } kind;
    std::string path;                // Path
    std::shared_ptr<WalkTask> task;  // Handed: its range comes here
    Blame before;                    // what was seen before it
  };
  std::deque<Item> items;

  // Set before it ends, read once it has: what was seen after the last
  // item; the failure that ended it, if one did (nothing comes after it);
  // or a walk that could not go on where it ran (short of memory), which
  // the search's thread takes over where it stands.
  Blame blame;
  bool failed = false;
  SearchFailure failure;
  std::shared_ptr<Walk> rest;
};
