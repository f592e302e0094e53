#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "search/search_state.h"

std::vector<char*> abbrevs;
int abbrevCount = 0;
int startLevel = 0;
int level = 0;
std::vector<Candidate*> levelCandidates;
std::vector<Candidate*> levelCurrent;

namespace {

// Bytes that never move once handed out, so records can point into them.
// Reset keeps the blocks: a level that is rebuilt reuses its memory.
struct Arena {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::vector<std::size_t> sizes;
  std::size_t block = 0;
  std::size_t used = 0;
};

constexpr std::size_t ARENA_BLOCK = 64 * 1024;

char* arenaAlloc(Arena& arena, std::size_t n) {
  while (arena.block < arena.blocks.size() && arena.used + n > arena.sizes[arena.block]) {
    ++arena.block;
    arena.used = 0;
  }
  if (arena.block == arena.blocks.size()) {
    std::size_t size = std::max(ARENA_BLOCK, n);
    arena.blocks.push_back(std::make_unique<char[]>(size));
    arena.sizes.push_back(size);
    arena.used = 0;
  }
  char* p = arena.blocks[arena.block].get() + arena.used;
  arena.used += n;
  return p;
}

void arenaReset(Arena& arena) {
  arena.block = 0;
  arena.used = 0;
}

// The records of one level, kept from one rebuild of the level to the next.
// Only the lists on the current path are alive, so memory follows the depth
// of the walk and the width of its levels, not the number of folders tried.
struct LevelStore {
  Arena paths;
  std::vector<DirName> dirNames;
  std::vector<DirName*> ranked;
  std::vector<Candidate> candidates;
};

std::vector<LevelStore> levelStores;

// Only A to Z: bytes above 127 belong to no known code page and stay as they are.
char lowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Copies `parent`, the separator and `name` into the level's store and
// returns the start of the name inside that path.
const char* keepChildPath(LevelStore& store, std::string_view parent, std::string_view name) {
  char* path = arenaAlloc(store.paths, parent.size() + 1 + name.size() + 1);
  std::memcpy(path, parent.data(), parent.size());
  path[parent.size()] = pathSeparator();
  char* child = path + parent.size() + 1;
  std::memcpy(child, name.data(), name.size());
  child[name.size()] = '\0';
  return child;
}

// Links the admitted names into candidates ordered by matchPos, ties in
// listing order.
Candidate* rankCandidates(LevelStore& store, std::size_t parentLength) {
  store.ranked.clear();
  for (DirName* d = store.dirNames.empty() ? nullptr : &store.dirNames[0]; d != nullptr;
       d = d->next) {
    store.ranked.push_back(d);
  }
  std::stable_sort(store.ranked.begin(), store.ranked.end(),
                   [](const DirName* a, const DirName* b) { return a->matchPos < b->matchPos; });
  store.candidates.resize(store.ranked.size());
  for (std::size_t i = 0; i < store.ranked.size(); ++i) {
    Candidate& c = store.candidates[i];
    c.next = i + 1 < store.ranked.size() ? &store.candidates[i + 1] : nullptr;
    c.matchPos = store.ranked[i]->matchPos;
    c.path = store.ranked[i]->name - parentLength - 1;
  }
  return store.candidates.empty() ? nullptr : &store.candidates[0];
}

[[noreturn]] void emitResult(const char* path) {
  if (!stdoutWrite("cd ") || !stdoutWrite(path)) {
    reportFailure("write to standard output", lastErrorText());
  }
  processExit(0);
}

}  // namespace

void resetLevels(int lastLevel) {
  std::size_t slots = lastLevel + 1;
  levelCandidates.assign(slots, nullptr);
  levelCurrent.assign(slots, nullptr);
  levelStores.clear();
  levelStores.resize(slots);
}

Candidate* makeStartCandidate(int L, std::string_view path) {
  LevelStore& store = levelStores[L];
  char* kept = arenaAlloc(store.paths, path.size() + 1);
  std::memcpy(kept, path.data(), path.size());
  kept[path.size()] = '\0';
  store.candidates.assign(1, Candidate{nullptr, 0, kept});
  return &store.candidates[0];
}

void lowercaseInPlace(char* text) {
  for (; *text != '\0'; ++text) *text = lowerByte(*text);
}

void scanLevel(int L) {
  char* fragmentText = abbrevs[L - startLevel];
  lowercaseInPlace(fragmentText);
  std::string_view fragment(fragmentText);
  std::string_view parent(levelCurrent[L - 1]->path);

  LevelStore& store = levelStores[L];
  arenaReset(store.paths);
  store.dirNames.clear();

  if (listingOpen()) {
    std::string lowered;
    ListedEntry entry;
    while (listingNext(&entry)) {
      std::string_view name(entry.name, entry.nameLength);
      if (name == "." || name == "..") continue;
      lowered.resize(name.size());
      std::transform(name.begin(), name.end(), lowered.begin(), lowerByte);
      int pos = matchPosition(lowered, fragment);
      // The name test is nearly free; the attributes may cost a system call.
      if (pos == 0 || listingAttributes() != FILE_DIRECTORY) continue;
      store.dirNames.push_back(DirName{nullptr, keepChildPath(store, parent, name), pos});
    }
    listingClose();
  }
  for (std::size_t i = 0; i + 1 < store.dirNames.size(); ++i)
    store.dirNames[i].next = &store.dirNames[i + 1];

  levelCandidates[L] = rankCandidates(store, parent.size());
}

void searchStep() {
  const int lastLevel = startLevel + abbrevCount;
  for (;;) {
    // A directory that cannot be entered yields nothing: listing whatever is
    // still the working directory would pair its names with the wrong path.
    bool entered = enterDirectory(levelCurrent[level]->path);
    level = level + 1;
    if (entered) {
      scanLevel(level);
    } else {
      levelCandidates[level] = nullptr;
    }
    levelCurrent[level] = levelCandidates[level];

    if (levelCurrent[level] != nullptr) {
      if (level == lastLevel) emitResult(levelCurrent[level]->path);
      continue;
    }

    // Back up to the deepest earlier level that still has an untried
    // candidate; the start level never has one.
    level = level - 1;
    while (level > startLevel && levelCurrent[level]->next == nullptr) {
      level = level - 1;
    }
    Candidate*& current = levelCurrent[level];
    if (current->next == nullptr) {
      consoleWrite("Sorry, similar names not found.");
      processExit(1);
    }
    current = current->next;
  }
}
