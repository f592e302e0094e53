// Ranking of one level: what scanLevel admits and in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "search/search_state.h"

namespace {

// Scans the root's level 1 with one fragment and returns the ranked paths.
std::vector<std::string> rankRoot(std::string fragment) {
  static std::string kept;
  kept = fragment;
  static char* argv[2];
  argv[1] = kept.data();
  abbrevs.assign(argv, argv + 2);
  abbrevCount = 1;
  startLevel = 0;
  resetLevels(1);
  levelCandidates[0] = levelCurrent[0] = makeStartCandidate(0, "");
  fake.cwd = "";
  scanLevel(1);
  std::vector<std::string> paths;
  for (Candidate* c = levelCandidates[1]; c != nullptr; c = c->next) paths.push_back(c->path);
  return paths;
}

class ScanLevel : public ::testing::Test {
 protected:
  void SetUp() override { fakeReset(); }
};

}  // namespace

TEST_F(ScanLevel, RanksByMatchPositionKeepingListingOrderForTies) {
  fakeTree({"/xab", "/ab", "/yyab", "/zab", "/cd"});
  EXPECT_EQ(rankRoot("ab"), (std::vector<std::string>{"/ab", "/xab", "/zab", "/yyab"}));
}

TEST_F(ScanLevel, OnlyTheFirstOccurrenceRanks) {
  fakeTree({"/xxb", "/abab", "/b"});
  EXPECT_EQ(rankRoot("b"), (std::vector<std::string>{"/b", "/abab", "/xxb"}));
}

TEST_F(ScanLevel, TiesPreferListingOrderNotTheAlphabet) {
  fakeTree({"/bxa", "/cxa", "/axa"});
  EXPECT_EQ(rankRoot("x"), (std::vector<std::string>{"/bxa", "/cxa", "/axa"}));
}

TEST_F(ScanLevel, EmptyFragmentAdmitsEverySubdirectoryInListingOrder) {
  fakeTree({"/b", "/a", "/c"});
  EXPECT_EQ(rankRoot(""), (std::vector<std::string>{"/b", "/a", "/c"}));
}

TEST_F(ScanLevel, MatchesCaseBlindlyButKeepsNamesAsListed) {
  fakeTree({"/MyDocs", "/docs"});
  EXPECT_EQ(rankRoot("DOC"), (std::vector<std::string>{"/docs", "/MyDocs"}));
}

TEST_F(ScanLevel, AdmitsOnlyPlainDirectories) {
  fakeAdd("/ab-file", 0);
  fakeAdd("/ab-readonly", FILE_DIRECTORY | FILE_READONLY);
  fakeAdd("/ab-hidden", FILE_DIRECTORY | FILE_HIDDEN);
  fakeAdd("/ab-system", FILE_DIRECTORY | FILE_SYSTEM);
  fakeAdd("/ab-archived", FILE_DIRECTORY | FILE_ARCHIVED);
  fakeAdd("/ab-plain");
  EXPECT_EQ(rankRoot("ab"), (std::vector<std::string>{"/ab-plain"}));
}

TEST_F(ScanLevel, NeverOffersTheDotEntries) {
  fakeAdd("/.", FILE_DIRECTORY);
  fakeAdd("/..", FILE_DIRECTORY);
  fakeAdd("/...", FILE_DIRECTORY);
  EXPECT_EQ(rankRoot(""), (std::vector<std::string>{"/..."}));
  EXPECT_EQ(rankRoot("."), (std::vector<std::string>{"/..."}));
}

TEST_F(ScanLevel, UnlistableDirectoryYieldsNothing) {
  fakeTree({"/ab"});
  fakeDir("").listable = false;
  EXPECT_TRUE(rankRoot("ab").empty());
}

TEST_F(ScanLevel, UsesThePlatformSeparator) {
  fake.separator = '\\';
  fakeTree({"/ab/cd"});
  EXPECT_EQ(rankRoot("ab"), (std::vector<std::string>{"\\ab"}));
}

// Sorting by insertion into a linked list is quadratic: minutes for this
// folder. The ranking must stay correct and fast at this size.
TEST_F(ScanLevel, RanksAHugeFolderQuickly) {
  const int count = 200000;
  FakeDir& root = fake.dirs[""];
  for (int i = 0; i < count; ++i) {
    // Every tenth name has the fragment one place later.
    root.entries.push_back({(i % 10 == 0 ? "xq" : "q") + std::to_string(i), FILE_DIRECTORY});
  }
  std::vector<std::string> ranked = rankRoot("q");
  ASSERT_EQ(ranked.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(ranked[0], "/q1");
  EXPECT_EQ(ranked[count - count / 10 - 1], "/q199999");
  EXPECT_EQ(ranked[count - count / 10], "/xq0");
  EXPECT_EQ(ranked.back(), "/xq199990");
}
