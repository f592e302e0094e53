#include "search/suggest.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <tuple>

#include "platform/folder.h"
#include "search/candidate_rule.h"
#include "search/match.h"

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

// The best few seen so far, best first.
class Best {
 public:
  explicit Best(std::size_t most) : most_(most) {}

  bool wouldTake(const Rank& r) const {
    return most_ > 0 && (kept_.size() < most_ || r < kept_.back().first);
  }

  // For a name ranked `r` but for its edits to the whole name: the most of
  // those worth counting, as a name with more would not be taken; none when
  // it would not be taken whatever their number.
  std::optional<std::size_t> wholeEditsWanted(const Rank& r) const {
    if (most_ == 0) return std::nullopt;
    if (kept_.size() < most_) return WHOLE_EDITS_COUNTED;
    const Rank& worst = kept_.back().first;
    auto before = std::tie(r.inOrderOnly, r.wordEdits);
    auto last = std::tie(worst.inOrderOnly, worst.wordEdits);
    if (before < last) return WHOLE_EDITS_COUNTED;
    // Later in listing order, so it must have fewer.
    if (before > last || worst.wholeEdits == 0) return std::nullopt;
    return worst.wholeEdits - 1;
  }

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

// Ranks names against one fragment. A folder that found nothing may hold
// hundreds of thousands of names, so the buffers are kept from name to name,
// the edits at a word are counted along diagonals, a step per byte that
// differs, and those to the whole name only in a band of three rows and only
// as far as they could decide: a name costs about what the search's own test
// of it did, in time, and no more than its own length in memory.
class Scorer {
 public:
  // Counts edits to the whole name only as far as `best` could take them.
  Scorer(std::string_view fragment, const Best& best)
      : f_(fragment), allowed_(allowedEdits(f_.size())), best_(best) {
    lowercaseInPlace(f_);
  }

  // False when `name` is not close, or would not be taken.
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
    std::size_t word = wordEdits();
    bool close = word <= allowed_;
    if (!close && (f_.size() < 2 || !inOrder())) return false;
    *r = Rank{!close, close ? word : 0, 0, index};
    std::optional<std::size_t> wanted = best_.wholeEditsWanted(*r);
    if (!wanted) return false;
    r->wholeEdits = wholeEdits(*wanted);
    return true;
  }

 private:
  // Edits that turn the fragment into the beginning of a word of the name:
  // a byte changed, added or left out, or two neighbours swapped; the name's
  // bytes before a word start and after the fragment's end cost nothing.
  // More than allowed_: allowed_ + 1. Each word start that leaves room for
  // the fragment is tried with fewer edits than the best so far.
  std::size_t wordEdits() const {
    const std::size_t m = f_.size(), n = name_.size();
    std::size_t best = allowed_ + 1;
    for (std::size_t s = 0; s < n && best > 0; ++s) {
      if (starts_[s] && n - s + allowed_ >= m) best = std::min(best, editsFrom(s, best - 1));
    }
    return best;
  }

  // Edits that turn the fragment into the beginning of the name's bytes
  // from `start` on, when `bound` or fewer; else bound + 1. For each count
  // of edits e and each diagonal d (a name byte j against a fragment byte
  // j - d), the furthest fragment byte reached with e edits, found by
  // running along the diagonal while the bytes are the same: a few steps
  // for each byte that differs, and at most one pass over the bytes along
  // each diagonal, as the search's own test of the name makes.
  std::size_t editsFrom(std::size_t start, std::size_t bound) const {
    using Index = std::ptrdiff_t;
    constexpr std::size_t MOST = 2;  // allowedEdits gives no more
    constexpr Index NONE = -1;
    const std::string_view f = f_, t = std::string_view(name_).substr(start);
    const Index m = static_cast<Index>(f.size()), n = static_cast<Index>(t.size());
    const auto slide = [&](Index i, Index d) {
      while (i < m && i + d < n && f[i] == t[i + d]) ++i;
      return i;
    };
    // furthest[e][d + MOST], NONE where diagonal d is not reached with e.
    std::array<std::array<Index, 2 * MOST + 1>, MOST + 1> furthest;
    for (auto& row : furthest) row.fill(NONE);
    const auto at = [&](std::size_t e, Index d) {
      return d < -static_cast<Index>(e) || d > static_cast<Index>(e)
                 ? NONE
                 : furthest[e][static_cast<std::size_t>(d + static_cast<Index>(MOST))];
    };
    furthest[0][MOST] = slide(0, 0);
    if (furthest[0][MOST] == m) return 0;
    for (std::size_t e = 1; e <= bound; ++e) {
      const Index reach = static_cast<Index>(e);
      for (Index d = -reach; d <= reach; ++d) {
        Index row = NONE;
        if (Index i = at(e - 1, d); i != NONE) {
          row = i + 1;  // a byte changed
          if (i + 1 < m && i + d >= 0 && i + d + 1 < n && f[i] == t[i + d + 1] &&
              f[i + 1] == t[i + d]) {
            row = i + 2;  // two neighbours swapped
          }
        }
        if (Index i = at(e - 1, d + 1); i != NONE) row = std::max(row, i + 1);  // a byte left out
        if (Index i = at(e - 1, d - 1); i != NONE) row = std::max(row, i);      // a byte added
        row = std::min({row, m, n - d});
        if (row == NONE || row < -d) continue;
        row = slide(row, d);
        furthest[e][static_cast<std::size_t>(d + static_cast<Index>(MOST))] = row;
        if (row == m) return e;
      }
    }
    return bound + 1;
  }

