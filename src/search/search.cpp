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

// `align` is a power of two no greater than the alignment of new[].
char* arenaAlloc(Arena& arena, std::size_t n, std::size_t align = 1) {
  std::size_t at = (arena.used + align - 1) & ~(align - 1);
  while (arena.block < arena.blocks.size() && at + n > arena.sizes[arena.block]) {
    ++arena.block;
    at = 0;
  }
  if (arena.block == arena.blocks.size()) {
    // Left uninitialised: zeroing a block would cost more than a small search.
    std::size_t size = std::max(ARENA_BLOCK, n);
    arena.blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    arena.sizes.push_back(size);
    at = 0;
  }
  arena.used = at + n;
  return arena.blocks[arena.block].get() + at;
}

void arenaReset(Arena& arena) {
  arena.block = 0;
  arena.used = 0;
}

// An admitted name while its level is scanned, then the candidate made from
// it: the two are never needed at once, so they share one slot.
union Record {
  DirName dirName;
  Candidate candidate;
};

// The paths and records of one level, kept from one rebuild of the level to
// the next. Only the lists on the current path are alive, so memory follows
// the depth of the walk and the width of its levels, not the number of
// folders tried.
struct LevelStore {
  Arena bytes;
};

std::vector<LevelStore> levelStores;

// Heads and tails of the candidates at each match position while ranking;
// every slot is empty between scans.
std::vector<Candidate*> rankHeads;
std::vector<Candidate*> rankTails;

// The lowercased copy of the name being matched, kept from scan to scan so
// that a long name costs no allocation in every folder.
std::string lowered;

Record* newRecord(LevelStore& store) {
  return reinterpret_cast<Record*>(arenaAlloc(store.bytes, sizeof(Record), alignof(Record)));
}

// Only A to Z: bytes above 127 belong to no known code page and stay as they are.
char lowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// False when `name` lacks the first byte of the lowercased `fragment` in
// either case, so cannot contain it: most names of a big folder are dismissed
// without being copied and searched.
bool mayContain(std::string_view name, std::string_view fragment) {
  if (fragment.empty()) return true;
  char lower = fragment[0];
  char upper = (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 'a' + 'A') : lower;
  return std::memchr(name.data(), lower, name.size()) != nullptr ||
         (upper != lower && std::memchr(name.data(), upper, name.size()) != nullptr);
}

// Copies `parent`, the separator and `name` into the level's store and
// returns the start of the name inside that path.
const char* keepChildPath(LevelStore& store, std::string_view parent, std::string_view name) {
  char* path = arenaAlloc(store.bytes, parent.size() + 1 + name.size() + 1);
  std::memcpy(path, parent.data(), parent.size());
  path[parent.size()] = pathSeparator();
  char* child = path + parent.size() + 1;
  std::memcpy(child, name.data(), name.size());
  child[name.size()] = '\0';
  return child;
}

// Turns the admitted names, in listing order from `first`, into candidates
// ordered by matchPos, ties in listing order: a counting sort that chains each
// record onto the list of its position, then joins the lists.
Candidate* rankCandidates(DirName* first, int lastPos, std::size_t parentLength) {
  if (rankHeads.size() <= static_cast<std::size_t>(lastPos)) {
    rankHeads.resize(lastPos + 1, nullptr);
    rankTails.resize(lastPos + 1, nullptr);
  }
  for (DirName* d = first; d != nullptr;) {
    DirName name = *d;
    Record* slot = reinterpret_cast<Record*>(d);
    slot->candidate = Candidate{nullptr, name.matchPos, name.name - parentLength - 1};
    Candidate* c = &slot->candidate;
    if (rankTails[name.matchPos] == nullptr) {
      rankHeads[name.matchPos] = c;
    } else {
      rankTails[name.matchPos]->next = c;
    }
    rankTails[name.matchPos] = c;
    d = name.next;
  }
  Candidate* head = nullptr;
  Candidate** link = &head;
  for (int pos = 1; pos <= lastPos; ++pos) {
    if (rankHeads[pos] == nullptr) continue;
    *link = rankHeads[pos];
    link = &rankTails[pos]->next;
    rankHeads[pos] = rankTails[pos] = nullptr;
  }
  return head;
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
  arenaReset(store.bytes);
  char* kept = arenaAlloc(store.bytes, path.size() + 1);
  std::memcpy(kept, path.data(), path.size());
  kept[path.size()] = '\0';
  Record* slot = newRecord(store);
  slot->candidate = Candidate{nullptr, 0, kept};
  return &slot->candidate;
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
  arenaReset(store.bytes);
  DirName* first = nullptr;
  DirName** link = &first;
  int lastPos = 0;

  if (listingOpen()) {
    ListedEntry entry;
    while (listingNext(&entry)) {
      std::string_view name(entry.name, entry.nameLength);
      if (name == "." || name == ".." || !mayContain(name, fragment)) continue;
      lowered.resize(name.size());
      std::transform(name.begin(), name.end(), lowered.begin(), lowerByte);
      int pos = matchPosition(lowered, fragment);
      // The name test is nearly free; the attributes may cost a system call.
      if (pos == 0 || listingAttributes() != FILE_DIRECTORY) continue;
      Record* slot = newRecord(store);
      slot->dirName = DirName{nullptr, keepChildPath(store, parent, name), pos};
      DirName* d = &slot->dirName;
      *link = d;
      link = &d->next;
      lastPos = std::max(lastPos, pos);
    }
    listingClose();
  }
  levelCandidates[L] = rankCandidates(first, lastPos, parent.size());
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
