// Ranking of one level: what scanLevel admits and in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_test.h"
#include "search/search.h"

namespace {

class ScanLevel : public FakeTest {
 protected:
  // The ranked paths that one fragment gives at the root: with one level,
  // every candidate is a complete path, handed out in rank order.
  std::vector<std::string> rankRoot(const std::string& fragment) {
    Search search(files, {fragment}, "", false);
    search.wantAll();
    std::vector<std::string> paths;
    while (search.next() == SearchResult::Found) paths.push_back(search.path());
    return paths;
  }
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

TEST_F(ScanLevel, AdmitsFoldersAndLinksToFolders) {
  fakeAdd("/ab-file", FakeKind::File);
  fakeAdd("/ab-tofile", FakeKind::Link, "/ab-file");
  fakeAdd("/ab-dangling", FakeKind::Link, "/nowhere");
  fakeAdd("/ab-todir", FakeKind::Link, "/ab-plain");
  fakeAdd("/ab-plain");
  EXPECT_EQ(rankRoot("ab"), (std::vector<std::string>{"/ab-todir", "/ab-plain"}));
}

TEST_F(ScanLevel, NeverOffersTheDotEntries) {
  fakeAdd("/.");
  fakeAdd("/..");
  fakeAdd("/...");
  EXPECT_EQ(rankRoot(""), (std::vector<std::string>{"/..."}));
  EXPECT_EQ(rankRoot("."), (std::vector<std::string>{"/..."}));
}

TEST_F(ScanLevel, UnlistableDirectoryYieldsNothing) {
  fakeTree({"/ab"});
  fakeDir("").listable = false;
  EXPECT_TRUE(rankRoot("ab").empty());
}

TEST_F(ScanLevel, UsesThePlatformSeparator) {
  files.separator = '\\';
  fakeTree({"/ab/cd"});
  EXPECT_EQ(rankRoot("ab"), (std::vector<std::string>{"\\ab"}));
}

// Sorting by insertion into a linked list is quadratic: for this folder,
// hours; ctest's timeout ends such a run. Ranking must stay correct here.
TEST_F(ScanLevel, RanksAHugeFolderQuickly) {
  const int count = 1000000;
  for (int i = 0; i < count; ++i) {
    // Every tenth name has the fragment one place later.
    fakeAdd((i % 10 == 0 ? "/xq" : "/q") + std::to_string(i));
  }
  std::vector<std::string> ranked = rankRoot("q");
  ASSERT_EQ(ranked.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(ranked[0], "/q1");
  EXPECT_EQ(ranked[count - count / 10 - 1], "/q999999");
  EXPECT_EQ(ranked[count - count / 10], "/xq0");
  EXPECT_EQ(ranked.back(), "/xq999990");
}
