// Options before the first fragment, and the listing of every path.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_test.h"

namespace {

// The options of a command line whose arguments after the program are
// `args`.
Options parsed(const std::vector<std::string>& args) {
  // The argv pointers refer to these strings' own buffers, so storage must be complete before the
  // first pointer is taken: a later insert could move the strings and leave the pointers dangling.
  // It must also live until parseOptions returns. The program name fills index 0, which makes 1
  // the index of the first argument in the tables below.
  std::vector<std::string> storage{"hopdir"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  return parseOptions(static_cast<int>(argv.size()), argv.data());
}

class Options_ : public FakeTest {
 protected:
  void SetUp() override {
    // The order matters, because folders that match at the same position are tried as listed. For
    // "us", usr matches at 1 and busy at 2, so /usr comes first; opt does not match, so
    // /opt/usr/lo stays out of reach of a search that starts with "us".
    fakeTree({"/usr/local", "/usr/lib/local", "/opt/usr/lo", "/--help", "/-", "/busy/lot"});
  }
};

const char* const NOT_FOUND = "Sorry, similar names not found.";

}  // namespace

TEST(ParseOptions, ReadsOptionsOnlyBeforeTheFirstFragment) {
  struct Case {
    std::vector<std::string> args;
    bool help, version, list, nul;
    int first;
    const char* unknown;
  };
  // The column before the last is the argv index of the first fragment: {"--list", "-0", "us"}
  // gives 3. A "--" is consumed, so {"--", "--help"} gives 2, while a lone "-" is itself a
  // fragment and gives 1. An unknown option stops the parse at its own index. --null turns the
  // listing on as well, and short options cannot be bundled, so -lV is unknown.
  const Case cases[] = {
      {{"us", "lo"}, false, false, false, false, 1, ""},
      {{"-h"}, true, false, false, false, 2, ""},
      {{"--help"}, true, false, false, false, 2, ""},
      {{"-V"}, false, true, false, false, 2, ""},
      {{"--version"}, false, true, false, false, 2, ""},
      {{"-l", "us"}, false, false, true, false, 2, ""},
      {{"--list", "-0", "us"}, false, false, true, true, 3, ""},
      {{"--null", "us"}, false, false, true, true, 2, ""},
      {{"--", "--help"}, false, false, false, false, 2, ""},
      {{"-l", "--", "-l"}, false, false, true, false, 3, ""},
      {{"-", "us"}, false, false, false, false, 1, ""},
      {{"us", "--help"}, false, false, false, false, 1, ""},
      {{"-x", "us"}, false, false, false, false, 1, "-x"},
      {{"--lis"}, false, false, false, false, 1, "--lis"},
      {{"-lV"}, false, false, false, false, 1, "-lV"},
  };
  for (const Case& c : cases) {
    Options o = parsed(c.args);
    std::string what = c.args[0];
    EXPECT_EQ(o.help, c.help) << what;
    EXPECT_EQ(o.version, c.version) << what;
    EXPECT_EQ(o.list, c.list) << what;
    EXPECT_EQ(o.nulEnded, c.nul) << what;
    EXPECT_EQ(o.firstFragment, c.first) << what;
    EXPECT_EQ(o.unknown, c.unknown) << what;
  }
}

TEST(ParseOptions, TakesTheArgumentsOfFromAndExclude) {
  using Strings = std::vector<std::string>;
  struct Case {
    Strings args;
    Strings from, exclude;
    bool oneFileSystem;
    int first;
    const char* missing;
    const char* unknown;
  };
  // A separate argument takes two places and a joined one takes one: {"-C", "sub", "ap"} gives 3,
  // {"-Csub", "ap"} gives 2. Repeated options add up in the order given. An option whose argument
  // is missing stops the parse at its own index, so {"-l", "-C"} gives 2. A long option must match
  // as a whole up to its "=", so --fromage is unknown rather than --from with "age".
  const Case cases[] = {
      {{"--from", "/srv", "ap"}, {"/srv"}, {}, false, 3, "", ""},
      {{"-C", "sub", "ap"}, {"sub"}, {}, false, 3, "", ""},
      {{"--from=sub", "ap"}, {"sub"}, {}, false, 2, "", ""},
      {{"-Csub", "ap"}, {"sub"}, {}, false, 2, "", ""},
      {{"--from=", "ap"}, {""}, {}, false, 2, "", ""},
      {{"-C", "a", "--from", "b", "x"}, {"a", "b"}, {}, false, 5, "", ""},
      {{"-C", "-l", "x"}, {"-l"}, {}, false, 3, "", ""},  // the argument, whatever it looks like
      {{"-C", "--", "x"}, {"--"}, {}, false, 3, "", ""},
      {{"--exclude", "node_modules", "--exclude=*.o", "x"},
       {},
       {"node_modules", "*.o"},
       false,
       4,
       "",
       ""},
      {{"--one-file-system", "-l", "x"}, {}, {}, true, 3, "", ""},
      {{"x", "-C", "sub"}, {}, {}, false, 1, "", ""},  // after a fragment: fragments
      {{"--", "-C", "sub"}, {}, {}, false, 2, "", ""},
      {{"--from"}, {}, {}, false, 1, "--from", ""},
      {{"-l", "-C"}, {}, {}, false, 2, "-C", ""},
      {{"--exclude"}, {}, {}, false, 1, "--exclude", ""},
      {{"--fromage", "x"}, {}, {}, false, 1, "", "--fromage"},
      {{"--excluded=x", "x"}, {}, {}, false, 1, "", "--excluded=x"},
      {{"-x", "x"}, {}, {}, false, 1, "", "-x"},
      {{"--one-file-system=1", "x"}, {}, {}, false, 1, "", "--one-file-system=1"},
  };
  for (const Case& c : cases) {
    Options o = parsed(c.args);
    std::string what = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(o.from, c.from) << what;
    EXPECT_EQ(o.exclude, c.exclude) << what;
    EXPECT_EQ(o.oneFileSystem, c.oneFileSystem) << what;
    EXPECT_EQ(o.firstFragment, c.first) << what;
    EXPECT_EQ(o.missingArgument, c.missing) << what;
    EXPECT_EQ(o.unknown, c.unknown) << what;
  }
}

TEST_F(Options_, AnOptionWithoutItsArgumentIsRefused) {
  for (const char* option : {"--from", "-C", "--exclude"}) {
    // The option has to come last, since any word after it would be taken as its argument.
    FakeRun run = fakeRun({"-l", option});
    EXPECT_EQ(run.exitCode, 1) << option;
    EXPECT_EQ(run.out, "") << option;
    EXPECT_EQ(run.console,
              "hopdir: option " + std::string(option) + " needs an argument. Try 'hopdir --help'.")
        << option;
    // Refused before any folder is opened.
    EXPECT_TRUE(run.entered.empty()) << option;
  }
}

TEST_F(Options_, HelpAndVersionGoToStandardOutput) {
  FakeRun help = fakeRun({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: hopdir [OPTION]... FRAGMENT...\n")) << help.out;
  for (const char* option : {"--list", "--from DIR", "-C", "--exclude PAT", "--one-file-system"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("man hopdir"), std::string::npos);
  EXPECT_EQ(help.console, "");
  EXPECT_TRUE(help.entered.empty());

  FakeRun version = fakeRun({"-V"});
  EXPECT_EQ(version.exitCode, 0);
  // The macro is a string literal, joined to its neighbours at compile time.
  EXPECT_EQ(version.out, "hopdir " HOPDIR_VERSION "\n");
}

TEST_F(Options_, UnknownOptionIsRefused) {
  FakeRun run = fakeRun({"--frobnicate", "us"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.console, "hopdir: unknown option: --frobnicate. Try 'hopdir --help'.");
}

TEST_F(Options_, DoubleDashAndALoneDashAreFragments) {
  EXPECT_EQ(fakeRun({"--", "--help"}).out, "cd /--help");
  EXPECT_EQ(fakeRun({"-"}).out, "cd /--help");  // "-" is at 1 in both; listed first
  // After the fragment "-", the "--" no longer ends the options but is a second fragment, and no
  // folder below /--help or /- matches it.
  EXPECT_EQ(fakeRun({"-", "--"}).exitCode, 1);
}

TEST_F(Options_, OptionsWithoutFragmentsShowTheUsage) {
  FakeRun run = fakeRun({"--list"});
  EXPECT_EQ(run.exitCode, 1);
  // A fragment of the usage text, which goes to the console because the call was a mistake; --help
  // prints to standard output and exits with 0.
  EXPECT_NE(run.console.find("enter:  c ab gh"), std::string::npos);
  EXPECT_EQ(run.out, "");
}

TEST_F(Options_, ListGivesEveryPathInTrialOrderTheFirstAsTheCommandWould) {
  FakeRun list = fakeRun({"--list", "us", "lo"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.out, "/usr/local\n/busy/lot\n");
  EXPECT_EQ(fakeRun({"us", "lo"}).out, "cd /usr/local");
  // Both local and lib match the second "l" at 1, but local is empty, so only lib leads to a third
  // level. The lot below busy is a dead end too: a path that stops short of the last fragment is
  // not listed.
  EXPECT_EQ(fakeRun({"-l", "u", "l", "l"}).out, "/usr/lib/local\n");
}

TEST_F(Options_, NullEndsEachPathSoLineFeedsInNamesSurvive) {
  fakeTree({"/usr/two\nlines"});
  FakeRun run = fakeRun({"-0", "usr", "l"});
  EXPECT_EQ(run.exitCode, 0);
  // The length is given because a string built from the literal alone would end at the first NUL.
  // The three paths with their NULs take 11, 9 and 15 bytes, 35 together.
  EXPECT_EQ(run.out, std::string("/usr/local\0/usr/lib\0/usr/two\nlines\0", 35));
}

TEST_F(Options_, ListThatFindsNothingSaysSo) {
  FakeRun run = fakeRun({"--list", "zz"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.console.starts_with(NOT_FOUND)) << run.console;
}

TEST_F(Options_, ListEndsQuietlyWhenTheReaderGoesAway) {
  // A reader that has gone away, such as a pager that was quit, is no error and ends the listing
  // with 0. A write that fails for another reason, as in the second half, gives 1 and a message.
  terminal.stdoutGone = true;
  FakeRun gone = fakeRun({"--list", "us", "lo"});
  EXPECT_EQ(gone.exitCode, 0);
  EXPECT_EQ(gone.console, "");

  fakeReset();
  fakeTree({"/usr/local"});
  terminal.stdoutFailure = "No space left on device";
  FakeRun full = fakeRun({"--list", "us"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.console, "hopdir: write to standard output: No space left on device");
}

// The first path is out before the walk goes on to look for the next.
TEST_F(Options_, ListStreams) {
  // The starting value tells "/opt was never opened" apart from "opened while nothing had been
  // written yet".
  std::string seenWhenOptEntered = "unset";
  files.onOpen = [&](const std::string& path) {
    if (path == "/opt") seenWhenOptEntered = terminal.out;
  };
  fakeRun({"--list", "", "l"});
  // The empty fragment admits every root folder in listing order, so /usr is finished before /opt
  // is opened. Output held back until the end would leave this string empty.
  EXPECT_EQ(seenWhenOptEntered, "/usr/local\n/usr/lib\n");
}
