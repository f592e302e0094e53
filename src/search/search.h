// The search: a value that holds the fragments and the start folder and
// hands out complete paths one at a time in trial order. It writes nothing
// and ends no process; the command turns what it hands back into output,
// console text and an exit code.
//
// Its parts, each in a file of its own: match.h (where a fragment occurs in
// a name), candidate_rule.h (which entries a level takes), level_table.h
// (what each level of a walk keeps), ranking.h (a level's candidates in
// trial order), failed_subtrees.h (subtrees not to search again), blame.h
// (where a failed search gave up), search_plan.h (what every walk reads,
// frozen before the first starts), walk.h (one thread's depth-first walk),
// walk_task.h (a range of a list that one walk hands another), work_pool.h
// (the worker threads and the ranges' trial order, knowing nothing of
// walks), walk_runner.h (how a thread walks a handed range), search.cpp
// (this value, which merges its own walks with what the workers found).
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
#include "platform/folder.h"
#include "search/shown.h"

// A call that failed for a reason other than "this folder yields nothing".
struct SearchFailure {
  std::string call;  // what was being done, and to which path, as shownPath shows it
  std::string cause;
};

enum class SearchResult { Found, NotFound, Failed };

// A folder or entry the search gave up on, though it may hold something: a
// mount that did not answer in time, or whose server has gone. It yielded
// nothing.
struct SearchSkip {
  std::string folder;  // its path string, as messages show it
  std::string cause;   // "no answer in 1 s", or the system's words
};

// After NotFound: the deepest fragment that was looked for at all, the first
// folder (in trial order) where it was looked for, and in how many others
// (a folder reached through links counts once, however many routes lead to
// it).
struct SearchBlame {
  bool any = false;  // false when not even the first level could be listed
  std::size_t fragment = 0;
  std::string folder;
  std::size_t otherFolders = 0;
  bool matched = false;   // some name matched it, but led nowhere usable
  bool excluded = false;  // some folder matched it, but was excluded
};

class Exclusions;

// How the walk may use threads, and what it may take. Once the command's
// thread has listed `parallelAfter` folders (by default, once it has met
// its first dead end) and has part of its work to hand out, up to `workers`
// more threads walk subtrees that the walks hand out; what they find is
// taken strictly in trial order, so nothing found or reported changes. No
// more start than the file system says may walk at once (a CPU each),
// unless the walk waits on the device: then up to four per CPU, 64 in all.
struct WalkSettings {
  // AUTO_WORKERS: as many as that allows, less the command's own thread.
  static constexpr unsigned AUTO_WORKERS = ~0u;
  unsigned workers = 0;
  // AFTER_DEAD_END: once the walk has also met its first dead end.
  static constexpr std::size_t AFTER_DEAD_END = SIZE_MAX;
  std::size_t parallelAfter = AFTER_DEAD_END;
  // Names that are never candidates at any level (search/exclude.h); shared,
  // never changed, so workers read it as it is.
  std::shared_ptr<const Exclusions> exclude;
  // No folder on another file system than the start's is entered; the last
  // level's result may be one (a mount point).
  bool oneFileSystem = false;
};

struct SearchPlan;
class SearchRoom;

class Search {
 public:
  // `fragments` hold one fragment per level below the start, in
  // command-line order. The start is the folder `startPath`, opened afresh,
  // or, with `fromCurrent`, the current directory, whose path string is
  // `startPath`.
  Search(FileSystem& fs, std::vector<std::string> fragments, std::string startPath,
         bool fromCurrent, WalkSettings settings = {});
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Says that next() will be asked for every path, not only the first: the
  // last level is then ranked in full at once. Before the first next().
  void wantAll();

  // Goes on to the next complete path in trial order: depth first, each
  // level's candidates by matchPos, ties in listing order. Without
  // wantAll(), only the first path is handed out.
  SearchResult next();

  // After Found: the path string of the folder found.
  const std::string& path() const { return path_; }
  // After Failed.
  const SearchFailure& failure() const { return failure_; }
  // After NotFound.
  const SearchBlame& blame() const { return blame_; }
  // After any result: what was skipped in trial order before it, since the
  // last call.
  std::vector<SearchSkip> takeSkipped() { return std::exchange(skipped_, {}); }

 private:
  // Opens the start folder: a result only when the search ends there.
  std::optional<SearchResult> start();

  FileSystem& fs_;
  std::vector<std::string> fragments_;  // until the plan takes them
  std::string startPath_;
  bool fromCurrent_;
  WalkSettings settings_;
  bool wantAll_ = false;
  bool started_ = false;
  bool done_ = false;
  std::vector<SearchSkip> skipped_;         // told with the next result
  std::unique_ptr<const SearchPlan> plan_;  // frozen once the search starts
  std::unique_ptr<SearchRoom> room_;        // the walks, and the workers once they start
  std::string path_;
  SearchFailure failure_;
  SearchBlame blame_;
};
