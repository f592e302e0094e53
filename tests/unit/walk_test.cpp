// What the walk does when the tree fights back: renames under way, too few
// descriptors, link loops, routes the kernel would refuse, folders the caller
// may not enter, and failures that must be reported rather than taken for
// "not found".
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fake_test.h"

namespace {

const char* const NOT_FOUND = "Sorry, similar names not found.";

class Walk : public FakeTest {};

// n copies of a fragment, the first with the "." of a current-folder start.
std::vector<std::string> fromHere(const std::string& first, const std::string& rest, int n) {
  std::vector<std::string> args{first};
  args[0].insert(0, ".");
  args.insert(args.end(), n, rest);
  return args;
}

}  // namespace

// The names were seen under /a, but /a is renamed while the walk is inside
// it: /a/q/r never existed, so it must not be printed.
TEST_F(Walk, RenameDuringTheWalkNeverPrintsAPathThatDoesNotLeadThere) {
  fakeTree({"/a/q"});
  files.onOpen = [this](const std::string& path) {
    if (path != "/a") return;
    fakeRename("/a", "/z");
    fakeTree({"/z/q/r"});
  };
  FakeRun run = fakeRun({"a", "q", "r"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.console,
            std::string(NOT_FOUND) + " Nothing in /a/q that matches \"r\" could be entered.");
}

TEST_F(Walk, RenamedResultIsSkippedForTheNextCandidate) {
  fakeTree({"/a/q", "/b/q"});
  files.onOpen = [this](const std::string& path) {
    if (path == "/a") fakeRename("/a/q", "/a/moved");
  };
  EXPECT_EQ(fakeRun({"", "q"}).out, "cd /b/q");
}

TEST_F(Walk, FewDescriptorsLimitNeitherDepthNorBacktracking) {
  std::string chain;
  std::vector<std::string> args;
  for (int i = 0; i < 17; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'c');
    chain.append("/").append(name);
    args.push_back(name);
  }
  // Dead ends at every depth, so the walk must back up to folders it closed.
  std::vector<std::string> tree;
  std::string at;
  for (int i = 0; i < 16; ++i) {
    at.append("/c").append(std::to_string(i));
    tree.push_back(at + "x/dead");
  }
  fakeTree(tree);
  fakeTree({chain});
  files.maxOpen = 3;
  FakeRun run = fakeRun(args);
  EXPECT_EQ(run.out, "cd " + chain);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_LE(files.openPeak, 3u);
}

TEST_F(Walk, DescriptorsThatCannotBeFreedAreReportedNotTakenForNotFound) {
  fakeTree({"/a/b"});
  files.maxOpen = 1;
  FakeRun run = fakeRun({"a", "b"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.console, "hopdir: open /a: Too many open files");
}

TEST_F(Walk, FailuresOtherThanNothingThereAreReported) {
  struct Case {
    const char* what;
    void (*set)(FakeWorld&);
    const char* console;
  };
  const Case cases[] = {
      {"open", [](FakeWorld& w) { w.fakeDir("/a").openFailure = "Input/output error"; },
       "hopdir: open /a: Input/output error"},
      {"list", [](FakeWorld& w) { w.fakeDir("/a").listFailure = "Input/output error"; },
       "hopdir: list /a: Input/output error"},
      {"list the start", [](FakeWorld& w) { w.fakeDir("").listFailure = "Cannot allocate memory"; },
       "hopdir: list /: Cannot allocate memory"},
  };
  for (const Case& c : cases) {
    fakeReset();
    fakeTree({"/a/b", "/ab/b"});
    c.set(*this);
    FakeRun run = fakeRun({"a", "b"});
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.console, c.console) << c.what;
  }
}

