// Subtrees that have already failed, so that a folder reached again by
// another route at the same level is not searched again: links to "." or
// ".." would otherwise make the walk exponential in the number of
// fragments. Nothing is ever dropped, so each folder is searched at most
// once per level and count of links; an entry per folder and level met.
// Each thread keeps its own: what it holds is true of the tree, whoever
// found it out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "platform/file_system.h"

struct FailedSubtrees {
  struct Key {
    FolderId id;
    std::uint32_t level = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = k.id.index * 0x9E3779B97F4A7C15ull ^ k.id.volume;
      h ^= static_cast<std::uint64_t>(k.level) * 0xC2B2AE3D27D4EB4Full;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  // The fewest links on a route by which the subtree failed: a route with
  // as many or more has no more of the kernel's budget left, so it fails
  // too; a route with fewer may get further.
  std::unordered_map<Key, int, Hash> fewestLinks;

  bool contains(const Key& k, int links) const {
    auto it = fewestLinks.find(k);
    return it != fewestLinks.end() && it->second <= links;
  }
  void add(const Key& k, int links) {
    auto [it, added] = fewestLinks.try_emplace(k, links);
    if (!added) it->second = std::min(it->second, links);
  }
};
