// The floor of a full walk: every visible folder of a tree listed once, on
// many threads, with nothing else done (floor_tree.cpp).
#pragma once

// Lists every folder down to `depth` levels below `dir` on `threads`
// threads (0: one per CPU this process may run on) and sets `listed` to
// how many it listed; false, with errno set, when `dir` cannot be opened.
bool listTree(const char* dir, int depth, int threads, long* listed);
