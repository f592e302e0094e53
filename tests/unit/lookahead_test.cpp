// The walk with worker threads on the fake file system: whatever the tree,
// the threads and the descriptors, the command says byte for byte what it
// says on one thread; and the workers do take part.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "fake_test.h"

namespace {

class Lookahead : public FakeTest {
 protected:
  // The run on one thread, then with `threads` from the first folder
  // listed, and `maxOpen` folders open at once among all of them.
  void expectSameOnThreads(const std::vector<std::string>& args, unsigned threads,
                           std::size_t maxOpen, const std::string& what,
                           const std::string& cwd = "") {
    files.recordEntered = false;
    files.maxOpen = maxOpen;
    files.threads = 1;
    terminal.variables = {{"HOPDIR_THREADS", "1"}};
    FakeRun one = fakeRun(args, cwd);
    files.threads = threads;
    terminal.variables = {{"HOPDIR_THREADS", std::to_string(threads)},
                          {"HOPDIR_PARALLEL_AFTER", "0"}};
    FakeRun many = fakeRun(args, cwd);
    EXPECT_EQ(many.exitCode, one.exitCode) << what;
    EXPECT_EQ(many.out, one.out) << what;
    EXPECT_EQ(many.console, one.console) << what;
  }

  void expectSameEverywhere(const std::vector<std::string>& args, const std::string& what,
                            const std::string& cwd = "") {
    for (unsigned threads : {2u, 4u, 9u}) {
      // Where threads share few descriptors, fewer of them walk.
      for (std::size_t maxOpen : {SIZE_MAX, std::size_t{60}, std::size_t{30}}) {
        std::vector<std::string> list{"--list"};
        list.insert(list.end(), args.begin(), args.end());
        std::string at = what + ", " + std::to_string(threads) + " threads, " +
                         (maxOpen == SIZE_MAX ? std::string("any") : std::to_string(maxOpen)) +
                         " open";
        expectSameOnThreads(args, threads, maxOpen, at, cwd);
        expectSameOnThreads(list, threads, maxOpen, at + ", --list", cwd);
      }
    }
  }
};

}  // namespace

// Most of the work lies below one first-level folder, and most of that
// below one of its folders again, with links among them that lead back up
// and across.
TEST_F(Lookahead, SaysWhatOneThreadSaysOnADominantSubtree) {
  for (int i = 0; i < 4; ++i) fakeTree({"/small" + std::to_string(i) + "/r/s"});
  for (int p = 0; p < 6; ++p) {
    for (int q = 0; q < 12; ++q) {
      std::string at = "/big/p" + std::to_string(p) + "/q" + std::to_string(q);
      fakeTree({at + "/r1", at + "/r2/s" + std::to_string(q)});
    }
  }
  fakeTree({"/big/p5/q11/r2/zz"});
  fakeAdd("/big/p3/up", FakeKind::Link, "/big");
  fakeAdd("/big/p4/q2/self", FakeKind::Link, "/big/p4/q2");
  fakeAdd("/big/p1/across", FakeKind::Link, "/big/p5");
  const struct {
    std::vector<std::string> args;
    const char* what;
  } cases[] = {
      {{"", "p", "q", "r", "zz"}, "first path, late"},
      {{"b", "p", "", "r"}, "every path"},
      {{"b", "p", "", "", "s"}, "through links"},
      {{"", "", "", "", "", "nothing"}, "not found, the message with its count"},
      {{"", "p", "", "", "", "", "", "zz"}, "link loops, a late path"},
  };
  for (const auto& c : cases) expectSameEverywhere(c.args, c.what);
}