  // Edits that turn the fragment into the whole name; more than `bound`:
  // bound + 1. Only the diagonals j - i within `bound` of both the first and
  // the last cell can end within it, and only those are worked out, in
  // three rows; a cell outside them reads as past the bound.
  std::size_t wholeEdits(std::size_t bound) {
    using Diagonal = std::ptrdiff_t;
    const std::string_view f = f_, n = name_;
    const std::size_t m = f.size(), w = n.size() + 1, more = bound + 1;
    const Diagonal b = static_cast<Diagonal>(bound);
    const Diagonal ends = static_cast<Diagonal>(n.size()) - static_cast<Diagonal>(m);
    if (ends > b || ends < -b) return more;  // the lengths alone differ by more
    const Diagonal low = std::max(-b, ends - b), high = std::min(b, ends + b);
    const auto first = [&](std::size_t i) {
      return static_cast<std::size_t>(std::max<Diagonal>(0, static_cast<Diagonal>(i) + low));
    };
    const auto last = [&](std::size_t i) {
      return static_cast<std::size_t>(
          std::min<Diagonal>(static_cast<Diagonal>(n.size()), static_cast<Diagonal>(i) + high));
    };
    rows_.resize(3 * w);
    const auto row = [&](std::size_t i) { return &rows_[(i % 3) * w]; };
    std::size_t* top = row(0);
    for (std::size_t j = 0; j <= last(0); ++j) top[j] = j;
    if (last(0) + 1 < w) top[last(0) + 1] = more;
    for (std::size_t i = 1; i <= m; ++i) {
      const std::size_t lo = first(i), hi = last(i);
      std::size_t* cell = row(i);
      const std::size_t* up = row(i - 1);
      const std::size_t* twoUp = row(i - 2);
      // Just outside the band, read by the next row and this one.
      if (lo > 0) cell[lo - 1] = more;
      if (hi + 1 < w) cell[hi + 1] = more;
      std::size_t least = more;
      for (std::size_t j = lo; j <= hi; ++j) {
        std::size_t best = i;
        if (j > 0) {
          best = std::min({up[j] + 1, cell[j - 1] + 1, up[j - 1] + (f[i - 1] != n[j - 1])});
          if (i > 1 && j > 1 && f[i - 1] == n[j - 2] && f[i - 2] == n[j - 1]) {
            best = std::min(best, twoUp[j - 2] + 1);
          }
        }
        cell[j] = std::min(best, more);
        least = std::min(least, cell[j]);
      }
      if (least > bound) return more;
    }
    return row(m)[n.size()];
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

  std::string f_;  // folded
  std::size_t allowed_;
  const Best& best_;
  std::string name_;  // folded
  std::vector<char> starts_;
  std::vector<std::size_t> rows_;  // three rows of whole edits
};

}  // namespace

std::vector<std::string> closestNames(const std::vector<std::string>& names,
                                      std::string_view fragment, std::size_t most) {
  Best best(most);
  Scorer scorer(fragment, best);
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
  const CandidateRule rule =
      CandidateRule(settings.exclude, sameVolumeOnly).onVolumeOf(sameVolumeOnly ? &own : nullptr);
  Best best(3);
  Scorer scorer(fragment, best);
  std::unique_ptr<FolderReader> reader = fs.newReader();
  if (reader->begin(handle, false).ok()) {
    ListedBatch batch;
    Rank r;
    std::size_t i = 0;
    // As the walk takes them, and only names that would be offered are
    // asked about, as that may cost a system call.
    while (reader->next(&batch).ok()) {
      for (std::size_t b = 0; b < batch.count; ++b, ++i) {
        const ListedEntry& entry = batch.entries[b];
        std::string_view name(entry.name, entry.nameLength);
        if (CandidateRule::isDotEntry(name) || !scorer.rank(name, i, &r) || !best.wouldTake(r)) {
          continue;
        }
        Admission admission;
        if (!rule.admit(fs, handle, entry, &admission).ok()) continue;
        // A mount point's volume is known without touching what is mounted.
        FolderId id;
        std::uint64_t mounted = 0;
        if (sameVolumeOnly && (fs.mountedVolume(handle, name, &mounted)
                                   ? rule.keepsOutVolume(mounted)
                                   : !fs.entryId(handle, name, &id).ok() || rule.keepsOut(id))) {
          continue;
        }
        best.take(r, name);
      }
    }
    reader->end();
  }
  return std::move(best).names();
}
