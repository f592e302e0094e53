#include "search/suggest.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include "platform/folder.h"
#include "search/exclude.h"

namespace {

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Edits allowed between a fragment and the beginning of a word: a short
// fragment is close to too much.
std::size_t allowedEdits(std::size_t length) {
  if (length < 3) return 0;
  return length < 6 ? 1 : 2;
}

struct Rank {
  bool inOrderOnly;  // close only by holding the letters in order
  std::size_t wordEdits;
  std::size_t wholeEdits;
  std::size_t index;  // in listing order
  friend bool operator<(const Rank& a, const Rank& b) {
    return std::tie(a.inOrderOnly, a.wordEdits, a.wholeEdits, a.index) <
           std::tie(b.inOrderOnly, b.wordEdits, b.wholeEdits, b.index);
  }
};

// Edits to the whole name are counted up to this many, for ranking only:
// names further from the fragment than that rank as equal.
constexpr std::size_t WHOLE_EDITS_COUNTED = 16;

// Ranks names against one fragment. A folder that found nothing may hold
// hundreds of thousands of names, so the buffers are kept from name to name,
// a name that is not close is given up after a few bytes of the fragment,
// and only the band of the table that can end within the edits allowed is
// worked out: a name costs no more than the search's own test of it did.
class Scorer {
 public:
  explicit Scorer(std::string_view fragment) : f_(fragment), allowed_(allowedEdits(f_.size())) {
    lowercaseInPlace(f_);
  }

  // False when `name` is not close.
  bool rank(std::string_view name, std::size_t index, Rank* r) {
    // Longer than the name by more than the edits allowed: neither close
    // nor in order, whatever it holds.
    if (f_.empty() || f_.size() > name.size() + allowed_ || matchPosition(name, f_) != 0) {
      return false;
    }
    name_.assign(name);
    lowercaseInPlace(name_);
    starts_.resize(name.size());
    for (std::size_t j = 0; j < name.size(); ++j) {
      // The start, after a byte that is no letter or digit, and a capital
      // after a small letter ("MyDocs").
      starts_[j] = j == 0 || !isLetterOrDigit(name[j - 1]) ||
                   (name[j - 1] >= 'a' && name[j - 1] <= 'z' && name[j] >= 'A' && name[j] <= 'Z');
    }
    std::size_t word = edits(true, allowed_);
    bool close = word <= allowed_;
    if (!close && (f_.size() < 2 || !inOrder())) return false;
    *r = Rank{!close, close ? word : 0, edits(false, WHOLE_EDITS_COUNTED), index};
    return true;
  }

 private:
  // Edits that turn the fragment into the name: a byte changed, added or
  // left out, or two neighbours swapped. With `atWord`, into the beginning
  // of a word of it instead: the name's bytes before a word start and after
  // the fragment's end cost nothing. Past `bound`, only that it is more.
  //
  // Cell (i, j) is the cost of the fragment's first i bytes against the
  // name's first j. Only the diagonals j - i from `low` to `high` can end
  // within the bound: each step off a diagonal costs an edit, every path
  // starts on a diagonal of 0 or more (a word start, or 0), and it must end
  // on the last row at the name's end, or with `atWord` anywhere up to it.
  // Within that band a row is worked out only from the first cell of the
  // row above that is within the bound to the bound's width past its last:
  // no other cell can be. Three rows are kept; a cell not worked out reads
  // as past the bound.
  std::size_t edits(bool atWord, std::size_t bound) {
    using Diagonal = std::ptrdiff_t;
    const std::string_view f = f_, n = name_;
    const std::size_t m = f.size(), w = n.size() + 1;
    const std::size_t more = bound + 1;
    const Diagonal b = static_cast<Diagonal>(bound);
    const Diagonal ends = static_cast<Diagonal>(n.size()) - static_cast<Diagonal>(m);
    const Diagonal low = atWord ? -b : std::max(-b, ends - b);
    const Diagonal high = atWord ? ends + b : std::min(b, ends + b);
    if (low > high) return more;
    const auto bandFirst = [&](std::size_t i) {
      return static_cast<std::size_t>(std::max<Diagonal>(0, static_cast<Diagonal>(i) + low));
    };
    const auto bandLast = [&](std::size_t i) {
      return static_cast<std::size_t>(
          std::min<Diagonal>(static_cast<Diagonal>(n.size()), static_cast<Diagonal>(i) + high));
    };
    rows_.resize(3 * w);
    Row rows[3];
    const auto row = [&](std::size_t i) -> Row& { return rows[i % 3]; };  // each set before read
    const auto at = [&](const Row& r, std::size_t j) {
      return j < r.first || j > r.last ? more : r.cells[j];
    };
    for (std::size_t k = 0; k < 3; ++k) rows[k].cells = &rows_[k * w];

    Row& top = row(0);
    top.first = 0;
    top.last = bandLast(0);
    std::size_t live = SIZE_MAX, lastLive = 0;  // within the bound, first and last
    for (std::size_t j = 0; j <= top.last; ++j) {
      bool free = atWord && j < n.size() && starts_[j];
      top.cells[j] = j == 0 || free ? 0 : std::min(more, top.cells[j - 1] + 1);
      if (top.cells[j] <= bound) {
        live = std::min(live, j);
        lastLive = j;
      }
    }
    for (std::size_t i = 1; i <= m; ++i) {
      Row& cell = row(i);
      const Row& up = row(i - 1);
      const Row& twoUp = row(i - 2);
      cell.first = std::max(bandFirst(i), live);
      cell.last = std::min(bandLast(i), lastLive + 1 + bound);
      if (cell.first > cell.last) return more;
      live = SIZE_MAX;
      for (std::size_t j = cell.first; j <= cell.last; ++j) {
        std::size_t best = i;
        if (j > 0) {
          best = std::min({at(up, j) + 1, j > cell.first ? cell.cells[j - 1] + 1 : more,
                           at(up, j - 1) + (f[i - 1] != n[j - 1])});
          if (i > 1 && j > 1 && f[i - 1] == n[j - 2] && f[i - 2] == n[j - 1]) {
            best = std::min(best, at(twoUp, j - 2) + 1);
          }
        }
        cell.cells[j] = std::min(best, more);
        if (cell.cells[j] <= bound) {
          live = std::min(live, j);
          lastLive = j;
        }
      }
      // Nothing later comes back within the bound.
      if (live == SIZE_MAX) return more;
    }
    const Row& end = row(m);
    if (!atWord) return at(end, n.size());
    return *std::min_element(end.cells + end.first, end.cells + end.last + 1);
  }