// Folders that do not answer, among many that do: each is named once, in
// trial order, whichever thread gave up on it, and yields nothing.
TEST_F(Lookahead, NamesSkippedFoldersInTrialOrderOnEveryThread) {
  std::vector<std::string> tree;
  for (int i = 0; i < 20; ++i) tree.push_back("/a" + std::to_string(i) + "/b/c");
  tree.push_back("/a17/b/c/zz");
  fakeTree(tree);
  for (const char* dead : {"/a3", "/a9/b", "/a12/b/c", "/a17/b/c/zz"}) {
    fakeDir(dead).answers = false;
  }
  files.threads = 1;
  terminal.variables = {{"HOPDIR_THREADS", "1"}};
  FakeRun run = fakeRun({"--list", "a", "b", ""});
  EXPECT_EQ(run.console,
            "hopdir: /a3: no answer in 1 s; skipped\n"
            "hopdir: /a9/b: no answer in 1 s; skipped\n"
            "hopdir: /a12/b/c: no answer in 1 s; skipped\n");
  EXPECT_EQ(run.out.find("/a12/b/c\n"), std::string::npos);
  expectSameEverywhere({"a", "b", "c", "zz"}, "skipped on the way, the path skipped too");
  expectSameEverywhere({"a", "b", ""}, "skipped on the way");
}

// A wide first level, every folder entered; the path is in the last one.
TEST_F(Lookahead, SaysWhatOneThreadSaysOnAWideLevel) {
  std::vector<std::string> tree;
  for (int i = 0; i < 300; ++i) tree.push_back("/w" + std::to_string(i) + "/x");
  tree.push_back("/w299/x/zz");
  fakeTree(tree);
  expectSameEverywhere({"w", "x", "zz"}, "wide, found last");
  expectSameEverywhere({"w", "zzq"}, "wide, not found");
}

// A worker that cannot open what it needs gives the rest of its range back
// to the search's thread, which walks it with descriptors of its own.
TEST_F(Lookahead, WorkersShortOfDescriptorsGiveTheirRangesBack) {
  std::vector<std::string> tree;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 6; ++j) {
      tree.push_back("/a" + std::to_string(i) + "/b" + std::to_string(j) + "/c");
    }
  }
  tree.push_back("/a11/b5/c/zz");
  fakeTree(tree);
  fakeAdd("/a3/b1/up", FakeKind::Link, "/a3");
  for (std::size_t each : {1, 2, 3}) {
    files.workerMaxOpen = each;
    std::string what = std::to_string(each) + " open on each worker";
    expectSameOnThreads({"", "b", "c", "zz"}, 4, SIZE_MAX, what);
    expectSameOnThreads({"--list", "", "", ""}, 4, SIZE_MAX, what + ", --list");
    expectSameOnThreads({"", "", "", "nothing"}, 4, SIZE_MAX, what + ", not found");
  }
}

