// Folder names that are never candidates: shell-style patterns (from
// HOPDIR_EXCLUDE and --exclude) matched against a folder's whole name, with
// the fragments' case rule.
#pragma once

#include <bitset>
#include <string_view>
#include <vector>

// One pattern, read once: `*` matches any run of bytes, `?` any one byte,
// `[...]` one byte of a set (ranges `a-z`, negated by a leading `!` or `^`,
// a `]` first in the set taken as itself), and a backslash takes the byte
// after it as itself. A `[` without its `]` is itself. Letters A to Z match
// a to z and the other way round; every other byte only itself.
class ExcludePattern {
 public:
  explicit ExcludePattern(std::string_view pattern);

  // Greedy with one point to return to, the last `*`: the time is at most
  // the pattern's length times the name's, whatever the pattern.
  bool matches(std::string_view name) const;

 private:
  // One byte of the name each, or a `*`.
  struct Step {
    bool star = false;
    std::bitset<256> bytes;
  };
  std::vector<Step> steps_;
};

class Exclusions {
 public:
  // Adds each item of a colon-separated list; empty items are left out.
  void addList(std::string_view list);
  void add(std::string_view pattern) { patterns_.emplace_back(pattern); }
  bool empty() const { return patterns_.empty(); }

  bool excludes(std::string_view name) const;

 private:
  std::vector<ExcludePattern> patterns_;
};
