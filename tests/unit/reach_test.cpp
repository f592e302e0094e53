// Where a search may go, through the command: --from, the exclusions,
// --one-file-system, and the closest names after a search that found nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_test.h"

namespace {

using Strings = std::vector<std::string>;

const std::string NOT_FOUND = "Sorry, similar names not found.";

// One command line with its current folder and the expected outcome. Exactly one of the two
// outputs carries text: a success writes only to standard output, a failure only to the console.
struct Case {
  Strings args;
  const char* cwd;
  const char* out;      // nullptr: exit code 1 and this console text
  std::string console;  // "" where the search succeeds
};

class Reach : public FakeTest {
 protected:
  // Many cases below rest on the listing order of equal matches: node_modules comes before nodes,
  // app before api, and usb before usb2. Adding folders ahead of these can change the expected
  // results.
  void SetUp() override {
    fakeReset();
    fakeTree({"/usr/local/bin", "/usr/share/doc", "/srv/www/app/logs", "/srv/www/api",
              "/home/u/init.d", "/home/u/projects/hopdir", "/p/node_modules/hop", "/p/nodes/hop",
              "/p/src/node_modules/deep", "/p/src/Node.egg-info", "/mnt/usb/photos",
              "/mnt/usb2/photos"});
    fakeAdd("/usr/file", FakeKind::File);
    // The mount point and the folder in it are both put on volume 2, while /mnt and /mnt/usb2 keep
    // the default. That makes /mnt/usb the one place where the walk from the root crosses to
    // another file system.
    fakeDir("/mnt/usb").volume = 2;
    fakeDir("/mnt/usb/photos").volume = 2;
  }

  // All cases of a table run against the same tree, so a case must not depend on changes made by
  // another. The joined arguments label a failure, since the line number would be the same for
  // each case.
  void runTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      FakeRun run = fakeRun(c.args, c.cwd);
      std::string what;
      for (const std::string& a : c.args) what += a + " ";
      EXPECT_EQ(run.exitCode, c.out != nullptr ? 0 : 1) << what;
      EXPECT_EQ(run.out, c.out != nullptr ? c.out : "") << what;
      EXPECT_EQ(run.console, c.console) << what;
    }
  }
};

}  // namespace

TEST_F(Reach, FromSearchesBelowTheFolderGiven) {
  runTable({
      {{"--from", "/srv/www", "ap", "lo"}, "/usr", "cd /srv/www/app/logs", ""},
      {{"-C", "www", "ap"}, "/srv", "cd /srv/www/app", ""},
      {{"--from=/", "us", "lo"}, "/srv", "cd /usr/local", ""},
      {{"-C", "..", "ap"}, "/srv/www/app", "cd /srv/www/app", ""},
      {{"-C", "/srv", "-C", "www", "api"}, "/usr", "cd /srv/www/api", ""},
      {{"-C", "/usr", "--list", "", "b"}, "", "/usr/local/bin\n", ""},
      // The start is DIR, never above it; the last level may be its first.
      {{"-C", "/srv/www", "lo"},
       "",
       nullptr,
       "Sorry, similar names not found. Nothing in /srv/www matches \"lo\"."},
      {{"-C", "/srv/www/app", "logs"}, "", "cd /srv/www/app/logs", ""},
      // Fragments are as typed: the folder is given, a "." decides nothing.
      {{"-C", "/home/u", ".d"}, "/usr", "cd /home/u/init.d", ""},
      {{"-C", ".", "ap"}, "/srv/www", "cd /srv/www/app", ""},
  });
}

TEST_F(Reach, FromThatNamesNoFolderIsRefused) {
  fakeTree({"/locked/inside"});
  // The folder asked for is the one inside, so the refusal comes from a parent on the way to it.
  fakeDir("/locked").enterable = false;
  // The message names the folder after resolution: "nope" typed in /usr is reported as /usr/nope.
  // The last case has a good DIR and is still refused, because a fragment may not contain a slash.
  runTable({
      {{"-C", "/nope", "x"}, "", nullptr, "hopdir: --from /nope: No such file or directory"},
      {{"-C", "nope", "x"}, "/usr", nullptr, "hopdir: --from /usr/nope: No such file or directory"},
      {{"--from", "/usr/file", "x"}, "", nullptr, "hopdir: --from /usr/file: Not a directory"},
      {{"-C", "/locked/inside", "x"},
       "",
       nullptr,
       "hopdir: --from /locked/inside: Permission denied"},
      {{"-C", "/srv", "a/b"}, "", nullptr, "Use blank instead of backslash or slash!"},
  });
  // Fragments are still needed.
  FakeRun bare = fakeRun({"-C", "/srv"});
  EXPECT_EQ(bare.exitCode, 1);
  EXPECT_NE(bare.console.find("enter:  c ab gh"), std::string::npos);
  EXPECT_TRUE(bare.entered.empty());
  // The current folder is asked for only where a relative DIR needs it.
  terminal.cwdQueryFails = true;
  EXPECT_EQ(fakeRun({"-C", "/srv", "ww"}).out, "cd /srv/www");
  // Here the relative DIR cannot be resolved, so the run fails with the query's own error instead
  // of searching from somewhere else.
  EXPECT_EQ(fakeRun({"-C", "srv", "ww"}).console,
            "hopdir: current directory: No such file or directory");
}

