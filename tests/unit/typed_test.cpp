// hopdir --typed: c's and ci's arguments as the user typed them, each rule
// once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/shell_words.h"
#include "fake_test.h"

using namespace std::string_literals;

namespace {

class Typed : public FakeTest {
 protected:
  void SetUp() override {
    fakeTree({"/usr/local/lib", "/usr/share/doc", "/usr/sbin", "/srv/www/app/logs",
              "/home/u/pr/hop", "/home/u/a b", "/-x/in", "/srv/~/x", "/home/u/.hidden/inner",
              "/home/u/e/x/target", "/home/u/e/k:v"});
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
      // path into a folder of that name is there ("~" alone is no path).
      {{"c", "~", "pr", "h"}, "/usr", 0, "cd /home/u/pr/hop", ""},
      {{"c", "~/pr", "h"}, "/usr", 0, "cd /home/u/pr/hop", ""},
      {{"c", "~"}, "/usr", 0, "cd /home/u", ""},
      {{"c", "~/", "x"}, "/srv", 0, "cd /srv/~/x", ""},
      {{"c", "~", "pr", "h"}, "/srv", 0, "cd /home/u/pr/hop", ""},
      {{"c", "~"}, "/srv", 0, "cd /home/u", ""},
      {{"ci", "/usr", "s"}, "", 0, "/usr/share\0/usr/sbin\0"s, ""},
      {{"ci", "-C", "/usr", "s"}, "", 0, "/usr/share\0/usr/sbin\0"s, ""},
      // A lone folder is no pick of ci's; with --from none is c's place.
      {{"ci", "/usr/local"}, "", 1, "", "Use blank instead of backslash or slash!\n"},
      {{"c", "-C", "/usr", "local/lib"}, "", 1, "", "Use blank instead of backslash or slash!\n"},
      // Anything else with a separator is a fragment that hopdir refuses.
      {{"c", "us/lo"}, "", 1, "", "Use blank instead of backslash or slash!\n"},
      {{"c", "/nothere", "x"}, "", 1, "", "Use blank instead of backslash or slash!\n"},
      {{"c", "us", "/usr"}, "", 1, "", "Use blank instead of backslash or slash!\n"},
      // What hopdir prints for itself, it prints; its refusals as usual. A
      // message on the console ends its line, for the shell's prompt.
      {{"c", "--list", "/usr", "s"}, "", 1, "", "Use blank instead of backslash or slash!\n"},
      {{"c", "-l", "us", "s"}, "", 0, "/usr/share\n/usr/sbin\n", ""},
      {{"c", "--bogus"}, "", 1, "", "hopdir: unknown option: --bogus. Try 'hopdir --help'.\n"},
      {{"c"}, "", 1, "", nullptr},
      {{"nothing", "us"},
       "",
       1,
       "",
       "hopdir: --typed takes c, ci, prints, key, key-list, key-put or complete. Try 'man "
       "hopdir'."},
      {{},
       "",
       1,
       "",
       "hopdir: --typed takes c, ci, prints, key, key-list, key-put or complete. Try 'man "
       "hopdir'."},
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
  // A message that ends its own line (the usage line) gets no second.
  const std::string usage = fakeRun({"--typed", "c"}).console;
  EXPECT_TRUE(usage.ends_with("\n") && !usage.ends_with("\n\n")) << usage;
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

TEST_F(Typed, PutsThePathFoundInPlaceOfTheWordAtTheCursor) {
  struct Case {
    std::vector<std::string> args;  // after --typed
    int exitCode;
    std::string out;
  };
  const Case cases[] = {
      // The word's start: its longest leading part that names a folder, or
      // the current folder; a "/" at the end only ends the last fragment.
      {{"key", "bash", "vim pr/hop", ""}, 0, "vim /home/u/pr/hop/\0\0"s},
      {{"key", "bash", "./pr/hop", ""}, 0, "/home/u/pr/hop/\0\0"s},
      {{"key", "bash", "pr/ho/", ""}, 0, "/home/u/pr/hop/\0\0"s},
      {{"key", "bash", "/us/lo", ""}, 0, "/usr/local/\0\0"s},
      {{"key", "bash", "/usr/lo", ""}, 0, "/usr/local/\0\0"s},
      {{"key", "bash", "../u/pr", ""}, 0, "/home/u/pr/\0\0"s},
      {{"key", "bash", ".hidden/inn", ""}, 0, "/home/u/.hidden/inner/\0\0"s},
      {{"key", "bash", "e//tar", ""}, 0, "/home/u/e/x/target/\0\0"s},  // any folder
      {{"key", "bash", "-x", ""}, 1, ""},     // a fragment, never an option
      {{"key", "bash", "/usr/", ""}, 0, ""},  // nothing to search
      {{"key", "bash", "pr/zzz", ""}, 1, ""},
      // The word under the cursor or just before it; the rest stays.
      {{"key", "bash", "cp ", "pr/hop x"}, 0, "cp /home/u/pr/hop/\0 x\0"s},
      {{"key", "bash", "cp pr/h", "op x"}, 0, "cp /home/u/pr/hop/\0 x\0"s},
      {{"key", "bash", "cp pr/hop", "  x"}, 0, "cp /home/u/pr/hop/\0  x\0"s},
      {{"key", "bash", "cp pr/hop ", " x"}, 0, ""},
      {{"key", "bash", "a;pr/hop", "|b"}, 0, "a;/home/u/pr/hop/\0|b\0"s},
      // As bash reads it: quotes and escapes go, "~/" is the home folder.
      {{"key", "bash", "'p'r/\"h\"o\\p", ""}, 0, "/home/u/pr/hop/\0\0"s},
      {{"key", "bash", "$'\\x70r'/ho", ""}, 0, "/home/u/pr/hop/\0\0"s},
      {{"key", "bash", "ls 'a b", ""}, 0, "ls '/home/u/a b'/\0\0"s},  // an open quote
      {{"key", "bash", "~/pr/ho", ""}, 0, "/home/u/pr/hop/\0\0"s},
      // A word that would expand, however far it reaches, stays.
      {{"key", "bash", "$x/pr", ""}, 0, ""},
      {{"key", "bash", "\"$x\"/pr", ""}, 0, ""},
      {{"key", "bash", "`x`/pr", ""}, 0, ""},
      {{"key", "bash", "$(a b)pr/ho", ""}, 0, ""},
      {{"key", "bash", "<(a b)pr/ho", ""}, 0, ""},
      {{"key", "bash", "~u/pr", ""}, 0, ""},
      {{"key", "bash", "~", ""}, 0, ""},
      {{"key", "bash", "$'pr/ho", ""}, 0, ""},
      {{"key", "bash", "$'\\0'pr/ho", ""}, 0, ""},
      // zsh's reading: =cmd expands; the quoting is the same.
      {{"key", "zsh", "x $'\\x70r'/ho", " y"}, 0, "x /home/u/pr/hop/\0 y\0"s},
      {{"key", "zsh", "=pr/ho", ""}, 0, ""},
      {{"key", "zsh", "$'\\p'r/ho", ""}, 0, "/home/u/pr/hop/\0\0"s},  // bash keeps the backslash
      {{"key", "bash", "$'\\p'r/ho", ""}, 1, ""},
      {{"key", "zsh", "a=(x)pr/ho", ""}, 0, ""},
      // fish's: the token whole; its escapes, its quotes, (...) expands.
      {{"key", "fish", "pr/ho", ""}, 0, "/home/u/pr/hop/\0\0"s},
      {{"key", "fish", "'p'\\x72/\"h\"o", ""}, 0, "/home/u/pr/hop/\0\0"s},
      {{"key", "fish", "'a\\ b'", ""}, 1, ""},  // in single quotes a backslash stays
      {{"key", "fish", "a\\ b", ""}, 0, "'/home/u/a b'/\0\0"s},
      {{"key", "fish", "~/pr/ho", ""}, 0, "/home/u/pr/hop/\0\0"s},
      {{"key", "fish", "(x)pr/ho", ""}, 0, ""},
      {{"key", "fish", "$HOME/pr", ""}, 0, ""},
      {{"key", "fish", "~u/pr", ""}, 0, ""},
      {{"key", "fish", "pr\\x00/ho", ""}, 0, ""},
      // fzf's list, and its pick put in place.
      {{"key-list", "bash", "x /usr/s", ""}, 0, "/usr/share\0/usr/sbin\0"s},
      {{"key-put", "bash", "vim x", " y", "/a b"}, 0, "vim '/a b'/\0 y\0"s},
      {{"key-put", "fish", "x", "", "/it's"}, 0, "'/it\\'s'/\0\0"s},
      {{"key-put", "bash", "vim $x", "", "/a"}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--typed"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    FakeRun run = fakeRun(args, "/home/u");
    std::string what;
    for (const std::string& arg : c.args) what += " [" + arg + "]";
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    EXPECT_EQ(run.out, c.out) << what;
    // A failure's message ends its line: the shell draws the line below.
    if (c.exitCode != 0) {
      EXPECT_TRUE(run.console.ends_with("\n")) << what << ": " << run.console;
    }
  }
  EXPECT_EQ(fakeRun({"--typed", "key", "sh", "a", ""}).console,
            "hopdir: --typed key takes bash, zsh or fish, the line before the cursor and the "
            "rest.");
  EXPECT_EQ(fakeRun({"--typed", "key-put", "bash", "a", ""}).exitCode, 1);
}

TEST_F(Typed, CompletesCsWordsAsBashReadsThem) {
  struct Case {
    std::vector<std::string> words;  // after c, as bash's COMP_WORDS has them
    const char* cwd;
    int exitCode;
    std::string out;
    const char* line = nullptr;  // COMP_LINE; nullptr: c and the words, blank between
  };
  const Case cases[] = {
      // Each path quoted for bash, a tab, and as it is.
      {{"'/usr'", "s"}, "", 0, "/usr/share\t/usr/share\0/usr/sbin\t/usr/sbin\0"s},
      {{".a\\ b", ""}, "/home/u", 0, "'/home/u/a b'\t/home/u/a b\0"s},
      {{"-C", "\"/usr\"", "s"}, "", 0, "/usr/share\t/usr/share\0/usr/sbin\t/usr/sbin\0"s},
      {{"~", "p", ""}, "/usr", 0, "/home/u/pr\t/home/u/pr\0"s},
      // A path being typed as c's only argument: as bash reads it, for
      // bash's own completion of folders; after other words, nothing.
      {{"/home/u/a\\ b"}, "", 2, "/home/u/a b\0"s},
      {{"us", "x/y"}, "", 0, ""},
      // Nothing for a word that would expand or is still open, nor where
      // hopdir prints for itself.
      {{"$(x)", ""}, "", 0, ""},
      {{"'us"}, "", 0, ""},
      {{"--list", "us"}, "", 0, ""},
      {{""}, "", 0, ""},
      {{"zzzq", ""}, "", 1, ""},
      // bash splits a word at "=" and ":": the line makes it one again.
      {{"--exclude", "=", "share", "-C", "/usr", "s"},
       "",
       0,
       "/usr/sbin\t/usr/sbin\0"s,
       "c --exclude=share -C /usr s"},
      {{".e", "k", ":", "v", ""}, "/home/u", 0, "/home/u/e/k:v\t/home/u/e/k:v\0"s, "c .e k:v "},
      {{"--exclude", "=", "share", "-C", "/usr", "s"},
       "",
       0,
       "/usr/sbin\t/usr/sbin\0"s,
       "  c  --exclude=share\t-C /usr s"},
      // bash's folder completion would put its answer in place of "v" alone.
      {{"/home/u/e/k", ":", "v"}, "", 0, "", "c /home/u/e/k:v"},
  };
  for (const Case& c : cases) {
    std::string line = "c";
    for (const std::string& word : c.words) line += " " + word;
    // Without the line (or one the words are not in), the words as they are.
    for (const std::string& typed : {std::string(c.line ? c.line : line.c_str()), ""s}) {
      if (c.line && typed.empty()) continue;
      std::vector<std::string> args{"--typed", "complete", "bash", typed, "c"};
      args.insert(args.end(), c.words.begin(), c.words.end());
      FakeRun run = fakeRun(args, c.cwd);
      std::string what = " [" + typed + "]";
      for (const std::string& arg : c.words) what += " [" + arg + "]";
      EXPECT_EQ(run.exitCode, c.exitCode) << what;
      EXPECT_EQ(run.out, c.out) << what;
      if (c.exitCode == 1) {
        EXPECT_TRUE(run.console.ends_with("\n")) << what << ": " << run.console;
      }
    }
  }
  EXPECT_EQ(fakeRun({"--typed", "complete", "bash", "c x"}).exitCode, 1);
}

TEST(QuotedFor, WritesAPathForEachShellToReadBackAsItIs) {
  struct Case {
    std::string path;
    const char* bash;  // and zsh
    const char* fish;
  };
  const Case cases[] = {
      {"/usr/lo-c_a.l+1,2:3@4", "/usr/lo-c_a.l+1,2:3@4", "/usr/lo-c_a.l+1,2:3@4"},
      {"/a b", "'/a b'", "'/a b'"},
      {"/it's", "'/it'\\''s'", "'/it\\'s'"},
      {"/a\\b", "'/a\\b'", "'/a\\\\b'"},
      {"/nl\n", "'/nl'$'\\x0a'", "'/nl'\\x0a"},
      {"/bad\xff\xfe/x", "'/bad'$'\\xff\\xfe''/x'", "'/bad'\\Xff\\Xfe'/x'"},
      {"/\xc3\xa9", "'/\xc3\xa9'", "'/\xc3\xa9'"},
      {"/c1\xc2\x85", "'/c1'$'\\xc2\\x85'", "'/c1'\\Xc2\\X85"},
      {"\x1b[1m", "$'\\x1b''[1m'", "\\x1b'[1m'"},
      {"~x", "'~x'", "'~x'"},
      {"#!=$x*", "'#!=$x*'", "'#!=$x*'"},
      {"", "''", "''"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quotedFor(ShellKind::bash, c.path), c.bash) << c.path;
    EXPECT_EQ(quotedFor(ShellKind::zsh, c.path), c.bash) << c.path;
    EXPECT_EQ(quotedFor(ShellKind::fish, c.path), c.fish) << c.path;
  }
}

// What hopdir quotes for a shell, its reading of that shell gives back
// whole: every byte alone, and pseudo-random names (a fixed seed).
TEST(QuotedFor, IsReadBackAsItIsByTheReadingOfTheSameShell) {
  std::vector<std::string> paths;
  for (int b = 1; b < 256; ++b) paths.emplace_back(1, static_cast<char>(b));
  std::uint32_t seed = 12345;
  for (int n = 0; n < 2000; ++n) {
    std::string path;
    for (int k = n % 12; k >= 0; --k) {
      seed = seed * 1103515245 + 12345;
      const auto byte = static_cast<char>((seed >> 16) % 255 + 1);
      path.push_back(byte);
    }
    paths.push_back(path);
  }
  for (ShellKind shell : {ShellKind::bash, ShellKind::zsh, ShellKind::fish}) {
    for (const std::string& path : paths) {
      const std::string quoted = quotedFor(shell, path);
      const LineWord word = wordAt(shell, quoted, quoted.size());
      EXPECT_EQ(word.text, path) << quoted;
      EXPECT_EQ(word.start, 0u) << quoted;
      EXPECT_EQ(word.end, quoted.size()) << quoted;
      EXPECT_FALSE(word.expands || word.homeSlash || word.tildeOther || word.unclosed) << quoted;
    }
  }
}
