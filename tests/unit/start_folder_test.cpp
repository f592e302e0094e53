// The folder that --from names, made absolute without asking the file system.
#include "cli/start_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(StartFolder, MakesTheFoldersGivenAbsolute) {
  struct Case {
    std::vector<std::string> dirs;
    const char* current;
    char separator;
    const char* want;
  };
  const Case cases[] = {
      {{"sub"}, "/home/u", '/', "/home/u/sub"},
      {{"sub/"}, "/home/u", '/', "/home/u/sub"},
      {{"./a//b/."}, "/home/u", '/', "/home/u/a/b"},
      {{""}, "/home/u", '/', "/home/u"},  // as git -C "" and cd ""
      {{"."}, "", '/', ""},               // the root is the empty path string
      {{"/srv/www"}, "/home/u", '/', "/srv/www"},
      {{"/"}, "/home/u", '/', ""},
      {{"//srv///www//"}, "", '/', "/srv/www"},
      // The current folder's own path holds no links: ".." out of it is exact.
      {{".."}, "/home/u", '/', "/home"},
      {{"../../.."}, "/home/u", '/', ""},
      {{"../x"}, "/home/u", '/', "/home/x"},
      {{"/.."}, "", '/', ""},  // above the root is the root
      // After a name given too, by text, as the caller's cd takes it.
      {{"a/.."}, "/home/u", '/', "/home/u"},
      {{"a/../.."}, "/home/u", '/', "/home"},
      {{"/srv/link/../x"}, "/home/u", '/', "/srv/x"},
      // Several: each relative one below the one before, as git, make and tar.
      {{"a", "b"}, "/home/u", '/', "/home/u/a/b"},
      {{"a", "/srv", "b"}, "/home/u", '/', "/srv/b"},
      {{"a", "..", "b"}, "/home/u", '/', "/home/u/b"},
      {{"..", "x"}, "/home/u", '/', "/home/x"},
      // Windows: both separators, the platform's going out.
      {{"a/b\\c"}, "\\Users\\u", '\\', "\\Users\\u\\a\\b\\c"},
      {{"/Temp"}, "\\Users\\u", '\\', "\\Temp"},
      {{"\\Temp\\..\\x"}, "", '\\', "\\x"},
      // On POSIX a backslash is part of a name.
      {{"a\\b"}, "/home", '/', "/home/a\\b"},
  };
  for (const Case& c : cases) {
    std::string what = c.dirs[0] + " from " + c.current;
    EXPECT_EQ(startBelow(c.current, c.dirs, c.separator), c.want) << what;
  }
  EXPECT_TRUE(fromNeedsCurrent({"a", "b"}, '/'));
  EXPECT_FALSE(fromNeedsCurrent({"a", "/b"}, '/'));
  EXPECT_FALSE(fromNeedsCurrent({"/b", "c"}, '/'));
  EXPECT_FALSE(fromNeedsCurrent({"/b"}, '\\'));
  EXPECT_TRUE(fromNeedsCurrent({"\\b"}, '/'));
}
