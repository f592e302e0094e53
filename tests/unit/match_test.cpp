#include "search/match.h"

#include <gtest/gtest.h>

#include <string>

struct MatchCase {
  const char* name;
  const char* fragment;
  int position;
};

TEST(MatchPosition, FindsTheFirstOccurrenceOneBased) {
  // clang-format off
  const MatchCase cases[] = {
      {"abcdef", "ab", 1},
      {"ghijklm", "jkl", 4},
      {"xab", "ab", 2},
      {"abab", "b", 2},
      {"aaab", "aab", 2},     // a failed partial match skips no start index
      {"aaabaab", "aab", 2},  // only the first occurrence counts
      {"abc", "abc", 1},
      {"abc", "", 1},         // the empty fragment is everywhere
      {"", "", 1},
      {"", "a", 0},
      {"ab", "abc", 0},       // longer than the name
      {"abc", "d", 0},
      {"my docs", "y d", 2},
      {"\xe4x", "\xc4", 0},   // bytes above 127 are not folded
      {"\xc4x", "\xc4", 1},
      {"MyDocs", "doc", 3},  // the name's letters fold
      {"MyDocs", "Doc", 0},  // the fragment comes lowercased
      {"[Ab]", "[ab]", 1},
      {"{", "[", 0},          // one step apart in ASCII, yet not a letter
  };
  // clang-format on

  for (const MatchCase& c : cases) {
    EXPECT_EQ(matchPosition(c.name, c.fragment), c.position) << c.name << " / " << c.fragment;
  }
}

TEST(LowercaseInPlace, FoldsOnlyAsciiLetters) {
  std::string text =
      "DoC-Z@[\xc4\xe4"
      "9";
  lowercaseInPlace(text);
  EXPECT_EQ(text,
            "doc-z@[\xc4\xe4"
            "9");
}
