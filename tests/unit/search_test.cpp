// The walk: depth first over the ranked lists, backing up when a level
// yields nothing, ending in exactly one of success or not-found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_test.h"

namespace {

const char* const NOT_FOUND = "Sorry, similar names not found.";

class Search : public FakeTest {};

}  // namespace

TEST_F(Search, FindsOneFragmentAtTheFirstLevel) {
  // The better match is listed second, so listing order alone would give the wrong folder.
  fakeTree({"/xab", "/abc"});
  FakeRun run = fakeRun({"ab"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "cd /abc");
  EXPECT_EQ(run.console, "");
}

TEST_F(Search, BacksUpWhenALevelYieldsNothing) {
  // apps and abcdef both match "a" at 1, so apps is tried first and must be given up when it holds
  // no "jkl". The fragments have no leading dot, so the search starts at the root although the
  // current folder is /bin.
  fakeTree({"/apps/x", "/abcdef/ghijklm", "/bin"});
  FakeRun run = fakeRun({"a", "jkl"}, "/bin");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "cd /abcdef/ghijklm");
  // The found directory itself is never entered.
  EXPECT_EQ(run.entered, (std::vector<std::string>{"", "/apps", "/abcdef"}));
}

TEST_F(Search, BacksUpOverTwoLevels) {
  // ka and kaa match at 1, xka at 2. Below /ka, kb matches "b" but holds nothing with "c"; /kaa
  // holds nothing with "b"; so the walk returns to the first level twice before /xka succeeds.
  fakeTree({"/ka/kb/nothing", "/kaa/zz", "/xka/abc/cat"});
  FakeRun run = fakeRun({"ka", "b", "c"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "cd /xka/abc/cat");
  EXPECT_EQ(run.entered,
            (std::vector<std::string>{"", "/ka", "/ka/kb", "/kaa", "/xka", "/xka/abc"}));
}

TEST_F(Search, FirstCompletePathWinsOverABetterDeeperMatch) {
  // "gh" is at 3 in xxgh and at 1 in /xab/gh, but ab outranks xab one level up, and positions are
  // compared within one level only.
  fakeTree({"/ab/xxgh", "/xab/gh"});
  EXPECT_EQ(fakeRun({"ab", "gh"}).out, "cd /ab/xxgh");
}

TEST_F(Search, ExhaustionSaysWhereAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> tree;
    std::vector<std::string> args;
    const char* where;
  };
  // The expected tails begin with a blank because they are appended to NOT_FOUND. The message
  // blames the deepest level that was reached: with {"ab", "gh"} both ab and xab were searched in
  // vain, hence "/ab or 1 other folder". In ".c" the dot picks the current folder as the start and
  // is not part of the fragment reported.
  const Case cases[] = {
      {"a file matches, no directory", {}, {"ab"}, " Nothing in / matches \"ab\"."},
      {"fragment longer than every name",
       {"/ab", "/abc"},
       {"abcd"},
       " Nothing in / matches \"abcd\". Did you mean \"abc\"?"},
      {"last level never matches",
       {"/ab/cd", "/xab/ef"},
       {"ab", "gh"},
       " Nothing in /ab or 1 other folder matches \"gh\"."},
      {"the fragment as typed, not lowercased",
       {"/ab/cd"},
       {"AB", "Gh"},
       " Nothing in /ab matches \"Gh\"."},
      {"a later level is not blamed when an earlier one matched nothing",
       {"/ab/cd"},
       {"zz", "cd"},
       " Nothing in / matches \"zz\"."},
      {"a current-folder start", {"/ab/cd"}, {".c"}, " Nothing in / matches \"c\"."},
  };
  for (const Case& c : cases) {
    // Trees add up otherwise, and a folder from an earlier case could match in a later one.
    fakeReset();
    fakeTree(c.tree);
    // Present in every case: a file whose name matches must be neither found nor offered as a
    // close name.
    fakeAdd("/abfile", FakeKind::File);
    FakeRun run = fakeRun(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.console, NOT_FOUND + std::string(c.where)) << c.what;
  }
}

