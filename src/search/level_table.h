// What each level of a walk keeps: its candidates (Candidate) and their
// names, the one in use, and the folder of that one while it is open. Level
// 0 is the start folder; level L >= 1 holds the candidates found in level
// L-1's folder. Map: Candidate, GrowArray (the lists' storage), Level.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder.h"

// One candidate that a level offers: a name in the level's buffer, where the
// fragment begins in it (from 1), whether it is reached through a link, and
// the next candidate in rank order. Small, because a wide folder has many.
struct Candidate {
  static constexpr std::uint32_t NONE = 0xFFFFFFFF;
  std::uint32_t nameAt;
  std::uint32_t next;        // index of the next in rank order, or NONE
  std::uint16_t nameLength;  // no system allows a name near 64 KiB
  std::uint16_t matchPos : 15;
  std::uint16_t viaLink : 1;
};

// An array of plain records that grows in place where the allocator can: a
// wide folder's list is then neither copied nor touched afresh at every
// doubling, which costs more than reading its names.
template <typename T>
class GrowArray {
 public:
  GrowArray() = default;
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;
  ~GrowArray() { std::free(data_); }

  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T* data() const { return data_; }

  void append(const T* items, std::size_t n) {
    if (size_ + n > capacity_) {
      std::size_t want =
          std::max(size_ + n, capacity_ == 0 ? 16 : std::max(capacity_ * 2, MIN_BYTES / sizeof(T)));
      void* grown = std::realloc(data_, want * sizeof(T));
      if (grown == nullptr) throw std::bad_alloc();
      data_ = static_cast<T*>(grown);
      capacity_ = want;
    }
    std::memcpy(data_ + size_, items, n * sizeof(T));
    size_ += n;
  }

 private:
  // Small blocks that a thread frees stay in that thread's cache of the
  // allocator: with walks on many threads, each list's early doublings
  // left a worker holding about as much memory again as its lists. A list
  // that outgrows its first few entries goes straight beyond those sizes;
  // one of a few entries (a deep chain's) stays small.
  static constexpr std::size_t MIN_BYTES = 2048;

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct WalkTask;

struct Level {
  GrowArray<char> names;                    // the admitted names, back to back
  GrowArray<Candidate> candidates;          // in listing order, linked in rank order
  std::uint32_t current = Candidate::NONE;  // the candidate in use
  // How many candidates there are from the current one on in trial order,
  // kept as it moves, so that a hand-out need not count them.
  std::uint32_t remaining = 0;
  // On to the next in trial order.
  void advance() {
    current = candidates[current].next;
    --remaining;
  }
  void stop() {
    current = Candidate::NONE;
    remaining = 0;
  }
  // What `remaining` keeps, counted: for checks in debug builds.
  std::uint32_t countRemaining() const {
    std::uint32_t n = 0;
    for (std::uint32_t j = current; j != Candidate::NONE; j = candidates[j].next) ++n;
    return n;
  }
  Folder folder;  // its folder, while open
  FolderId id;
  bool idKnown = false;        // id was taken
  std::size_t pathLength = 0;  // of the walk's path up to this level's name
  int links = 0;               // links on the route up to here
  bool bestOnly = false;       // holds only the best candidate, for now
  bool yielded = false;        // a path was found below it, or may be in a handed-out part
  bool tainted = false;        // a path below it failed the final check
  // The deepest fragment looked for below it, as far as this walk knows,
  // or -1: a subtree skipped as failed counts what its table entry says.
  int deepest = -1;
  // Ranges of this level's list handed to the look-ahead, latest last: they
  // come after what the level kept, the latest first.
  std::vector<std::shared_ptr<WalkTask>> handed;

  std::string_view name(const Candidate& c) const {
    return std::string_view(names.data() + c.nameAt, c.nameLength);
  }
};
