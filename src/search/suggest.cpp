#include "search/suggest.h"

#include <algorithm>
#include <tuple>

#include "search/exclude.h"

namespace {

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Where a word of `name` begins: at its start, after a byte that is no
// letter or digit, and at a capital after a small letter ("MyDocs").
std::vector<bool> wordStarts(std::string_view name) {
  std::vector<bool> starts(name.size());
  for (std::size_t j = 0; j < name.size(); ++j) {
    starts[j] = j == 0 || !isLetterOrDigit(name[j - 1]) ||
                (name[j - 1] >= 'a' && name[j - 1] <= 'z' && name[j] >= 'A' && name[j] <= 'Z');
  }
  return starts;
}

// Edits that turn the fragment `f` into `name` (both folded): a byte changed,
// added or left out, or two neighbours swapped. With `starts`, into the
// beginning of a word of it instead: the name's bytes before a word start
// and after the fragment's end cost nothing.
std::size_t edits(std::string_view f, std::string_view name, const std::vector<bool>* starts) {
  const std::size_t m = f.size(), n = name.size(), w = n + 1;
  std::vector<std::size_t> d((m + 1) * w);
  for (std::size_t j = 0; j <= n; ++j) {
    bool free = starts != nullptr && j < n && (*starts)[j];
    d[j] = j == 0 || free ? 0 : d[j - 1] + 1;
  }
  for (std::size_t i = 1; i <= m; ++i) {
    d[i * w] = i;
    for (std::size_t j = 1; j <= n; ++j) {
      std::size_t best = std::min(d[(i - 1) * w + j], d[i * w + j - 1]) + 1;
      best = std::min(best, d[(i - 1) * w + j - 1] + (f[i - 1] == name[j - 1] ? 0 : 1));
      if (i > 1 && j > 1 && f[i - 1] == name[j - 2] && f[i - 2] == name[j - 1]) {
        best = std::min(best, d[(i - 2) * w + j - 2] + 1);
      }
      d[i * w + j] = best;
    }
  }
  if (starts == nullptr) return d[m * w + n];
  return *std::min_element(d.begin() + static_cast<std::ptrdiff_t>(m * w), d.end());
}

// The fragment's bytes in order in `name`, the first at a word start.
bool inOrder(std::string_view f, std::string_view name, const std::vector<bool>& starts) {
  std::size_t j = 0;
  while (j < name.size() && !(starts[j] && name[j] == f[0])) ++j;
  if (j == name.size()) return false;
  std::size_t i = 1;
  for (++j; i < f.size() && j < name.size(); ++j) {
    if (name[j] == f[i]) ++i;
  }
  return i == f.size();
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

// False when `name` is not close to the folded fragment `f`.
bool rank(std::string_view name, std::string_view f, std::size_t index, Rank* r) {
  if (f.empty() || matchPosition(name, f) != 0) return false;
  std::string folded(name);
  lowercaseInPlace(folded);
  std::vector<bool> starts = wordStarts(name);
  std::size_t word = edits(f, folded, &starts);
  bool close = word <= allowedEdits(f.size());
  if (!close && (f.size() < 2 || !inOrder(f, folded, starts))) return false;
  *r = Rank{!close, close ? word : 0, edits(f, folded, nullptr), index};
  return true;
}

std::vector<std::string> best(std::vector<std::pair<Rank, std::string>> ranked, std::size_t most) {
  std::sort(ranked.begin(), ranked.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (std::size_t k = 0; k < ranked.size() && k < most; ++k) {
    names.push_back(std::move(ranked[k].second));
  }
  return names;
}

}  // namespace

std::vector<std::string> closestNames(const std::vector<std::string>& names,
                                      std::string_view fragment, std::size_t most) {
  std::string f(fragment);
  lowercaseInPlace(f);
  std::vector<std::pair<Rank, std::string>> ranked;
  Rank r;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (rank(names[i], f, i, &r)) ranked.emplace_back(r, names[i]);
  }
  return best(std::move(ranked), most);
}

std::vector<std::string> closestInFolder(Platform& platform, std::string_view folder,
                                         std::string_view fragment, const WalkSettings& settings,
                                         bool lastLevel) {
  std::string f(fragment);
  lowercaseInPlace(f);
  FolderHandle dir = NO_FOLDER;
  if (platform.openPath(folder, &dir) != Status::Ok) return {};
  // The walk enters no folder on another file system than the start's; the
  // folder it listed here is on the start's.
  FolderId own;
  bool sameVolumeOnly =
      settings.oneFileSystem && !lastLevel && platform.folderId(dir, &own) == Status::Ok;
  std::vector<std::pair<Rank, std::string>> ranked;
  if (platform.listBegin(dir) == Status::Ok) {
    ListedEntry entry;
    Rank r;
    // As the walk takes them; the name test goes first, as admitting may
    // cost a system call.
    for (std::size_t i = 0; platform.listNext(&entry) == Status::Ok; ++i) {
      std::string_view name(entry.name, entry.nameLength);
      if (name == "." || name == ".." || !rank(name, f, i, &r)) continue;
      if (settings.exclude != nullptr && settings.exclude->excludes(name)) continue;
      Admission admission;
      if (platform.admit(dir, entry, &admission) != Status::Ok || !admission.candidate) continue;
      ranked.emplace_back(r, name);
    }
    platform.listEnd();
  }
  if (sameVolumeOnly) {
    std::erase_if(ranked, [&](const auto& named) {
      FolderId id;
      return platform.entryId(dir, named.second, &id) != Status::Ok || id.volume != own.volume;
    });
  }
  platform.close(dir);
  return best(std::move(ranked), 3);
}
