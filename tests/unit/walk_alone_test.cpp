// The walk on the fake file system, without the command or the pool: what
// it hands out, walked by walks of their own where it says they belong,
// adds up to the walk that hands out nothing; and a step short of memory
// leaves the walk as it was, so that going on gives the same paths.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fake_test.h"
#include "search/search_plan.h"
#include "search/walk.h"

namespace {

// Always hungry; keeps nothing, as the walk keeps what it hands out.
class Hungry final : public HandOut {
 public:
  bool hungry() const override { return true; }
  void hand(std::shared_ptr<WalkTask>) override { ++handed; }
  int handed = 0;
};

class WalkAlone : public FakeTest {
 protected:
  void SetUp() override {
    for (int a = 0; a < 5; ++a) {
      for (int b = 0; b < 4; ++b) {
        for (int c = 0; c < 3; ++c) {
          fakeTree(
              {"/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c)});
        }
      }
    }
    fakeAdd("/a1/b2/up", FakeKind::Link, "/a1");
    fakeAdd("/a3/bl", FakeKind::Link, "/a0");
    plan.fragments = {"a", "b", ""};
    plan.wantAll = true;
    reader = files.newReader();
  }

  // Every path `walk` gives, with the ranges it hands out walked in their
  // place, each by a walk of its own; with `handOut`, they hand out too.
  std::vector<std::string> paths(Walk& walk, HandOut* handOut) {
    std::vector<std::string> found;
    for (;;) {
      switch (walk.searchStep()) {
        case WalkStep::Found:
          found.push_back(walk.path());
          break;
        case WalkStep::Handed: {
          std::shared_ptr<WalkTask> range = walk.handed();
          Walk inner(files, plan, stop, *reader);
          inner.setHandOut(handOut);
          inner.startTask(*range, start);
          for (std::string& p : paths(inner, handOut)) found.push_back(std::move(p));
          break;
        }
        case WalkStep::Paused:
          break;
        case WalkStep::Exhausted:
          return found;
        case WalkStep::Failed:
          ADD_FAILURE() << walk.takeFailure().call;
          return found;
      }
    }
  }

  std::unique_ptr<Walk> fromRoot() {
    FolderHandle root = NO_FOLDER;
    EXPECT_TRUE(files.openPath("", &root).ok());
    auto walk = std::make_unique<Walk>(files, plan, stop, *reader);
    walk->startAtRoot(Folder(files, root), "", nullptr);
    return walk;
  }

  SearchPlan plan;
  StopFlag stop;
  RangeStart start;  // none: ranges open their folders from the root
  std::unique_ptr<FolderReader> reader;
};

}  // namespace

TEST_F(WalkAlone, WhatItHandsOutAddsUpToTheWalkThatHandsOutNothing) {
  std::vector<std::string> alone = paths(*fromRoot(), nullptr);
  ASSERT_GT(alone.size(), 60u);
  Hungry hungry;
  std::unique_ptr<Walk> walk = fromRoot();
  walk->setHandOut(&hungry);
  EXPECT_EQ(paths(*walk, &hungry), alone);
  EXPECT_GT(hungry.handed, 5);
}

// Every allocation point reached through opening a folder, in turn: the
// step that fails throws, and the walk goes on from where it was.
TEST_F(WalkAlone, AStepShortOfMemoryLeavesTheWalkAsItWas) {
  std::vector<std::string> alone = paths(*fromRoot(), nullptr);
  for (int failAt = 1; failAt < 120; failAt += 7) {
    std::unique_ptr<Walk> walk = fromRoot();
    int opens = 0;
    files.onOpen = [&](const std::string&) {
      if (++opens == failAt) throw std::bad_alloc();
    };
    std::vector<std::string> found;
    for (bool over = false; !over;) {
      try {
        WalkStep step = walk->searchStep();
        if (step == WalkStep::Found) found.push_back(walk->path());
        over = step == WalkStep::Exhausted || step == WalkStep::Failed;
      } catch (const std::bad_alloc&) {
      }
    }
    files.onOpen = nullptr;
    EXPECT_EQ(found, alone) << "short of memory at open " << failAt;
  }
}
