// Subtrees that have already failed, so that a folder reached again by
// another route at the same level is not searched again: links to "." or
// ".." would otherwise make the walk exponential in the number of
// fragments. Nothing is ever dropped, so each folder is searched at most
// once per level and count of links; an entry per folder and level met.
//
// Each walk keeps what it found out itself (FailedSubtrees), which it may
// always pass over: that lies earlier in its own trial order. With workers,
// every walk also adds to one table that all share (SharedFailures). What
// another walk found may lie later in trial order; passing over it there
// changes no path found, but may change where a failed search says it gave
// up (the first folder, in trial order, where the deepest fragment was
// looked for). So each entry says the deepest fragment looked for in the
// subtree, and a walk passes over another's failed subtree only when it has
// itself looked for a fragment as deep before: the subtree can then hold no
// first folder of its own.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/file_system.h"

struct FailedKey {
  FolderId id;
  std::uint32_t level = 0;
  friend bool operator==(const FailedKey&, const FailedKey&) = default;
};

// What is known of one failed subtree: the fewest links on a route by which
// it failed (a route with as many or more has no more of the kernel's
// budget left, so it fails too; a route with fewer may get further), and
// the deepest fragment looked for in it by any such route, or -1.
struct FailedEntry {
  int links = 0;
  int deepest = -1;
};

class FailedTable {
 public:
  std::optional<FailedEntry> find(const FailedKey& k) const {
    auto it = entries_.find(k);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

  // Keeps the fewest links and the deepest fragment: the entry then bounds
  // what any route it covers would find.
  void add(const FailedKey& k, FailedEntry e) {
    auto [it, added] = entries_.try_emplace(k, e);
    if (added) return;
    it->second.links = std::min(it->second.links, e.links);
    it->second.deepest = std::max(it->second.deepest, e.deepest);
  }

 private:
  struct Hash {
    std::size_t operator()(const FailedKey& k) const {
      std::uint64_t h = FolderIdHash{}(k.id);
      h ^= static_cast<std::uint64_t>(k.level) * 0xC2B2AE3D27D4EB4Full;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  friend class SharedFailures;
  std::unordered_map<FailedKey, FailedEntry, Hash> entries_;
};

// One walk's own.
using FailedSubtrees = FailedTable;

// The table every walk of a search with workers adds to, in shards so that
// threads seldom wait for each other; and how often walks pass over a
// failed subtree against how many folders they list, for whoever shares
// the work out: where loops of links make much of a walk a pass over what
// is known to fail, walks on other threads would only go round the same
// loops at the same time.
class SharedFailures {
 public:
  void counted(std::size_t listed, std::size_t skipped) {
    if (listed != 0) listed_.fetch_add(listed, std::memory_order_relaxed);
    if (skipped != 0) skipped_.fetch_add(skipped, std::memory_order_relaxed);
  }
  // A subtree passed over for every few folders listed.
  bool mostlyLoops() const {
    return skipped_.load(std::memory_order_relaxed) * 4 > listed_.load(std::memory_order_relaxed);
  }

  std::optional<FailedEntry> find(const FailedKey& k) const {
    const Shard& s = shardOf(k);
    std::lock_guard lock(s.mutex);
    return s.table.find(k);
  }

  void add(const FailedKey& k, FailedEntry e) {
    Shard& s = shardOf(k);
    std::lock_guard lock(s.mutex);
    s.table.add(k, e);
  }

 private:
  struct Shard {
    mutable std::mutex mutex;
    FailedTable table;
  };
  static constexpr std::size_t SHARDS = 64;
  Shard& shardOf(const FailedKey& k) { return shards_[FailedTable::Hash{}(k) % SHARDS]; }
  const Shard& shardOf(const FailedKey& k) const {
    return shards_[FailedTable::Hash{}(k) % SHARDS];
  }
  std::array<Shard, SHARDS> shards_;
  std::atomic<std::size_t> listed_{0};
  std::atomic<std::size_t> skipped_{0};
};
