#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32_cmdline.h"
#include "platform/win32_path.h"
#include "platform/win32_text.h"

namespace {

using Args = std::vector<std::wstring>;

TEST(SplitArguments, FollowsTheQuotingRules) {
  struct Case {
    const wchar_t* line;
    Args args;
  };
  const Case cases[] = {
      {L"", {}},
      {L"  \t ", {}},
      {L"ab\tgh  x ", {L"ab", L"gh", L"x"}},
      {L"\"my docs\" let", {L"my docs", L"let"}},
      {L"a\"b c\"d", {L"ab cd"}},
      {L"\"\"", {L""}},
      {L"a \"\" b", {L"a", L"", L"b"}},
      {L"a\"\"b", {L"ab"}},
      {L"\\\"a\\\"", {L"\"a\""}},
      {L"\"say \\\"hi\\\" now\"", {L"say \"hi\" now"}},
      {L"a\\b\\\\c\\", {L"a\\b\\\\c\\"}},
      // Only the backslash right before the quote counts: no quote opens here.
      {L"\\\\\" x", {L"\\\"", L"x"}},
      {L"\"open to the end", {L"open to the end"}},
      {L"*.* ?", {L"*.*", L"?"}},
      {L"gr\u00fc\u00df \U0001F600", {L"gr\u00fc\u00df", L"\U0001F600"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitArguments(c.line), c.args) << utf8FromWide(c.line);
  }
}

TEST(CommandLineArguments, SkipsTheProgramName) {
  EXPECT_EQ(commandLineArguments(L"\"C:\\Program Files\\hopdir.exe\"  ab gh"), L"ab gh");
  EXPECT_EQ(commandLineArguments(L"hopdir.exe\t\"a b\""), L"\"a b\"");
  EXPECT_EQ(commandLineArguments(L"hopdir"), L"");
  EXPECT_EQ(commandLineArguments(L"\"unclosed name ab"), L"");
}

TEST(Utf8, RoundTripsEveryName) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  const Case cases[] = {
      {L"abc", "abc"},
      {L"Gr\u00fc\u00dfe",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {L"\u20ac", "\xe2\x82\xac"},
      {L"\U0001F600", "\xf0\x9f\x98\x80"},
      // Lone surrogates are valid in Windows names and must survive.
      {std::wstring{wchar_t(0xD800), L'x'}, "\xed\xa0\x80x"},
      {std::wstring{L'x', wchar_t(0xDC01)}, "x\xed\xb0\x81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8FromWide(c.wide), c.utf8);
    EXPECT_EQ(wideFromUtf8(c.utf8), c.wide);
  }
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  const std::wstring bad(1, wchar_t(0xFFFD));
  EXPECT_EQ(wideFromUtf8("\xff"), bad);
  EXPECT_EQ(wideFromUtf8("a\xc3"), L"a" + bad);
  EXPECT_EQ(wideFromUtf8("\xc0\xaf"), bad + bad);
  EXPECT_EQ(wideFromUtf8("\xe0\x80\xaf"), bad + bad + bad);
  EXPECT_EQ(wideFromUtf8("\xf4\x90\x80\x80"), bad + bad + bad + bad);
  EXPECT_EQ(wideFromUtf8("\xc3z"), bad + L"z");
}

TEST(SplitCurrentDirectory, GivesRootAndRest) {
  struct Case {
    const wchar_t* full;
    const wchar_t* root;
    const wchar_t* rest;
  };
  const Case cases[] = {
      {L"C:\\", L"\\\\?\\C:", L""},
      {L"C:\\Users\\Me", L"\\\\?\\C:", L"\\Users\\Me"},
      {L"d:\\a\\", L"\\\\?\\d:", L"\\a"},
      {L"\\\\srv\\share", L"\\\\?\\UNC\\srv\\share", L""},
      {L"\\\\srv\\share\\a\\b\\", L"\\\\?\\UNC\\srv\\share", L"\\a\\b"},
      {L"\\\\?\\C:\\long\\x", L"\\\\?\\C:", L"\\long\\x"},
      {L"\\\\?\\UNC\\srv\\share\\a", L"\\\\?\\UNC\\srv\\share", L"\\a"},
  };
  for (const Case& c : cases) {
    std::wstring root, rest;
    ASSERT_TRUE(splitCurrentDirectory(c.full, &root, &rest)) << utf8FromWide(c.full);
    EXPECT_EQ(root, c.root);
    EXPECT_EQ(rest, c.rest);
  }
  std::wstring root, rest;
  EXPECT_FALSE(splitCurrentDirectory(L"relative\\dir", &root, &rest));
  EXPECT_FALSE(splitCurrentDirectory(L"\\\\srv", &root, &rest));
}

TEST(DirectoryPath, RootEndsInBackslash) {
  EXPECT_EQ(directoryPath(L"\\\\?\\C:", L""), L"\\\\?\\C:\\");
  EXPECT_EQ(directoryPath(L"\\\\?\\C:", L"\\a\\b"), L"\\\\?\\C:\\a\\b");
}

}  // namespace
