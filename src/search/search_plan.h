// What every walk of one search reads and no walk changes, built before the
// first walk starts and never changed after (SearchPlan, and RangeStart for
// walks of handed ranges, built before the first worker starts); and the
// one thing all walks read that changes while they run, the search's end
// (StopFlag), which only the search sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "search/candidate_rule.h"

struct SearchPlan {
  std::vector<std::string> fragments;  // lowercased, one per level below the start
  bool wantAll = false;                // every path, not only the first
  char separator = '/';
  CandidateRule rule;  // what each level takes, and where the walk may go
};

// A folder that walks of handed-out ranges open their own below: the
// start, open for the workers' whole life, and its path string's length.
struct RangeStart {
  FolderHandle folder = NO_FOLDER;
  std::size_t pathLength = 0;
};

// Set only by the search: when walks on other threads are to end, or to
// hand themselves over to the search's thread (retire), as it runs short
// of memory and wants the workers' back.
class StopFlag {
 public:
  void stop() { stopped_.store(true); }
  void retire() { retiring_.store(true); }
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
  bool retiring() const { return retiring_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stopped_{false};
  std::atomic<bool> retiring_{false};
};