TEST_F(Search, TriesEveryCandidateOfTheFirstLevel) {
  std::vector<std::string> tree;
  // Together with d150 this makes 151 first-level folders, and only the last leads to the target.
  // The failing search has therefore looked in 151 sub folders, reported as the first and 150
  // others.
  for (int i = 0; i < 150; ++i) tree.push_back("/d" + std::to_string(i) + "/sub");
  tree.push_back("/d150/sub/target");
  fakeTree(tree);
  FakeRun found = fakeRun({"d", "s", "targ"});
  EXPECT_EQ(found.out, "cd /d150/sub/target");
  FakeRun missing = fakeRun({"d", "s", "none"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.console,
            std::string(NOT_FOUND) + " Nothing in /d0/sub or 150 other folders matches \"none\".");
}

TEST_F(Search, LinksLeadWhereTheyPointUnderTheirOwnName) {
  fakeTree({"/elsewhere/target"});
  fakeAdd("/bin/tofile", FakeKind::Link, "/bin/file");
  fakeAdd("/bin/file", FakeKind::File);
  fakeAdd("/bin/todir", FakeKind::Link, "/elsewhere");
  fakeAdd("/bin/dangling", FakeKind::Link, "/missing");
  // tofile and todir both match "to" at 1, but tofile leads to a file and is dropped. The path
  // printed keeps the link's name, not /elsewhere.
  EXPECT_EQ(fakeRun({"bin", "to", "targ"}).out, "cd /bin/todir/target");
  EXPECT_EQ(fakeRun({"bin", "tofi"}).console,
            std::string(NOT_FOUND) + " Nothing in /bin matches \"tofi\". Did you mean \"todir\"?");
  EXPECT_EQ(fakeRun({"bin", "dang"}).console,
            std::string(NOT_FOUND) + " Nothing in /bin matches \"dang\".");
}

// A folder that cannot be entered must not be listed in its stead: the names
// of the folder the process stayed in would come out under the wrong path.
TEST_F(Search, DirectoryThatCannotBeEnteredYieldsNothing) {
  // /bin is the bait: if the names of the root were listed in place of /secret, "bin" would be
  // found and /secret/bin printed, a folder that does not exist.
  fakeTree({"/secret/inside", "/bin"});
  fakeDir("/secret").enterable = false;
  FakeRun run = fakeRun({"sec", "bin"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.console,
            std::string(NOT_FOUND) + " Nothing in / that matches \"sec\" could be entered.");

  // Added to the same tree: a folder that cannot be entered is passed over and the walk goes on to
  // the next match.
  fakeTree({"/secret2/bin"});
  EXPECT_EQ(fakeRun({"sec", "bin"}).out, "cd /secret2/bin");
}

TEST_F(Search, DirectoryThatCannotBeListedYieldsNothing) {
  fakeTree({"/locked/bin", "/open/bin"});
  fakeDir("/locked").listable = false;
  EXPECT_EQ(fakeRun({"o", "bin"}).out, "cd /open/bin");
}

TEST_F(Search, NamesWithBlanksAreWrittenUnquoted) {
  fakeTree({"/my docs/old letters"});
  EXPECT_EQ(fakeRun({"y d", "LET"}).out, "cd /my docs/old letters");
}

TEST_F(Search, NoLimitOnDepthOrFragments) {
  // The current folder is 20 levels deep and the fragments lead 20 further, one each. Only the
  // first has the leading dot that starts the search there.
  std::string start;
  for (int i = 0; i < 20; ++i) start += "/s" + std::to_string(i);
  std::string target = start;
  std::vector<std::string> args;
  for (int i = 0; i < 20; ++i) {
    target += "/t" + std::to_string(i);
    args.push_back((i == 0 ? ".t" : "t") + std::to_string(i));
  }
  fakeTree({target});
  FakeRun run = fakeRun(args, start);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "cd " + target);
}

TEST_F(Search, FailedWriteToStandardOutputIsAFailure) {
  fakeTree({"/ab"});
  terminal.stdoutFailure = "No space left on device";
  FakeRun run = fakeRun({"ab"});
  // The path was found, but the caller never received it, so the run must not report success.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.console, "hopdir: write to standard output: No space left on device");
}
