// hopdir --typed: c's and ci's arguments as the user typed them, each rule
// once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_test.h"

using namespace std::string_literals;

namespace {

class Typed : public FakeTest {
 protected:
  void SetUp() override {
    fakeTree({"/usr/local/lib", "/usr/share/doc", "/usr/sbin", "/srv/www/app/logs",
              "/home/u/pr/hop", "/home/u/a b", "/-x/in", "/srv/~/x", "/home/u/.hidden/inner",
              "/home/u/e/x/target"});
    terminal.variables["HOME"] = "/home/u";
  }
};

}  // namespace

TEST_F(Typed, TurnsWhatWasTypedIntoASearchOrAFolder) {
  struct Case {
    std::vector<std::string> args;  // after --typed
    const char* cwd;
    int exitCode;
    std::string out;
    const char* console;  // nullptr: not checked
  };
  const Case cases[] = {
      // Fragments as hopdir takes them.
      {{"c", "us", "lo"}, "/home/u", 0, "cd /usr/local", ""},
      {{"c", ".pr", "ho"}, "/home/u", 0, "cd /home/u/pr/hop", ""},
      // Every search option, as without them.
      {{"c", "-C", "/usr", "sh"}, "/home/u", 0, "cd /usr/share", ""},
      {{"c", "--exclude", "share", "-C", "/usr", "s"}, "", 0, "cd /usr/sbin", ""},
      {{"c", "--one-file-system", "us", "lo"}, "", 0, "cd /usr/local", ""},
      {{"c", "--", "us", "lo"}, "", 0, "cd /usr/local", ""},
      // A lone argument with a separator that names a folder: that folder,
      // a relative one behind "./".
      {{"c", "/usr/local"}, "/home/u", 0, "cd /usr/local", ""},
      {{"c", "pr/hop"}, "/home/u", 0, "cd ./pr/hop", ""},
      {{"c", "../u/pr"}, "/home/u", 0, "cd ./../u/pr", ""},
      {{"c", "/"}, "/home/u", 0, "cd /", ""},
      // With fragments after it: where they are searched for, as typed.
      {{"c", "/srv/www", "ap", "lo"}, "", 0, "cd /srv/www/app/logs", ""},
      {{"c", "pr/", "h"}, "/home/u", 0, "cd /home/u/pr/hop", ""},
      {{"c", "-x/", "i"}, "", 0, "cd /-x/in", ""},  // a place first, not an option
      {{"c", "-x/"}, "", 0, "cd ./-x/", ""},
      {{"c", "--exclude", "local", "/usr/", "l"}, "", 1, "", nullptr},
      // "~" as a shell that leaves it gives it: the home folder, unless a
      // folder of that name is there.
      {{"c", "~", "pr", "h"}, "/usr", 0, "cd /home/u/pr/hop", ""},
      {{"c", "~/pr", "h"}, "/usr", 0, "cd /home/u/pr/hop", ""},
      {{"c", "~"}, "/usr", 0, "cd /home/u", ""},
      {{"c", "~/", "x"}, "/srv", 0, "cd /srv/~/x", ""},
      {{"ci", "/usr", "s"}, "", 0, "/usr/share\0/usr/sbin\0"s, ""},
      {{"ci", "-C", "/usr", "s"}, "", 0, "/usr/share\0/usr/sbin\0"s, ""},
      // A lone folder is no pick of ci's; with --from none is c's place.
      {{"ci", "/usr/local"}, "", 1, "", "Use blank instead of backslash or slash!"},
      {{"c", "-C", "/usr", "local/lib"}, "", 1, "", "Use blank instead of backslash or slash!"},
      // Anything else with a separator is a fragment that hopdir refuses.
      {{"c", "us/lo"}, "", 1, "", "Use blank instead of backslash or slash!"},
      {{"c", "/nothere", "x"}, "", 1, "", "Use blank instead of backslash or slash!"},
      {{"c", "us", "/usr"}, "", 1, "", "Use blank instead of backslash or slash!"},
      // What hopdir prints for itself, it prints; its refusals as usual.
      {{"c", "--list", "/usr", "s"}, "", 1, "", "Use blank instead of backslash or slash!"},
      {{"c", "-l", "us", "s"}, "", 0, "/usr/share\n/usr/sbin\n", ""},
      {{"c", "--bogus"}, "", 1, "", "hopdir: unknown option: --bogus. Try 'hopdir --help'."},
      {{"c"}, "", 1, "", nullptr},
      {{"nothing", "us"},
       "",
       1,
       "",
       "hopdir: --typed takes c, ci, prints, key or key-list. Try 'man hopdir'."},
      {{}, "", 1, "", "hopdir: --typed takes c, ci, prints, key or key-list. Try 'man hopdir'."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--typed"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    FakeRun run = fakeRun(args, c.cwd);
    std::string what;
    for (const std::string& arg : args) what += " " + arg;
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    EXPECT_EQ(run.out, c.out) << what;
    if (c.console != nullptr) {
      EXPECT_EQ(run.console, c.console) << what;
    }
  }
}

TEST_F(Typed, SaysWhetherHopdirPrintsForItself) {
  const std::vector<std::vector<std::string>> prints = {{"--help"},
                                                        {"-h", "x"},
                                                        {"--version"},
                                                        {"-V"},
                                                        {"--list", "us"},
                                                        {"-l"},
                                                        {"--null", "us"},
                                                        {"-0"},
                                                        {"--init", "sh"},
                                                        {"--cmd=j"},
                                                        {"-C", "/usr", "--list"},
                                                        {"--bogus", "us"},
                                                        {"--from"}};
  const std::vector<std::vector<std::string>> searches = {{},
                                                          {"us"},
                                                          {"-C", "/usr", "sh"},
                                                          {"--exclude", "x", "us"},
                                                          {"--one-file-system"},
                                                          {"--", "--help"},
                                                          {"/usr", "--list"},
                                                          {"-"},
                                                          {"-x/", "i"}};
  for (bool answer : {true, false}) {
    for (const auto& typed : answer ? prints : searches) {
      std::vector<std::string> args{"--typed", "prints"};
      args.insert(args.end(), typed.begin(), typed.end());
      FakeRun run = fakeRun(args);
      std::string what = typed.empty() ? "(none)" : typed[0];
      EXPECT_EQ(run.exitCode, answer ? 0 : 1) << what;
      EXPECT_EQ(run.out, "") << what;
      EXPECT_EQ(run.console, "") << what;
    }
  }
}

TEST_F(Typed, TurnsTheWordAtTheCursorIntoASearch) {
  struct Case {
    const char* what;
    const char* word;
    int exitCode;
    std::string out;
  };
  const Case cases[] = {
      {"key", "pr/hop", 0, "cd /home/u/pr/hop"},  // below the current folder
      {"key", "./pr/hop", 0, "cd /home/u/pr/hop"},
      {"key", "pr/ho/", 0, "cd /home/u/pr/hop"},  // a "/" at the end only ends it
      {"key", "/us/lo", 0, "cd /usr/local"},      // the root
      {"key", "/usr/lo", 0, "cd /usr/local"},     // the longest part that is a folder
      {"key", "../u/pr", 0, "cd /home/u/pr"},
      {"key", ".hidden/inn", 0, "cd /home/u/.hidden/inner"},
      {"key", "e//tar", 0, "cd /home/u/e/x/target"},  // an empty fragment takes any folder
      {"key", "-x", 1, ""},                           // a fragment, never an option
      {"key", "/usr/", 0, ""},                        // nothing to search
      {"key", "pr/zzz", 1, ""},
      {"key-list", "/usr/s", 0, "/usr/share\0/usr/sbin\0"s},
  };
  for (const Case& c : cases) {
    FakeRun run = fakeRun({"--typed", c.what, c.word}, "/home/u");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << " " << c.word;
    EXPECT_EQ(run.out, c.out) << c.what << " " << c.word;
  }
  EXPECT_EQ(fakeRun({"--typed", "key", "a", "b"}).console, "hopdir: --typed key takes one word.");
}