// Two links back to their own folder: without remembering failed subtrees
// the walk would try 2^23 routes.
TEST_F(Walk, LinkLoopsCostTimeLinearInTheFragments) {
  fakeTree({"/loop"});
  fakeAdd("/loop/a1", FakeKind::Link, "/loop");
  fakeAdd("/loop/a2", FakeKind::Link, "/loop");
  fakeAdd("/loop/a3", FakeKind::Link, "/loop");
  std::vector<std::string> args = fromHere("a", "a", 22);
  args.push_back("zz");
  FakeRun run = fakeRun(args, "/loop");
  EXPECT_TRUE(run.console.starts_with(NOT_FOUND)) << run.console;
  EXPECT_TRUE(run.console.ends_with(" matches \"zz\".")) << run.console;
  EXPECT_LT(run.entered.size(), 500u);
}

// Dozens of folders, each with links to "." and "..": many more subtrees
// fail than any fixed table holds, and one that is forgotten is searched
// again from the start, which doubles the time with every fragment. The
// bound is a few times what the walk needs; the throw ends a walk that has
// lost count long before it would end by itself.
TEST_F(Walk, ManyLinkLoopsStillCostPolynomialTime) {
  for (int i = 0; i < 32; ++i) {
    std::string dir = "/t/f" + std::to_string(i);
    fakeTree({dir});
    fakeAdd(dir + "/s", FakeKind::Link, dir);
    fakeAdd(dir + "/p", FakeKind::Link, "/t");
  }
  constexpr std::size_t BOUND = 400000;
  std::size_t opened = 0;
  files.recordEntered = false;
  files.onOpen = [&opened](const std::string&) {
    if (++opened > BOUND) throw std::runtime_error("the walk searches failed subtrees again");
  };
  std::vector<std::string> args = fromHere("", "", 44);
  args.push_back("zz");
  FakeRun run = fakeRun(args, "/t");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.console.starts_with(NOT_FOUND)) << run.console;
}

TEST_F(Walk, LinkLoopsKeepTheFirstPathInTrialOrder) {
  fakeTree({"/loop/zz-b"});
  fakeAdd("/loop/a1", FakeKind::Link, "/loop");
  fakeAdd("/loop/a2", FakeKind::Link, "/loop");
  std::vector<std::string> args = fromHere("a", "a", 2);
  args.push_back("zz");
  EXPECT_EQ(fakeRun(args, "/loop").out, "cd /loop/a1/a1/a1/zz-b");
}

// The kernel follows at most 40 links in one path.
TEST_F(Walk, RouteThroughMoreThanFortyLinksYieldsNothing) {
  fakeTree({"/x"});
  fakeAdd("/x/X11", FakeKind::Link, "/x");
  FakeRun forty = fakeRun(fromHere("X1", "x1", 39), "/x");
  std::string want = "cd /x";
  for (int i = 0; i < 40; ++i) want += "/X11";
  EXPECT_EQ(forty.out, want);
  FakeRun more = fakeRun(fromHere("X1", "x1", 40), "/x");
  EXPECT_EQ(more.exitCode, 1);
  EXPECT_TRUE(more.console.starts_with(NOT_FOUND)) << more.console;
}

TEST_F(Walk, LastFolderTheCallerMayNotEnterLosesToOneTheyMay) {
  fakeTree({"/proj", "/xproj"});
  fakeDir("/proj").enterable = false;
  EXPECT_EQ(fakeRun({"proj"}).out, "cd /xproj");
}

TEST_F(Walk, EmptyRootIsNotFoundAtOnce) {
  FakeRun run = fakeRun({"ab"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.console, std::string(NOT_FOUND) + " Nothing in / matches \"ab\".");
  // The walk's, then once more for the closest names.
  EXPECT_EQ(run.entered, (std::vector<std::string>{"", ""}));
}

TEST_F(Walk, EmptyArgumentVectorShowsTheUsage) {
  char* argv[] = {nullptr};
  EXPECT_EQ(commandMain(files, terminal, 0, argv), 1);
  EXPECT_NE(terminal.console.find("enter:  c ab gh"), std::string::npos);
  EXPECT_EQ(terminal.out, "");
}
