// The search: a value that holds the fragments, the start folder, the level
// table and its stores, and hands out complete paths one at a time in trial
// order. It writes nothing and ends no process; the command turns what it
// hands back into output, console text and an exit code.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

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

// A call that failed for a reason other than "this folder yields nothing".
struct SearchFailure {
  std::string call;  // what was being done, and to which path
  std::string cause;
};

enum class SearchResult { Found, NotFound, Failed };

// After NotFound: the deepest fragment that was looked for at all, the first
// folder (in trial order) where it was looked for, and in how many others.
struct SearchBlame {
  bool any = false;  // false when not even the first level could be listed
  std::size_t fragment = 0;
  std::string folder;
  std::size_t otherFolders = 0;
  bool matched = false;  // some name matched it, but led nowhere usable
};

class Exclusions;

// How the walk may use threads, and what it may take. With workers, once it
// has listed `parallelAfter` folders, the subtrees of the first level's
// later candidates are walked ahead on that many threads; what they find is
// taken strictly in trial order, so nothing found or reported changes.
struct WalkSettings {
  // AUTO_WORKERS: a few, by the machine's cores, decided only once the
  // walk proves big.
  static constexpr unsigned AUTO_WORKERS = ~0u;
  unsigned workers = 0;
  std::size_t parallelAfter = 2000;
  // Names that are never candidates at any level (search/exclude.h); shared,
  // never changed, so workers read it as it is.
  std::shared_ptr<const Exclusions> exclude;
  // No folder on another file system than the start's is entered; the last
  // level's result may be one (a mount point).
  bool oneFileSystem = false;
};

class Search {
 public:
  // `fragments` hold one fragment per level below the start, in
  // command-line order. The start is the folder `startPath`, opened afresh,
  // or, with `fromCurrent`, the current directory, whose path string is
  // `startPath`.
  Search(Platform& platform, std::vector<std::string> fragments, std::string startPath,
         bool fromCurrent, WalkSettings settings = {});
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Goes on to the next complete path in trial order: depth first, each
  // level's candidates by matchPos, ties in listing order.
  SearchResult next();

  // Says that next() will be asked for every path, not only the first: the
  // last level is then ranked in full at once.
  void wantAll() { wantAll_ = true; }

  // After Found: the path string of the folder found.
  const std::string& path() const { return path_; }
  // After Failed.
  const SearchFailure& failure() const { return failure_; }
  // After NotFound.
  const SearchBlame& blame() const { return blame_; }

 private:
  struct Level;
  struct FailedTable;
  struct Pool;
  struct Subtree;
  enum class Step { Found, NotFound, Failed, Replay };

  // A worker's walk of the subtree of one first-level candidate, below its
  // own descriptor `base` of the start folder.
  Search(Platform& platform, const Pool& pool, FolderHandle base, std::size_t index);
  void walkSubtree(Subtree* out, const std::atomic<bool>& cancel);
  void startPool();
  void stopPool();
  Step takeSubtree();
  void mergeBlame(const SearchBlame& later);

  Step searchStep();
  Status scanLevel(std::size_t L, bool bestOnly, bool rescan);
  Status openCandidate(std::size_t L, const Candidate& c, FolderHandle* folder);
  Status ensureOpen(std::size_t L);
  bool freeHandles(std::size_t keep);
  Status checkFound(std::size_t L, const Candidate& c);
  Step fail(std::string call, std::string_view path);
  void backUp();

  Platform& platform_;
  std::vector<std::string> fragments_;  // lowercased
  std::vector<Level> levels_;           // 0 is the start folder
  std::size_t level_ = 0;               // the deepest level whose folder is entered
  bool started_ = false;
  bool fromCurrent_;
  std::string path_;
  SearchFailure failure_;
  SearchBlame blame_;
  FailedTable* failed_ = nullptr;  // made at the first failed subtree
  char sep_ = '/';
  bool done_ = false;
  bool wantAll_ = false;
  std::vector<std::uint32_t> rankHeads_;  // per position, while ranking
  std::vector<std::uint32_t> rankTails_;

  WalkSettings settings_;
  std::size_t listed_ = 0;  // folders listed so far
  Pool* pool_ = nullptr;
  bool poolTried_ = false;
  std::size_t taken_ = SIZE_MAX;     // the first-level candidate last taken from the pool
  std::unique_ptr<Subtree> replay_;  // a worker's paths, being handed out
  std::size_t replayAt_ = 0;
  std::size_t skip_ = 0;  // paths that the walk finds again, already handed out
  // A worker's walk: it gives its subtree back at anything it cannot decide
  // alone (a link to enter, no descriptor free, being stopped).
  bool worker_ = false;
  bool givenBack_ = false;
  const std::atomic<bool>* cancel_ = nullptr;
};
