// The closest names offered when a fragment found nothing: typos by edit
// distance at the start of a word, abbreviations by letters in order, and
// in a folder only what the search could have taken there.
#include "search/suggest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_test.h"
#include "search/exclude.h"

namespace {

using Names = std::vector<std::string>;

const Names USR = {"bin",       "games",    "include", "lib",     "lib32",  "libexec",
                   "local",     "sbin",     "share",   "src",     "user",   "usr",
                   "Documents", "projects", "locale",  "gtk-doc", "MyDocs", "dbus-1"};

}  // namespace

TEST(ClosestNames, TypoTable) {
  struct Case {
    const char* fragment;
    Names want;
  };
  const Case cases[] = {
      {"lcoal", {"local", "locale"}},  // a swap is one edit; the whole name breaks the tie
      {"LCOAL", {"local", "locale"}},  // letters in either case
      {"shrae", {"share"}},
      {"uesr", {"user", "usr"}},                    // equally close: listing order
      {"porj", {"projects"}},                       // the beginning of a name
      {"dco", {"MyDocs", "gtk-doc", "Documents"}},  // the beginning of a word in it
      {"mydcos", {"MyDocs"}},
      {"lbi", {"lib", "bin", "sbin"}},  // at most three, the fewest edits to the whole first
      {"dcmnts", {"Documents"}},        // too many edits, but every letter in order
      {"prjcts", {"projects"}},
      {"incldue", {"include"}},
      {"shre", {"share"}},    // a letter left out
      {"sharre", {"share"}},  // one too many
      {"zzzz", {}},           // nothing close
      {"ab", {}},             // two letters: only in order from a word start
      {"bn", {"bin"}},
      {"x", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(closestNames(USR, c.fragment), c.want) << c.fragment;
  }
  // A name that holds the fragment would have matched: it is no guess.
  for (const char* fragment : {"loc", "ocal", "CAL"}) {
    EXPECT_EQ(closestNames({"local", "xLocal", "LOCALE"}, fragment), Names{}) << fragment;
  }
}

// Long names and fragments, past a machine word of bytes: the same rules.
TEST(ClosestNames, LongFragmentsAtAnyWordOfLongNames) {
  const std::string word = std::string(90, 'q') + "abc" + std::string(90, 'r');
  const Names names = {"y" + word, word.substr(0, 150), "x-" + word};
  std::string two = word;  // a swap and a byte changed
  std::swap(two[90], two[91]);
  two[120] = 'z';
  EXPECT_EQ(closestNames(names, two), Names{"x-" + word});
  std::string three = two;  // and another
  three[10] = 'z';
  EXPECT_EQ(closestNames(names, three), Names{});
}

TEST(ClosestNames, TiesKeepListingOrderAndTheCapHolds) {
  EXPECT_EQ(closestNames({"abcd2", "abcd1", "abcd3", "abcd4"}, "bacd"),
            (Names{"abcd2", "abcd1", "abcd3"}));
  EXPECT_EQ(closestNames({"abcd2", "abcd1"}, "bacd", 1), (Names{"abcd2"}));
  // Fewer edits beat listing order, then fewer to the whole name; edits beat
  // letters in order.
  EXPECT_EQ(closestNames({"prxjxtcs", "projects"}, "projetcs"), (Names{"projects", "prxjxtcs"}));
  EXPECT_EQ(closestNames({"projectsxyz", "projects"}, "projetcs"),
            (Names{"projects", "projectsxyz"}));
  EXPECT_EQ(closestNames({"sxhxrxaxe", "shrea"}, "shrae"), (Names{"shrea", "sxhxrxaxe"}));
}

namespace {

class ClosestInFolder : public FakeTest {
 protected:
  void SetUp() override {
    fakeReset();
    fakeTree({"/usr/local", "/usr/locale", "/usr/share"});
    fakeAdd("/usr/lcal", FakeKind::File);                    // a file: never taken
    fakeAdd("/usr/localz", FakeKind::Link, "/usr/share");    // a link to a folder counts
    fakeAdd("/usr/locali", FakeKind::Link, "/usr/missing");  // a dangling one does not
  }
};

}  // namespace

TEST_F(ClosestInFolder, OffersOnlyWhatTheSearchCouldHaveTaken) {
  WalkSettings settings;
  EXPECT_EQ(closestInFolder(files, "/usr", "lcoal", settings, true),
            (Names{"local", "locale", "localz"}));
  auto exclude = std::make_shared<Exclusions>();
  exclude->add("LOCAL");
  settings.exclude = exclude;
  EXPECT_EQ(closestInFolder(files, "/usr", "lcoal", settings, true), (Names{"locale", "localz"}));
  EXPECT_EQ(closestInFolder(files, "/missing", "lcoal", settings, true), Names{});
}

TEST_F(ClosestInFolder, OnOneFileSystemOnlyTheLastLevelMayLeaveIt) {
  fakeDir("/usr/local").volume = 7;
  WalkSettings settings;
  settings.oneFileSystem = true;
  EXPECT_EQ(closestInFolder(files, "/usr", "lcoal", settings, false), (Names{"locale", "localz"}));
  EXPECT_EQ(closestInFolder(files, "/usr", "lcoal", settings, true),
            (Names{"local", "locale", "localz"}));
}
