// Exclusion patterns: the shell's wildcards against a whole folder name,
// with the fragments' case rule, in time that no pattern can blow up.
#include "search/exclude.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The plain recursive reading of the same rules, for the cross-check below:
// exponential on hostile patterns, exact on small ones.
char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool plainMatch(std::string_view p, std::string_view n) {
  if (p.empty()) return n.empty();
  if (p[0] == '*') return plainMatch(p.substr(1), n) || (!n.empty() && plainMatch(p, n.substr(1)));
  if (n.empty()) return false;
  if (p[0] == '?') return plainMatch(p.substr(1), n.substr(1));
  if (p[0] == '\\' && p.size() > 1) {
    return folded(p[1]) == folded(n[0]) && plainMatch(p.substr(2), n.substr(1));
  }
  return folded(p[0]) == folded(n[0]) && plainMatch(p.substr(1), n.substr(1));
}

}  // namespace

TEST(ExcludePattern, MatchesTheWholeNameByTheShellsRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"node_modules", "node_modules", true},
      {"node_modules", "node_modules2", false},  // the whole name, never a part
      {"node", "node_modules", false},
      {"Node_Modules", "NODE_modules", true},  // letters in either case
      {"*.egg-info", "hopdir.egg-info", true},
      {"*.egg-info", "hopdir.egg-info.bak", false},
      {"*.egg-info", ".egg-info", true},
      {"build*", "build", true},
      {"b*d", "bd", true},
      {"b*d", "bad", true},
      {"b*d*d", "bdxd", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "a", true},
      {"?", "", false},
      {"??", "a", false},
      {"a?c", "abc", true},
      {"[abc]x", "bx", true},
      {"[abc]x", "dx", false},
      {"[a-c]x", "Bx", true},  // a range in either case
      {"[A-C]x", "bx", true},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "Ax", false},
      {"[^a-c]x", "bx", false},
      {"[]a]", "]", true},  // "]" first is itself
      {"[!]a]", "]", false},
      {"[!]a]", "b", true},
      {"[a-]", "-", true},    // "-" last is itself
      {"[c-a]", "b", false},  // a range from high to low holds nothing
      {"[ab", "[ab", true},   // "[" without "]" is itself
      {"[ab", "a", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a\\?", "a?", true},
      {"[\\]]", "]", true},
      {"\\", "\\", true},  // a final backslash is itself
      {"t[0-9][0-9]", "t42", true},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", true},
      {"\xc3\xa9*", "\xc3\x89t\xc3\xa9", false},  // bytes above 127 only as they are
      {"[\xc3]*", "\xc3\xa9", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExcludePattern(c.pattern).matches(c.name), c.matches)
        << "pattern " << c.pattern << " name " << c.name;
  }
}

// A matcher that backtracks at every star would not finish these in any
// lifetime (the test's time-out catches it); the greedy one takes a few
// thousand steps.
TEST(ExcludePattern, HostilePatternsEnd) {
  std::string pattern, name(4000, 'a');
  for (int i = 0; i < 30; ++i) pattern += "*a";
  const struct {
    std::string pattern, name;
    bool matches;
  } cases[] = {
      {pattern + "*b", name, false},
      {pattern + "*b", name + "b", true},
      {pattern + "[!a]", name, false},
      {"*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*b", name, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExcludePattern(c.pattern).matches(c.name), c.matches) << c.pattern;
  }
}

TEST(ExcludePattern, AgreesWithAPlainRecursiveMatcher) {
  std::mt19937 rng(18);
  const char patternBytes[] = "ab*?\\A";
  const char nameBytes[] = "abAB*?\\";
  for (int round = 0; round < 20000; ++round) {
    std::string p, n;
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) p += patternBytes[rng() % 6];
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) n += nameBytes[rng() % 7];
    ASSERT_EQ(ExcludePattern(p).matches(n), plainMatch(p, n)) << "pattern " << p << " name " << n;
  }
}

TEST(Exclusions, TakesAColonListAndSinglePatterns) {
  Exclusions none;
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.excludes("node_modules"));

  Exclusions list;
  list.addList("::node_modules::target:*.egg-info:");
  EXPECT_FALSE(list.empty());
  EXPECT_TRUE(list.excludes("node_modules"));
  EXPECT_TRUE(list.excludes("Target"));
  EXPECT_TRUE(list.excludes("x.egg-info"));
  EXPECT_FALSE(list.excludes("targets"));
  EXPECT_FALSE(list.excludes(""));  // empty items are left out, not empty patterns

  Exclusions empties;
  empties.addList(":::");
  EXPECT_TRUE(empties.empty());

  list.add("a:b");  // one pattern, colon and all
  EXPECT_TRUE(list.excludes("a:b"));
  EXPECT_FALSE(list.excludes("a"));
}
