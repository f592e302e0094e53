// The search state shared by the command front end and the search: the
// fragments, the level table and the records of the candidate lists. All of
// it is process-global and lasts for the run.
#pragma once

#include <string_view>
#include <vector>

// One directory that a level offers, in a singly linked list ranked by
// matchPos. `path` is a path string owned by the level's store.
struct Candidate {
  Candidate* next;
  int matchPos;  // 1-based start of the fragment in the lowercased name
  const char* path;
};

// One admitted subdirectory of the directory being scanned, in listing order.
struct DirName {
  DirName* next;
  const char* name;  // as listed
  int matchPos;
};

// Fragments at 1..abbrevCount, in command-line order; slot 0 is unused.
extern std::vector<char*> abbrevs;
extern int abbrevCount;
extern int startLevel;
extern int level;

// Indexed by level, the depth below the root; sized to the run.
extern std::vector<Candidate*> levelCandidates;
extern std::vector<Candidate*> levelCurrent;

// Sizes the level table for levels 0..lastLevel, every slot empty, and drops
// the records of any earlier run.
void resetLevels(int lastLevel);

// Makes the one candidate of level L, with the given path and no successor.
Candidate* makeStartCandidate(int L, std::string_view path);

// Runs the walk from `level` until it ends the process.
[[noreturn]] void searchStep();

// Builds level L's ranked candidate list from the working directory.
void scanLevel(int L);

// 0 when fragment does not occur in name, else 1 + index of the first
// occurrence. Both are compared byte for byte.
int matchPosition(std::string_view name, std::string_view fragment);

// Maps A-Z to a-z in place; every other byte is left as it is.
void lowercaseInPlace(char* text);

// Writes "hopdir: <call>: <cause>" to the console and ends with exit code 1.
[[noreturn]] void reportFailure(std::string_view call, std::string_view cause);
