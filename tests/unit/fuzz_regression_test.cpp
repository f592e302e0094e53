// Cases the fuzz targets in fuzz/ found and the rest of the suite missed, each
// cut down to the smallest tree that still shows the fault.
#include <gtest/gtest.h>

#include "fake_test.h"

// After a dead end three levels down, the walk backs up over two levels that
// have no other candidate at once, to the first level's next candidate.
namespace {

class FuzzRegression : public FakeTest {};

}  // namespace

TEST_F(FuzzRegression, BacksUpOverSeveralExhaustedLevels) {
  fakeTree({"/a", "/b/c/d", "/e/f/g/h"});
  FakeRun run = fakeRun({"", "", "", ""});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "cd /e/f/g/h");
  EXPECT_EQ(run.console, "");
}

// A start from the current folder joins its components with the platform's
// separator, not with '/'.
TEST_F(FuzzRegression, CurrentFolderStartUsesThePlatformSeparator) {
  files.separator = '\\';
  fakeTree({"/os2/apps/abc"});
  FakeRun run = fakeRun({".ab"}, "/os2/apps");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "cd \\os2\\apps\\abc");
}
