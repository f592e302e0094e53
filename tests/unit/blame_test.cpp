// Where a failed search gave up, from what walks saw, alone: seen in parts
// and merged in trial order it says what one walk seeing it all says, and a
// folder reached through links counts once however many routes lead to it.
#include "search/blame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Look {
  std::size_t fragment;
  std::string folder;
  int linked;  // its identity's index when reached through links, else -1
  bool matched;
};

void see(Blame& blame, const Look& look) {
  FolderId id{7, static_cast<std::uint64_t>(look.linked)};
  blame.lookedFor(look.fragment, look.folder, look.linked >= 0 ? &id : nullptr);
  if (look.matched) blame.matched(look.fragment);
}

void expectSame(const SearchBlame& got, const SearchBlame& want, const std::string& what) {
  EXPECT_EQ(got.any, want.any) << what;
  EXPECT_EQ(got.fragment, want.fragment) << what;
  EXPECT_EQ(got.folder, want.folder) << what;
  EXPECT_EQ(got.otherFolders, want.otherFolders) << what;
  EXPECT_EQ(got.matched, want.matched) << what;
}

}  // namespace

TEST(Blame, PartsMergedInTrialOrderSayWhatOneWalkSays) {
  const std::vector<Look> looks = {
      {0, "/", -1, true},    {1, "/a", -1, true},   {2, "/a/b", -1, false},
      {1, "/c", -1, true},   {2, "/c/l", 4, false}, {2, "/c/l/l", 4, false},
      {2, "/c/d", -1, true}, {1, "/e", -1, false},  {2, "/e/l", 4, false},
      {2, "/e/m", 5, false}, {0, "/x", -1, false},  {2, "/z/y", -1, false},
  };
  Blame whole;
  for (const Look& look : looks) see(whole, look);
  const SearchBlame want = whole.result();
  EXPECT_EQ(want.folder, "/a/b");
  EXPECT_EQ(want.otherFolders, 4u) << "/c/l counted once, /c/d, /e/m, /z/y";
  EXPECT_TRUE(want.matched);
  // Every way of cutting the looks into three parts, in order.
  for (std::size_t i = 0; i <= looks.size(); ++i) {
    for (std::size_t j = i; j <= looks.size(); ++j) {
      Blame parts[3];
      for (std::size_t k = 0; k < looks.size(); ++k)
        see(parts[k < i ? 0 : k < j ? 1 : 2], looks[k]);
      Blame merged;
      for (Blame& part : parts) merged.merge(std::move(part));
      expectSame(merged.result(), want,
                 "cut at " + std::to_string(i) + " and " + std::to_string(j));
    }
  }
}

TEST(Blame, NothingSeenIsNoBlame) {
  Blame none, other;
  none.merge(std::move(other));
  EXPECT_FALSE(none.result().any);
}