TEST_F(Reach, ExcludedNamesAreNeverCandidates) {
  // A pattern must cover the whole name, without regard to case: "node" leaves node_modules alone,
  // "node*" takes both it and nodes, and "[a-z]*.egg-info" takes Node.egg-info. In the "src nod
  // dee" case with node_modules excluded, Node.egg-info still matches "nod", so the search gets
  // one level further and the message blames "dee" there.
  runTable({
      // Without exclusions, as ever.
      {{"-C", "/p", "nod", "hop"}, "", "cd /p/node_modules/hop", ""},
      {{"--exclude", "node_modules", "-C", "/p", "nod", "hop"}, "", "cd /p/nodes/hop", ""},
      {{"--exclude=NODE_MODULES", "-C", "/p", "nod", "hop"}, "", "cd /p/nodes/hop", ""},
      {{"--exclude", "node", "-C", "/p", "nod", "hop"}, "", "cd /p/node_modules/hop", ""},
      // Every name that matched was excluded: said so.
      {{"--exclude", "node*", "-C", "/p", "nod", "hop"},
       "",
       nullptr,
       "Sorry, similar names not found. Every folder in /p that matches \"nod\" is excluded."},
      {{"--exclude", "*", "-C", "/p", ""},
       "",
       nullptr,
       "Sorry, similar names not found. Every folder in /p that matches \"\" is excluded."},
      // Only a file was: nothing matched.
      {{"--exclude", "file", "us", "fil"},
       "",
       nullptr,
       "Sorry, similar names not found. Nothing in /usr matches \"fil\"."},
      // At every level, the last one included.
      {{"-C", "/p", "src", "nod", "dee"}, "", "cd /p/src/node_modules/deep", ""},
      {{"--exclude", "node_modules", "-C", "/p", "src", "nod", "dee"},
       "",
       nullptr,
       "Sorry, similar names not found. Nothing in /p/src/Node.egg-info matches \"dee\"."},
      {{"--exclude", "*.egg-info", "-C", "/p", "src", "egg"},
       "",
       nullptr,
       "Sorry, similar names not found. Every folder in /p/src that matches \"egg\" is excluded."},
      {{"--exclude", "[a-z]*.egg-info", "-C", "/p", "src", "egg"},
       "",
       nullptr,
       "Sorry, similar names not found. Every folder in /p/src that matches \"egg\" is excluded."},
      {{"--exclude", "src", "p", "src"},
       "",
       nullptr,
       "Sorry, similar names not found. Every folder in /p that matches \"src\" is excluded."},
      {{"--exclude", "x", "--exclude", "p", "p"},
       "",
       nullptr,
       "Sorry, similar names not found. Every folder in / that matches \"p\" is excluded."},
      {{"--exclude", "node_modules", "--list", "-C", "/p", "", "hop"}, "", "/p/nodes/hop\n", ""},
  });
  FakeRun run = fakeRun({"--exclude", "node_modules", "-C", "/p", "", "hop"});
  // The walk ends at its first complete path, so /p/src is not opened either, although the empty
  // fragment admits it.
  EXPECT_EQ(run.entered, (Strings{"/p", "/p", "/p/nodes"}));  // node_modules never opened
}

TEST_F(Reach, ExclusionsFromTheEnvironmentJoinTheOptions) {
  // Colons separate the patterns; the doubled and trailing ones leave empty parts, which exclude
  // none of the folders here. The third case needs both sources: the variable takes node_modules
  // and the option takes nodes, so no match for "nod" is left.
  terminal.variables["HOPDIR_EXCLUDE"] = "::node_modules:*.egg-info:";
  runTable({
      {{"-C", "/p", "nod", "hop"}, "", "cd /p/nodes/hop", ""},
      {{"-C", "/p/src", "egg"},
       "",
       nullptr,
       "Sorry, similar names not found. Every folder in /p/src that matches \"egg\" is excluded."},
      {{"--exclude", "nodes", "-C", "/p", "nod", "hop"},
       "",
       nullptr,
       "Sorry, similar names not found. Every folder in /p that matches \"nod\" is excluded."},
  });
  terminal.variables["HOPDIR_EXCLUDE"] = "";
  EXPECT_EQ(fakeRun({"-C", "/p", "nod", "hop"}).out, "cd /p/node_modules/hop");
}

