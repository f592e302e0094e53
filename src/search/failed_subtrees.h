// Subtrees that have already failed, so that a folder reached again by
// another route at the same level is not searched again: links to "." or
// ".." would otherwise make the walk exponential in the number of
// fragments. Nothing is ever dropped, so each folder is searched at most
// once per level and count of links; an entry per folder and level met.
// What it holds is true of the tree, whichever walk found it out, so every
// thread shares one; it is split into shards, each with its own lock, so
// that threads seldom wait for each other.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/file_system.h"

class FailedSubtrees {
 public:
  struct Key {
    FolderId id;
    std::uint32_t level = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };

  // Whether the subtree failed by a route with at most `links` links: a
  // route with as many or more has no more of the kernel's budget left, so
  // it fails too; a route with fewer may get further.
  bool contains(const Key& k, int links) const {
    const Shard& shard = shardOf(k);
    std::lock_guard lock(shard.mutex);
    auto it = shard.fewestLinks.find(k);
    return it != shard.fewestLinks.end() && it->second <= links;
  }

  void add(const Key& k, int links) {
    Shard& shard = shardOf(k);
    std::lock_guard lock(shard.mutex);
    auto [it, added] = shard.fewestLinks.try_emplace(k, links);
    if (!added) it->second = std::min(it->second, links);
  }

 private:
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = k.id.index * 0x9E3779B97F4A7C15ull ^ k.id.volume;
      h ^= static_cast<std::uint64_t>(k.level) * 0xC2B2AE3D27D4EB4Full;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<Key, int, Hash> fewestLinks;
  };
  static constexpr std::size_t SHARDS = 32;

  Shard& shardOf(const Key& k) { return shards_[Hash{}(k) >> 7 & (SHARDS - 1)]; }
  const Shard& shardOf(const Key& k) const { return shards_[Hash{}(k) >> 7 & (SHARDS - 1)]; }

  std::array<Shard, SHARDS> shards_;
};
