// The records behind a search: what each level keeps, and what the walk
// shares with the worker threads that walk ahead of it. Only the search's
// own files include this.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "search/search_state.h"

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
      std::size_t want = std::max(size_ + n, capacity_ * 2 + 16);
      void* grown = std::realloc(data_, want * sizeof(T));
      if (grown == nullptr) throw std::bad_alloc();
      data_ = static_cast<T*>(grown);
      capacity_ = want;
    }
    std::memcpy(data_ + size_, items, n * sizeof(T));
    size_ += n;
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// One level of the walk. Level 0 is the start folder; level L >= 1 holds the
// candidates found in level L-1's folder and the folder of the one in use.
struct Search::Level {
  GrowArray<char> names;                    // the admitted names, back to back
  GrowArray<Candidate> candidates;          // in listing order, linked in rank order
  std::uint32_t current = Candidate::NONE;  // levelCurrent: the candidate in use
  FolderHandle folder = NO_FOLDER;          // its folder, while open
  FolderId id;
  bool idKnown = false;        // id was taken
  std::size_t pathLength = 0;  // of path_ up to this level's name
  int links = 0;               // links on the route up to here
  bool bestOnly = false;       // holds only the best candidate, for now
  bool yielded = false;        // a path was found below it
  bool tainted = false;        // a path below it failed the final check
};

// What a worker's walk of one subtree came to: its paths in trial order, and
// how it ended.
struct Search::Subtree {
  std::vector<std::string> paths;
  bool truncated = false;  // stopped after its first path
  bool failed = false;
  SearchFailure failure;
  SearchBlame blame;
};

// The workers and the subtrees they walk ahead: one per first-level
// candidate. What the workers need of the walk is copied here, so that they
// read nothing the walk changes.
struct Search::Pool {
  enum class State : unsigned char { Walk, Pending, Running, Done, GivenBack };
  std::vector<std::string> fragments;
  std::string startPath;
  FolderId startId;
  bool startIdKnown = false;
  std::string names;
  std::vector<Candidate> candidates;
  std::vector<std::uint32_t> order;  // the candidates after the walk's, in trial order
  bool wantAll = false;
  WalkSettings settings;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<State> states;  // Walk: the walk takes it itself
  std::vector<std::unique_ptr<Subtree>> results;
  std::size_t nextTask = 0;
  std::atomic<bool> cancel{false};
  std::vector<std::thread> threads;
  FolderHandle startFolder = NO_FOLDER;
};
