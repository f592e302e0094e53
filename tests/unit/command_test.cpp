// The command line: usage, the start directory and the separator check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_test.h"

namespace {

class Command : public FakeTest {
 protected:
  void SetUp() override {
    fakeTree(
        {"/abcdef/ghijklm", "/os2/apps/abc", "/os2/apps/xab", "/os2/cd", "/os2/.x", "/os2/z/ab"});
  }
};

}  // namespace

TEST_F(Command, WithoutFragmentsShowsBannerAndUsage) {
  FakeRun run = fakeRun({}, "/os2");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.console,
            "hopdir 1.0 - change directory by abbreviations\n\r"
            "hopdir: changing to /abcdef/ghijklm enter:  c ab gh  or  c a jkl\n");
  EXPECT_TRUE(run.entered.empty());
}

TEST_F(Command, UsageShowsThePlatformSeparator) {
  files.separator = '\\';
  EXPECT_NE(fakeRun({}).console.find("changing to \\abcdef\\ghijklm enter:"), std::string::npos);
}

TEST_F(Command, SettlesTheStartAndTheFirstFragment) {
  struct Case {
    std::vector<std::string> args;
    const char* cwd;
    const char* out;
  };
  const Case cases[] = {
      {{"ab", "gh"}, "/os2/apps", "cd /abcdef/ghijklm"},  // the root, whatever is current
      {{".ab"}, "/os2/apps", "cd /os2/apps/abc"},
      {{"."}, "/os2/apps", "cd /os2/apps/abc"},    // empty fragment: first in listing order
      {{".", "ab"}, "/os2", "cd /os2/apps/abc"},   // the first level below is free
      {{".ab"}, "", "cd /abcdef"},                 // a "." start at the root
      {{"", "gh"}, "/os2", "cd /abcdef/ghijklm"},  // an empty argument is no "." start
      {{"..x"}, "/os2", "cd /os2/.x"},             // only one full stop goes
      {{"os", ".x"}, "/os2", "cd /os2/.x"},        // a later "." is an ordinary character
      {{".zz"}, "/os2", nullptr},
      {{"OS2", "APPS", "XAB"}, "", "cd /os2/apps/xab"},
  };
  for (const Case& c : cases) {
    FakeRun run = fakeRun(c.args, c.cwd);
    std::string what = c.args[0] + " from " + c.cwd;
    if (c.out != nullptr) {
      EXPECT_EQ(run.exitCode, 0) << what;
      EXPECT_EQ(run.out, c.out) << what;
    } else {
      EXPECT_EQ(run.exitCode, 1) << what;
      EXPECT_TRUE(run.console.starts_with("Sorry, similar names not found.")) << what;
    }
  }
}

// Once all is written the process ends at once, with workers still at work
// if need be; a run that searched nothing just returns.
TEST_F(Command, EndsTheProcessOnceTheSearchIsWritten) {
  EXPECT_EQ(fakeRun({"ab", "gh"}).exitCode, 0);
  EXPECT_EQ(terminal.endedWith, 0);
  terminal.endedWith = -1;
  EXPECT_EQ(fakeRun({"zzz"}).exitCode, 1);
  EXPECT_EQ(terminal.endedWith, 1);
  terminal.endedWith = -1;
  fakeRun({"--help"});
  EXPECT_EQ(terminal.endedWith, -1);
}

TEST_F(Command, DotStartListsTheCurrentDirectoryUnderItsOwnPath) {
  FakeRun run = fakeRun({".ab"}, "/os2/apps");
  EXPECT_EQ(run.entered, (std::vector<std::string>{"/os2/apps"}));
}

TEST_F(Command, DotStartNeverBacksUpAboveTheStart) {
  FakeRun run = fakeRun({".ghij"}, "/os2");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.console, "Sorry, similar names not found. Nothing in /os2 matches \"ghij\".");
}

TEST_F(Command, RejectsFragmentsWithSeparators) {
  const std::vector<std::vector<std::string>> cases = {
      {"ab\\gh"}, {"ab/gh"}, {".\\ab"}, {"ab", "c/d", "e\\f"}};
  for (const auto& args : cases) {
    FakeRun run = fakeRun(args);
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(run.console, "Use blank instead of backslash or slash!") << args[0];
  }
}

// Without its own path the listing of the current directory would be paired
// with the root's path.
TEST_F(Command, FailedQueryOfTheCurrentDirectoryIsReported) {
  terminal.cwdQueryFails = true;
  FakeRun run = fakeRun({".ab"}, "/os2/apps");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.console, "hopdir: current directory: No such file or directory");
}
