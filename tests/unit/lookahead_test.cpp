// The walk ahead on worker threads, on the fake: what it writes and says is
// byte for byte what one thread writes and says, and it never runs more
// threads than the file system allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_test.h"

namespace {

class Lookahead : public FakeTest {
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

TEST_F(Lookahead, WritesAndSaysWhatOneThreadDoes) {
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
TEST_F(Lookahead, NeverMoreThreadsThanTheFileSystemAllows) {
  terminal.variables = {{"HOPDIR_THREADS", "9"}, {"HOPDIR_PARALLEL_AFTER", "0"}};
  for (unsigned allowed : {1u, 3u}) {
    files.threads = allowed;
    files.workersEntered = 0;
    FakeRun run = fakeRun({"-l", ".a", "b"}, "/t");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(files.workersEntered, allowed - 1) << allowed << " allowed";
  }
}