  // The fragment's bytes in order in the name, the first at a word start.
  bool inOrder() const {
    std::size_t j = 0;
    while (j < name_.size() && !(starts_[j] && name_[j] == f_[0])) ++j;
    if (j == name_.size()) return false;
    std::size_t i = 1;
    for (++j; i < f_.size() && j < name_.size(); ++j) {
      if (name_[j] == f_[i]) ++i;
    }
    return i == f_.size();
  }

  // A row of the table: the cells from first to last are worked out.
  struct Row {
    std::size_t* cells;
    std::size_t first;
    std::size_t last;
  };

  std::string f_;  // folded
  std::size_t allowed_;
  std::string name_;  // folded
  std::vector<char> starts_;
  std::vector<std::size_t> rows_;  // the cells of three rows of the table
};

// The best few seen so far, best first.
class Best {
 public:
  explicit Best(std::size_t most) : most_(most) {}

  bool wouldTake(const Rank& r) const { return kept_.size() < most_ || r < kept_.back().first; }

  void take(const Rank& r, std::string_view name) {
    auto at = std::upper_bound(kept_.begin(), kept_.end(), r,
                               [](const Rank& a, const auto& b) { return a < b.first; });
    kept_.emplace(at, r, std::string(name));
    if (kept_.size() > most_) kept_.pop_back();
  }

  std::vector<std::string> names() && {
    std::vector<std::string> names;
    for (auto& k : kept_) names.push_back(std::move(k.second));
    return names;
  }

 private:
  std::size_t most_;
  std::vector<std::pair<Rank, std::string>> kept_;
};

}  // namespace

std::vector<std::string> closestNames(const std::vector<std::string>& names,
                                      std::string_view fragment, std::size_t most) {
  Scorer scorer(fragment);
  Best best(most);
  Rank r;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (scorer.rank(names[i], i, &r) && best.wouldTake(r)) best.take(r, names[i]);
  }
  return std::move(best).names();
}

std::vector<std::string> closestInFolder(FileSystem& fs, std::string_view folder,
                                         std::string_view fragment, const WalkSettings& settings,
                                         bool lastLevel) {
  FolderHandle handle = NO_FOLDER;
  if (!fs.openPath(folder, &handle).ok()) return {};
  Folder dir(fs, handle);
  // The walk enters no folder on another file system than the start's; the
  // folder it listed here is on the start's.
  FolderId own;
  bool sameVolumeOnly = settings.oneFileSystem && !lastLevel && fs.folderId(handle, &own).ok();
  Scorer scorer(fragment);
  Best best(3);
  std::unique_ptr<FolderReader> reader = fs.newReader();
  if (reader->begin(handle, false).ok()) {
    ListedEntry entry;
    Rank r;
    // As the walk takes them, and only names that would be offered are
    // asked about, as that may cost a system call.
    for (std::size_t i = 0; reader->next(&entry).ok(); ++i) {
      std::string_view name(entry.name, entry.nameLength);
      if (name == "." || name == ".." || !scorer.rank(name, i, &r) || !best.wouldTake(r)) continue;
      if (settings.exclude != nullptr && settings.exclude->excludes(name)) continue;
      Admission admission;
      if (!fs.admit(handle, entry, &admission).ok() || !admission.candidate) continue;
      FolderId id;
      if (sameVolumeOnly && (!fs.entryId(handle, name, &id).ok() || id.volume != own.volume)) {
        continue;
      }
      best.take(r, name);
    }
    reader->end();
  }
  return std::move(best).names();
}
