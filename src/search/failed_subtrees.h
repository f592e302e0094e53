// Subtrees that have already failed, so that a folder reached again by
// another route at the same level is not searched again: links to "." or
// ".." would otherwise make the walk exponential in the number of
// fragments. Nothing is ever dropped, so each folder is searched at most
// once per level and count of links; an entry per folder and level met.
// Each walk keeps its own: a walk may pass over a subtree only for what it
// found out itself, earlier in trial order, so that where a failed search
// says it gave up is the same however the walk was shared out.
#pragma once

#include <algorithm>
#include <cstdint>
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
    auto it = fewestLinks_.find(k);
    return it != fewestLinks_.end() && it->second <= links;
  }

  void add(const Key& k, int links) {
    auto [it, added] = fewestLinks_.try_emplace(k, links);
    if (!added) it->second = std::min(it->second, links);
  }

 private:
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = FolderIdHash{}(k.id);
      h ^= static_cast<std::uint64_t>(k.level) * 0xC2B2AE3D27D4EB4Full;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  std::unordered_map<Key, int, Hash> fewestLinks_;
};
