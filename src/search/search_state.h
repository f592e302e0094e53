// The search: a value that holds the fragments and the start folder and
// hands out complete paths one at a time in trial order. It writes nothing
// and ends no process; the command turns what it hands back into output,
// console text and an exit code.
//
// Its parts, each in a file of its own: match.cpp (where a fragment occurs
// in a name), level_table.h (what each level of the walk keeps),
// ranking.cpp (a level's candidates in trial order), failed_subtrees.h
// (subtrees not to search again), blame.cpp (where a failed search gave
// up), walk.cpp (one thread's depth-first walk), lookahead.cpp (the worker
// threads that walk handed-out subtrees ahead), search.cpp (this value,
// which merges its own walks with what the look-ahead found).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder.h"

// 0 when the lowercased fragment does not occur in name, else 1 + index of
// the first occurrence. The name's letters A to Z are compared as a to z;
// every other byte as it is.
int matchPosition(std::string_view name, std::string_view fragment);

// Maps A-Z to a-z in place; every other byte is left as it is.
void lowercaseInPlace(std::string& text);

// One candidate that a level offers: a name in the level's buffer, where the
// fragment begins in it (from 1), whether it is reached through a link, and
// the next candidate in rank order. Small, because a wide folder has many.
struct Candidate {
  static constexpr std::uint32_t NONE = 0xFFFFFFFF;
  std::uint32_t nameAt;
  std::uint32_t next;        // index of the next in rank order, or NONE
  std::uint16_t nameLength;  // no system allows a name near 64 KiB
  std::uint16_t matchPos : 15;
  std::uint16_t viaLink : 1;
};

// A path string as messages show it: the root, "", as the separator.
inline std::string shownPath(std::string_view path, char separator) {
  return path.empty() ? std::string(1, separator) : std::string(path);
}

// A call that failed for a reason other than "this folder yields nothing".
struct SearchFailure {
  std::string call;  // what was being done, and to which path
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
  bool matched = false;  // some name matched it, but led nowhere usable
};

class Exclusions;

// How the walk may use threads, and what it may take. Once the command's
// thread has listed
// `parallelAfter` folders, up to `workers` more threads walk subtrees that
// the walks hand out; what they find is taken strictly in trial order, so
// nothing found or reported changes.
struct WalkSettings {
  // AUTO_WORKERS: as many as the file system says may walk at once, less
  // the command's own thread.
  static constexpr unsigned AUTO_WORKERS = ~0u;
  unsigned workers = 0;
  std::size_t parallelAfter = 500;
  // Names that are never candidates at any level (search/exclude.h); shared,
  // never changed, so workers read it as it is.
  std::shared_ptr<const Exclusions> exclude;
  // No folder on another file system than the start's is entered; the last
  // level's result may be one (a mount point).
  bool oneFileSystem = false;
};

class Walk;
class Lookahead;
class Blame;
struct WalkTask;
struct WalkShared;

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
  std::vector<SearchSkip> takeSkipped();

 private:
  struct Source;
  // Opens the start folder: a result only when the search ends there.
  std::optional<SearchResult> start();
  // One step of the innermost source: a result to hand out, or none yet.
  std::optional<SearchResult> stepWalk();
  std::optional<SearchResult> stepTask();
  void maybeStartLookahead();

  FileSystem& fs_;
  std::unique_ptr<WalkShared> shared_;
  std::unique_ptr<FolderReader> reader_;  // this thread's
  std::unique_ptr<Blame> merged_;         // what the sources taken so far saw
  std::vector<Source> sources_;           // innermost last
  Folder lookaheadStart_;                 // outlives the look-ahead
  std::unique_ptr<Lookahead> lookahead_;
  std::string startPath_;
  bool fromCurrent_;
  WalkSettings settings_;
  bool started_ = false;
  bool lookaheadTried_ = false;
  bool done_ = false;
  std::size_t listed_ = 0;  // folders this thread has listed
  std::string path_;
  SearchFailure failure_;
  SearchBlame blame_;
};
