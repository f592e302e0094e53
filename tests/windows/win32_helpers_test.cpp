#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/cmdline_win32.h"
#include "platform/path_win32.h"
#include "platform/rules_win32.h"
#include "platform/text_win32.h"

namespace {

using Args = std::vector<std::wstring>;

// Quotes group blanks and then vanish, even in mid-word, so a"b c"d is one argument. A backslash
// matters only directly before a quote, which it makes literal; elsewhere even a doubled one is
// kept. Thus \\" x gives \" and x, where the usual Microsoft C runtime rules would halve the pair
// and open a quoted section.
TEST(SplitArguments, FollowsTheQuotingRules) {
  struct Case {
    const wchar_t* line;
    Args args;
  };
  // Blanks alone give no argument, but a pair of quotes standing alone gives one empty argument.
  // An unclosed quote runs to the end of the line, and wildcards come back as typed.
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

// The blanks after the program name go too, but quotes in the remainder stay, as it has yet to be
// split. An unclosed quote makes the whole line the program name, which leaves no arguments.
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
  // With the 16-bit wchar_t of Windows, U+1F600 is a surrogate pair that must become one four-byte
  // sequence. A lone surrogate takes the plain three-byte pattern instead: 0xD800 gives ED A0 80,
  // which strict UTF-8 forbids. The literal is broken before its last e because e is a hex digit
  // and would extend the \x9f escape.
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

// A rejected lead byte costs one replacement and decoding resumes at the next byte, so the z after
// a stray C3 survives. E0 80 AF gives three: 80 cannot follow E0, and then 80 and AF are each
// invalid alone. F4 90 would exceed U+10FFFF, hence four.
TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  // Parentheses matter: with braces this would be a two-character string holding 1 and 0xFFFD.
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
    // A failed split ends the whole test, since the two outputs would not be worth comparing.
    ASSERT_TRUE(splitCurrentDirectory(c.full, &root, &rest)) << utf8FromWide(c.full);
    EXPECT_EQ(root, c.root);
    EXPECT_EQ(rest, c.rest);
  }
  std::wstring root, rest;
  // Neither path has a full root: the first lacks a drive or share, the second names a server
  // without a share.
  EXPECT_FALSE(splitCurrentDirectory(L"relative\\dir", &root, &rest));
  EXPECT_FALSE(splitCurrentDirectory(L"\\\\srv", &root, &rest));
}

// The prefix is matched without regard to case or slash direction, but what follows is returned as
// typed: c:/srv gives /srv. A bare C: gives an empty rest, meaning the current folder, while a
// bare share gives a backslash, its root.
TEST(OnRootVolume, StripsThePrefixOfTheCurrentVolumeOnly) {
  struct Case {
    const wchar_t* root;
    const char* dir;
    const char* rest;  // null: another volume
  };
  const Case cases[] = {
      {L"\\\\?\\C:", "C:\\srv\\www", "\\srv\\www"},
      {L"\\\\?\\C:", "c:/srv", "/srv"},
      {L"\\\\?\\c:", "C:", ""},  // the current folder of the current drive
      {L"\\\\?\\C:", "C:rel", "rel"},
      {L"\\\\?\\C:", "\\srv", "\\srv"},  // no prefix: as typed
      {L"\\\\?\\C:", "rel\\x", "rel\\x"},
      {L"\\\\?\\C:", "D:\\srv", nullptr},
      {L"\\\\?\\C:", "\\\\srv\\share\\a", nullptr},
      {L"\\\\?\\C:", "\\\\?\\C:\\long", "\\long"},
      {L"\\\\?\\C:", "\\\\?\\D:\\long", nullptr},
      {L"\\\\?\\C:", "\\\\.\\PhysicalDrive0", nullptr},
      {L"\\\\?\\UNC\\srv\\share", "\\\\SRV\\Share\\a\\b", "\\a\\b"},
      {L"\\\\?\\UNC\\srv\\share", "//srv/share", "\\"},
      {L"\\\\?\\UNC\\srv\\share", "\\\\?\\UNC\\srv\\share\\a", "\\a"},
      {L"\\\\?\\UNC\\srv\\share", "\\\\srv\\other\\a", nullptr},
      {L"\\\\?\\UNC\\srv\\share", "\\\\srv", nullptr},
      {L"\\\\?\\UNC\\srv\\share", "C:\\a", nullptr},
  };
  for (const Case& c : cases) {
    // No row expects this value, so a match that forgets to write its result fails even where the
    // expected rest is empty.
    std::string rest = "unset";
    bool on = onRootVolume(c.root, c.dir, &rest);
    EXPECT_EQ(on, c.rest != nullptr) << c.dir << " on " << utf8FromWide(c.root);
    // The check above does not stop the test, so the null test is needed here: comparing a string
    // with a null pointer is undefined.
    if (on && c.rest != nullptr) {
      EXPECT_EQ(rest, c.rest) << c.dir;
    }
  }
}

