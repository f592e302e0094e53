#include "search/suggest.h"

#include <algorithm>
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

// Ranks names against one fragment. A folder that found nothing may hold
// hundreds of thousands of names, so the buffers are kept from name to name
// and a name that is not close is given up after a few bytes of the fragment.
class Scorer {
 public:
  explicit Scorer(std::string_view fragment) : f_(fragment), allowed_(allowedEdits(f_.size())) {
    lowercaseInPlace(f_);
  }

  // False when `name` is not close.
  bool rank(std::string_view name, std::size_t index, Rank* r) {
    if (f_.empty() || matchPosition(name, f_) != 0) return false;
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
    *r = Rank{!close, close ? word : 0, edits(false, SIZE_MAX), index};
    return true;
  }

 private:
  // Edits that turn the fragment into the name: a byte changed, added or
  // left out, or two neighbours swapped. With `atWord`, into the beginning
  // of a word of it instead: the name's bytes before a word start and after
  // the fragment's end cost nothing. Past `bound`, only that it is more.
  std::size_t edits(bool atWord, std::size_t bound) {
    const std::string_view f = f_, n = name_;
    const std::size_t m = f.size(), w = n.size() + 1;
    d_.resize((m + 1) * w);
    for (std::size_t j = 0; j < w; ++j) {
      bool free = atWord && j < n.size() && starts_[j];
      d_[j] = j == 0 || free ? 0 : d_[j - 1] + 1;
    }
    for (std::size_t i = 1; i <= m; ++i) {
      std::size_t* row = &d_[i * w];
      const std::size_t* up = row - w;
      row[0] = i;
      std::size_t least = row[0];
      for (std::size_t j = 1; j < w; ++j) {
        std::size_t best =
            std::min({up[j] + 1, row[j - 1] + 1, up[j - 1] + (f[i - 1] != n[j - 1])});
        if (i > 1 && j > 1 && f[i - 1] == n[j - 2] && f[i - 2] == n[j - 1]) {
          best = std::min(best, d_[(i - 2) * w + j - 2] + 1);
        }
        row[j] = best;
        least = std::min(least, best);
      }
      // No row holds less than the one before it, less one: nothing later
      // comes back within the bound.
      if (least > bound) return bound + 1;
    }
    const std::size_t* last = &d_[m * w];
    return atWord ? *std::min_element(last, last + w) : last[w - 1];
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
  std::string name_;  // folded
  std::vector<char> starts_;
  std::vector<std::size_t> d_;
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
      // A mount point's volume is known without touching what is mounted.
      FolderId id;
      std::uint64_t mounted = 0;
      if (sameVolumeOnly &&
          (fs.mountedVolume(handle, name, &mounted)
               ? mounted != own.volume
               : !fs.entryId(handle, name, &id).ok() || id.volume != own.volume)) {
        continue;
      }
      best.take(r, name);
    }
    reader->end();
  }
  return std::move(best).names();
}