TEST_F(Lookahead, WorkersTakePartInABigWalk) {
  std::vector<std::string> tree;
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 20; ++j)
      tree.push_back("/a" + std::to_string(i) + "/b" + std::to_string(j));
  }
  fakeTree(tree);
  files.threads = 4;
  terminal.variables = {{"HOPDIR_THREADS", "4"}, {"HOPDIR_PARALLEL_AFTER", "0"}};
  FakeRun run = fakeRun({"", "", "zz"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_GT(files.workersEntered, 0u);
  EXPECT_EQ(files.workersPrepared, 1u);
}

// Work is handed out only to threads that want it: a chain has nothing to
// share, and starts none.
TEST_F(Lookahead, AChainStartsNoThreads) {
  std::string chain;
  std::vector<std::string> args;
  for (int i = 0; i < 30; ++i) {
    chain += "/c";
    args.push_back("c");
  }
  fakeTree({chain});
  files.threads = 8;
  terminal.variables = {{"HOPDIR_THREADS", "8"}, {"HOPDIR_PARALLEL_AFTER", "0"}};
  EXPECT_EQ(fakeRun(args).out, "cd " + chain);
  EXPECT_EQ(files.workersEntered, 0u);
}

// Unless told otherwise, threads help once the walk has met its first dead
// end, where it branches, however small the walk: a jump whose first tries
// lead straight to its path starts none, though it branches.
TEST_F(Lookahead, ThreadsHelpFromTheFirstDeadEndUnlessToldOtherwise) {
  fakeTree({"/a1/b1", "/a2/b1", "/a3/b1", "/a4/b1"});
  files.threads = 4;
  FakeRun run = fakeRun({"", "", "zz"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_GT(files.workersEntered, 0u);
  files.workersEntered = 0;
  EXPECT_EQ(fakeRun({"a", "b"}).out, "cd /a1/b1");
  EXPECT_EQ(files.workersEntered, 0u) << "found at the first tries";
  terminal.variables = {{"HOPDIR_PARALLEL_AFTER", "0"}};
  EXPECT_EQ(fakeRun({"a", "b"}).out, "cd /a1/b1");
  EXPECT_GT(files.workersEntered, 0u) << "asked for from the first branch";
  files.workersEntered = 0;
  terminal.variables = {{"HOPDIR_PARALLEL_AFTER", "500"}};
  fakeRun({"", "", "zz"});
  EXPECT_EQ(files.workersEntered, 0u) << "asked for after 500 folders";
}

// One thread per CPU, unless the walk waits on the device: then more, each
// with a descriptor table of its own, and what they say is what one says;
// a short walk, of a few dozen folders, gets them too (the tree grows from
// 6 x 6 to 40 x 40).
TEST_F(Lookahead, MoreThreadsThanCPUsOnlyWhileTheWalkWaitsOnTheDevice) {
  for (int side : {6, 40}) {
    std::vector<std::string> tree;
    for (int i = 0; i < side; ++i) {
      for (int j = 0; j < side; ++j)
        tree.push_back("/a" + std::to_string(i) + "/b" + std::to_string(j));
    }
    fakeTree(tree);
    files.threads = 1;
    files.ownTables = false;
    files.waitsOnDevice = false;
    terminal.variables = {{"HOPDIR_THREADS", "1"}};
    FakeRun one = fakeRun({"", "", "zz"});
    terminal.variables.clear();
    files.threads = 2;
    files.ownTables = true;
    for (bool waits : {false, true}) {
      files.waitsOnDevice = waits;
      files.workersEntered = 0;
      FakeRun many = fakeRun({"", "", "zz"});
      EXPECT_EQ(many.exitCode, one.exitCode) << side << waits;
      EXPECT_EQ(many.console, one.console) << side << waits;
      if (waits) {
        EXPECT_GT(files.workersEntered, 1u) << side;
        EXPECT_LE(files.workersEntered, 7u) << side << ": four threads per CPU in all";
      } else {
        EXPECT_EQ(files.workersEntered, 1u) << side;
      }
    }
  }
}

namespace {

class LookaheadOnLateSubtrees : public FakeTest {
 protected:
  // Twenty first-level subtrees; the paths lie in late ones, some only
  // through links, so that what workers find ahead must wait its turn.
  void SetUp() override {
    for (int i = 1; i <= 20; ++i) {
      std::string n = std::to_string(i);
      fakeTree({"/t/a" + n + "/b1/c1", "/t/a" + n + "/b2", "/t/xa" + n + "/b" + n});
    }
    fakeTree({"/t/a17/b2/zz", "/t/a5/bz/zz", "/t/other/zz"});
    fakeAdd("/t/a3/b3", FakeKind::Link, "/t/other");
    fakeAdd("/t/la1", FakeKind::Link, "/t/a17");
    fakeAdd("/t/a9/b9", FakeKind::Link, "/t/a9");
    fakeAdd("/t/a11/b11", FakeKind::Link, "/t/missing");
    fakeAdd("/t/a12/b12", FakeKind::File);
  }

  // The run with `threads` walking, workers from the first folder listed.
  FakeRun runThreaded(const std::vector<std::string>& args, unsigned threads) {
    files.threads = threads;
    terminal.variables["HOPDIR_PARALLEL_AFTER"] = "0";
    FakeRun run = fakeRun(args, "/t");
    files.threads = 1;
    terminal.variables.clear();
    return run;
  }
};

}  // namespace

TEST_F(LookaheadOnLateSubtrees, WritesAndSaysWhatOneThreadDoes) {
  const std::vector<std::vector<std::string>> cases = {
      {".a", "b", "zz"},           // the first path, in a late subtree
      {"-l", ".a", "b"},           // every path in trial order
      {"-l", ".a", "b", "c"},      // every path, through links
      {"-l", ".a", "b", "zz"},     // paths only through links
      {".a", "b", "nothing"},      // a failing walk says where it looked
      {".a", "b", "c", "nothing"}  // the same, deeper
  };
  for (std::size_t maxOpen : {SIZE_MAX, std::size_t{12}, std::size_t{5}}) {
    for (const auto& args : cases) {
      files.maxOpen = maxOpen;
      FakeRun one = fakeRun(args, "/t");
      for (unsigned threads : {2u, 5u}) {
        std::size_t entered = files.workersEntered;
        FakeRun many = runThreaded(args, threads);
        std::string what = args[1] + " " + args[2] + ", " + std::to_string(threads) + " threads, " +
                           std::to_string(maxOpen) + " open";
        EXPECT_EQ(many.exitCode, one.exitCode) << what;
        EXPECT_EQ(many.out, one.out) << what;
        EXPECT_EQ(many.console, one.console) << what;
        if (maxOpen == SIZE_MAX) {
          EXPECT_GT(files.workersEntered, entered) << what;
        }
      }
    }
  }
  EXPECT_EQ(files.openNow, 0u) << "every folder closed";
}

// A file system that serves one thread (Windows') gets no workers, however
// many are asked for; others get no more than they allow.
TEST_F(LookaheadOnLateSubtrees, NeverMoreThreadsThanTheFileSystemAllows) {
  terminal.variables = {{"HOPDIR_THREADS", "9"}, {"HOPDIR_PARALLEL_AFTER", "0"}};
  for (unsigned allowed : {1u, 3u}) {
    files.threads = allowed;
    files.workersEntered = 0;
    FakeRun run = fakeRun({"-l", ".a", "b"}, "/t");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(files.workersEntered, allowed - 1) << allowed << " allowed";
  }
}

// A search from a folder below one that may not be entered: the walk goes
// down from the folder it holds open, and so must the workers, however
// the path from the root would resolve.
TEST_F(Lookahead, WorkersGoDownFromTheStartNotFromTheRoot) {
  fakeTree({"/q/s/a/x", "/q/s/b/y", "/q/s/c/x"});
  fakeDir("/q").enterable = false;
  expectSameEverywhere({".", "zz"}, "not found below a closed folder", "/q/s");
  expectSameEverywhere({".", "y"}, "found below a closed folder", "/q/s");
}

namespace {

// 8 x 8 x 8 x 4 folders.
std::vector<std::string> evenTree() {
  std::vector<std::string> tree;
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      for (int c = 0; c < 8; ++c) {
        for (int d = 0; d < 4; ++d) {
          tree.push_back("/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" +
                         std::to_string(c) + "/d" + std::to_string(d));
        }
      }
    }
  }
  return tree;
}

}  // namespace

// Allocations that fail on workers (here, thrown where a worker opens a
// folder): the worker hands its walk, as it stands, to the search's thread,
// and the answer is what one thread gives; short of memory on the search's
// thread itself, the workers end and the step is tried again.
TEST_F(Lookahead, ThreadsShortOfMemoryAnswerAsOneThreadDoes) {
  fakeTree(evenTree());
  fakeAdd("/a3/b2/up", FakeKind::Link, "/a3");
  const std::vector<std::vector<std::string>> cases = {
      {"--list", "", "", "", ""}, {"", "", "", "zz"}, {"", "b", "c7", "d3"}};
  const std::thread::id command = std::this_thread::get_id();
  for (int every : {1, 3, 17}) {
    for (bool onCommand : {false, true}) {
      for (const auto& args : cases) {
        files.onOpen = nullptr;
        files.threads = 1;
        terminal.variables = {{"HOPDIR_THREADS", "1"}};
        FakeRun one = fakeRun(args);
        std::atomic<int> workerOpens{0};
        bool armed = onCommand;  // once: with the workers gone, this thread has the memory
        files.onOpen = [&](const std::string&) {
          if (std::this_thread::get_id() != command) {
            if (++workerOpens % every == 0) throw std::bad_alloc();
          } else if (armed && workerOpens > 0) {
            armed = false;
            throw std::bad_alloc();
          }
        };
        files.threads = 4;
        terminal.variables = {{"HOPDIR_THREADS", "4"}, {"HOPDIR_PARALLEL_AFTER", "0"}};
        FakeRun many = fakeRun(args);
        std::string what = args[3] + ", every " + std::to_string(every) + " on workers" +
                           (onCommand ? ", once on the command's thread" : "");
        EXPECT_EQ(many.exitCode, one.exitCode) << what;
        EXPECT_TRUE(many.out == one.out)
            << what << ": " << many.out.size() << " bytes written, want " << one.out.size();
        EXPECT_EQ(many.console, one.console) << what;
      }
    }
  }
  files.onOpen = nullptr;
}

// Workers with descriptor tables of their own, and few descriptors on the
// search's thread, which walks ranges above walks of its own: under any
// limit where one thread answers, threads answer the same, every run.
TEST_F(Lookahead, FewDescriptorsOnTheSearchsThreadAnswerAsOneThreadDoes) {
  fakeTree(evenTree());
  files.ownTables = true;
  for (std::size_t limit : {2, 3, 4, 6}) {
    files.maxOpen = limit;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"", "", "zz"}, {"--list", "", "", ""}}) {
      files.threads = 1;
      terminal.variables = {{"HOPDIR_THREADS", "1"}};
      FakeRun one = fakeRun(args);
      if (one.console.rfind("hopdir: ", 0) == 0) continue;  // one thread cannot answer
      for (int run = 0; run < 10; ++run) {
        files.threads = 4;
        terminal.variables = {{"HOPDIR_THREADS", "4"}, {"HOPDIR_PARALLEL_AFTER", "0"}};
        FakeRun many = fakeRun(args);
        std::string what =
            std::to_string(limit) + " open, " + args[0] + ", run " + std::to_string(run);
        ASSERT_EQ(many.exitCode, one.exitCode) << what << ": " << many.console;
        ASSERT_TRUE(many.out == one.out) << what << " [" << many.console << "] " << many.exitCode
                                         << " " << many.out.size() << "/" << one.out.size();
        ASSERT_EQ(many.console, one.console) << what;
      }
    }
  }
}

