// What the work pool keeps of each range it runs: whether it has been
// started, how many of its items have been recorded, and whether it has
// ended. What a range holds, and what its items are, is its runner's
// business (work_pool.h); the pool reads and writes only this, under its
// lock.
#pragma once

#include <cstddef>

class PoolRange {
 public:
  virtual ~PoolRange() = default;

 private:
  friend class WorkPool;
  enum class State { Pending, Running, Done };
  State state_ = State::Pending;
  std::size_t recorded_ = 0;
};