TEST(DirectoryPath, RootEndsInBackslash) {
  EXPECT_EQ(directoryPath(L"\\\\?\\C:", L""), L"\\\\?\\C:\\");
  EXPECT_EQ(directoryPath(L"\\\\?\\C:", L"\\a\\b"), L"\\\\?\\C:\\a\\b");
}

// A folder is admitted when 0x10 is set and 0x02, 0x04 and 0x20 are all clear. For example 0x11
// passes, while 0x30 fails on 0x20 and a bare 0x20 fails for want of 0x10.
TEST(AttributesAdmitFolder, OnlyHiddenSystemAndArchivedExcludeAFolder) {
  struct Case {
    unsigned attributes;
    bool admitted;
    const char* what;
  };
  // 0xFFFFFFC8 is every bit outside 0x37, that is, all but folder, read-only, hidden, system and
  // archive. Read-only is therefore covered by rows of its own.
  const Case cases[] = {
      {0x10, true, "a plain folder"},
      {0x11, true, "read-only: not honoured on folders (C:\\Users, Wine without write bits)"},
      {0x12, false, "hidden"},
      {0x14, false, "system"},
      {0x30, false, "archived"},
      {0x31, false, "archived and read-only"},
      {0x13, false, "hidden and read-only"},
      {0x16, false, "hidden and system"},
      {0x410, true, "reparse bit on what a link leads to (a cloud placeholder folder)"},
      {0x411, true, "reparse and read-only"},
      {0x412, false, "reparse and hidden"},
      {0x810, true, "compressed"},
      {0x1010, true, "offline"},
      {0x2010, true, "not content-indexed"},
      {0x4010, true, "encrypted"},
      {0x8010, true, "integrity stream"},
      {0x10 | 0x80000, true, "pinned"},
      {0x10 | 0x100000, true, "unpinned"},
      {0x10 | 0x400000, true, "recall on data access"},
      {0xFFFFFFC8u | 0x10, true, "every ignored bit at once"},
      {0x00, false, "no bits: not a folder"},
      {0x20, false, "an archived file"},
      {0x80, false, "a normal file"},
      {0x01, false, "a read-only file"},
      {0x400, false, "a link to a file"},
      {0xFFFFFFC8u, false, "every ignored bit, no folder bit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attributesAdmitFolder(c.attributes), c.admitted)
        << std::hex << "0x" << c.attributes << ": " << c.what;
  }
}

TEST(StatusFromError, SeparatesYieldsNothingFromRunOutAndFailed) {
  struct Case {
    unsigned long error;
    Status status;
  };
  // Nothing covers places that are absent, denied, malformed, unresolvable or unreachable. An
  // invalid handle belongs with the failures, as it says nothing about the folder.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, Status::Nothing},
      {ERROR_PATH_NOT_FOUND, Status::Nothing},
      {ERROR_ACCESS_DENIED, Status::Nothing},
      {ERROR_DIRECTORY, Status::Nothing},
      {ERROR_INVALID_NAME, Status::Nothing},
      {ERROR_FILENAME_EXCED_RANGE, Status::Nothing},
      {ERROR_CANT_RESOLVE_FILENAME, Status::Nothing},
      {ERROR_NOT_READY, Status::Nothing},
      {ERROR_BAD_NETPATH, Status::Nothing},
      // Out of handles is not "nothing here": the search frees some and tries again.
      {ERROR_TOO_MANY_OPEN_FILES, Status::OutOfHandles},
      // Neither is an I/O error or a lack of memory: those are reported.
      {ERROR_NOT_ENOUGH_MEMORY, Status::Failed},
      {ERROR_CRC, Status::Failed},
      {ERROR_DISK_FULL, Status::Failed},
      {ERROR_INVALID_HANDLE, Status::Failed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(statusFromError(c.error), c.status) << "error " << c.error;
  }
}

}  // namespace