TEST_F(Reach, OneFileSystemEntersNoOtherVolume) {
  // usb and usb2 both match at 1, so usb is tried first and wins without the option. With it, usb
  // is passed over as a folder to search in and usb2 supplies the photos. A match for the last
  // fragment need not be searched, which is why usb can still be the result.
  runTable({
      {{"mnt", "usb", "pho"}, "", "cd /mnt/usb/photos", ""},
      {{"--one-file-system", "mnt", "usb", "pho"}, "", "cd /mnt/usb2/photos", ""},
      // A mount point may be the result: it is not entered.
      {{"--one-file-system", "mnt", "usb"}, "", "cd /mnt/usb", ""},
      {{"--one-file-system", "--list", "mnt", "usb"}, "", "/mnt/usb\n/mnt/usb2\n", ""},
      // The start's file system counts, not the root's.
      {{"--one-file-system", "-C", "/mnt/usb", "pho"}, "", "cd /mnt/usb/photos", ""},
      {{"--one-file-system", ".pho"}, "/mnt/usb", "cd /mnt/usb/photos", ""},
  });
  FakeRun run = fakeRun({"--one-file-system", "mnt", "usb", "pho"});
  EXPECT_EQ(run.entered, (Strings{"", "/mnt", "/mnt/usb", "/mnt/usb2"}));  // opened, not listed
  // With both matches now on foreign volumes no way down is left. The message then says they could
  // not be entered, not that nothing matched.
  fakeDir("/mnt/usb2").volume = 3;
  FakeRun none = fakeRun({"--one-file-system", "mnt", "usb", "pho"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.console, NOT_FOUND + " Nothing in /mnt that matches \"usb\" could be entered.");
}

TEST_F(Reach, OneFileSystemFromTheEnvironment) {
  const struct {
    const char* value;
    const char* out;
  } cases[] = {{"1", "cd /mnt/usb2/photos"},
               {"yes", "cd /mnt/usb2/photos"},
               {"0", "cd /mnt/usb/photos"},
               {"", "cd /mnt/usb/photos"}};
  for (const auto& c : cases) {
    // None of the runs gives the option itself, so the variable alone decides: "1" and "yes" turn
    // the limit on, "0" leaves it off.
    terminal.variables["HOPDIR_ONE_FILE_SYSTEM"] = c.value;
    EXPECT_EQ(fakeRun({"mnt", "usb", "pho"}).out, c.out) << c.value;
  }
}

TEST_F(Reach, NotFoundOffersTheClosestNames) {
  // These join the fixture's folders, so /usr lists local, share, locale, lib, lib32, sbin, bin,
  // besides the file.
  fakeTree({"/usr/locale", "/usr/lib", "/usr/lib32", "/usr/sbin", "/usr/bin"});
  // Closer names come first and equal ones keep listing order: for "lbi", lib is one swap of
  // letters away, while sbin and bin each need two edits. Case does not count, so SHRAE finds
  // share. In the last case the empty fragment admits all five root folders, hence "/usr or 4
  // other folders", but the names offered come from /usr.
  runTable({
      {{"us", "lcoal"},
       "",
       nullptr,
       (NOT_FOUND + " Nothing in /usr matches \"lcoal\". Did you mean "
                    "\"local\" or \"locale\"?")},
      {{"us", "SHRAE"},
       "",
       nullptr,
       (NOT_FOUND + " Nothing in /usr matches \"SHRAE\". Did you mean \"share\"?")},
      {{"us", "lbi"},
       "",
       nullptr,
       (NOT_FOUND +
        " Nothing in /usr matches \"lbi\". Did you mean \"lib\", \"sbin\" or \"bin\"?")},
      {{"uesr"},
       "",
       nullptr,
       (NOT_FOUND + " Nothing in / matches \"uesr\". Did you mean \"usr\"?")},
      {{".lcoal"},
       "/usr",
       nullptr,
       (NOT_FOUND + " Nothing in /usr matches \"lcoal\". Did you mean \"local\" or \"locale\"?")},
      {{"-C", "/srv/www", "apx", "lo"},
       "",
       nullptr,
       (NOT_FOUND + " Nothing in /srv/www matches \"apx\". Did you mean \"app\" or \"api\"?")},
      // Nothing close: the message as it was.
      {{"us", "zzzz"}, "", nullptr, (NOT_FOUND + " Nothing in /usr matches \"zzzz\".")},
      // Only what the search could have taken there: a file is not.
      {{"us", "fiel"}, "", nullptr, (NOT_FOUND + " Nothing in /usr matches \"fiel\".")},
      {{"--exclude", "local", "us", "lcoal"},
       "",
       nullptr,
       (NOT_FOUND + " Nothing in /usr matches \"lcoal\". Did you mean \"locale\"?")},
      // The first folder named, not the others.
      {{"", "lcoal"},
       "",
       nullptr,
       (NOT_FOUND + " Nothing in /usr or 4 other folders matches \"lcoal\". Did you mean \"local\" "
                    "or \"locale\"?")},
  });
}

// A guess changes nothing else: nothing below the folder is entered, and
// nothing is written.
TEST_F(Reach, TheGuessEntersNothing) {
  FakeRun run = fakeRun({"us", "lcoal"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.entered, (Strings{"", "/usr", "/usr"}));  // the walk's, then listed once more
  FakeRun list = fakeRun({"--list", "us", "lcoal"});
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_EQ(list.out, "");
  // Only local is offered, since locale belongs to the tree of the test above and each test builds
  // its own.
  EXPECT_TRUE(list.console.ends_with("Did you mean \"local\"?")) << list.console;
}