// Every folder with links to itself and its parent: a failing search goes
// round the loops up to the kernel's limit. Threads open no more than three
// times the folders one thread does, and say the same.
TEST_F(Lookahead, LoopsOfLinksCostThreadsLittleMoreThanOneThread) {
  std::vector<std::string> folders{""};
  for (int i = 0; i < 16; ++i) {
    std::string top = "/a" + std::to_string(i);
    folders.push_back(top);
    for (int j = 0; j < 16; ++j) folders.push_back(top + "/a" + std::to_string(j));
  }
  fakeTree(std::vector<std::string>(folders.begin() + 1, folders.end()));
  for (const std::string& f : folders) {
    fakeAdd(f + "/as", FakeKind::Link, f.empty() ? "/" : f);
    fakeAdd(f + "/au", FakeKind::Link, f.empty() ? "/" : f.substr(0, f.rfind('/')));
  }
  std::vector<std::string> args(14, "a");
  args.push_back("zz");
  files.threads = 1;
  terminal.variables = {{"HOPDIR_THREADS", "1"}};
  FakeRun one = fakeRun(args);
  files.threads = 6;
  terminal.variables = {{"HOPDIR_THREADS", "6"}};
  FakeRun many = fakeRun(args);
  EXPECT_EQ(many.exitCode, one.exitCode);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.console, one.console);
  EXPECT_LE(many.entered.size(), 3 * one.entered.size());
  EXPECT_GT(one.entered.size(), 500u) << "big enough for workers to start";
}
