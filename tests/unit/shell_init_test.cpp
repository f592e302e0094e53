// hopdir --init SHELL [--cmd NAME]: the built-in shell code, put together
// and renamed, and the names and shells it refuses.
#include "cli/shell_init.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/shell_files.h"
#include "fake_test.h"

namespace {

// Tests the code printed by hopdir --init at two levels. The plain tests call shellInit directly
// and compare its ok flag and text with the built-in files or with an exact refusal. The tests on
// this fixture go through fakeRun with a command line, and check exit code, standard output and
// console against the same texts. The name c serves as the baseline: pieces builds the expected
// code with it, and the renaming tests compare j against it.
class Init : public FakeTest {
 protected:
  // Two folders share the name init, so a lone fragment and a fragment pair can be told apart:
  // "init" must give /init, and "sr", "init" must give /srv/init.
  void SetUp() override { fakeTree({"/init", "/srv/init"}); }
};

// What --init csh says: the shells of shell/shells.txt, in its order, each
// with its other names.
constexpr const char* NO_CSH =
    "hopdir: --init \"csh\": no such shell. The shells: bash, zsh, sh (dash, ksh, mksh), fish, "
    "tcsh, elvish, xonsh, nu (nushell), powershell (pwsh), cmd.";

// The pieces, their placeholder made c.
std::string pieces(std::initializer_list<const char*> names) {
  std::string text;
  // The files are joined in the order given with nothing between them, so the order of names in a
  // case is part of what is expected.
  for (const char* name : names) text.append(shellFile(name));
  // The search resumes where the last match stood. That ends because the "c" put there cannot form
  // the placeholder again.
  for (std::size_t at = text.find("HOPDIR_CMD"); at != std::string::npos;
       at = text.find("HOPDIR_CMD", at)) {
    // 10 is the length of HOPDIR_CMD. Whatever follows it stays, so HOPDIR_CMDi would become ci.
    text.replace(at, 10, "c");
  }
  return text;
}

}  // namespace

TEST(ShellInit, PutsTheBuiltInFilesTogetherForEachShell) {
  struct Case {
    const char* shell;
    std::string code;
  };
  // A shell's other names have cases of their own and expect the same files: dash, ksh and mksh
  // get what sh gets, nushell what nu gets, pwsh what powershell gets.
  const Case cases[] = {
      {"bash", pieces({"hopdir-core.sh", "hopdir-complete.bash", "hopdir-keys.bash"})},
      {"zsh", pieces({"hopdir-core.sh", "hopdir-complete.zsh", "hopdir-keys.zsh"})},
      {"sh", pieces({"hopdir-core.sh"})},
      {"dash", pieces({"hopdir-core.sh"})},
      {"ksh", pieces({"hopdir-core.sh"})},
      {"mksh", pieces({"hopdir-core.sh"})},
      {"fish", pieces({"hopdir.fish", "hopdir-keys.fish"})},
      {"tcsh", pieces({"hopdir.tcsh"})},
      {"elvish", pieces({"hopdir.elv"})},
      {"xonsh", pieces({"hopdir.xsh"})},
      {"nu", pieces({"hopdir.nu"})},
      {"nushell", pieces({"hopdir.nu"})},
      {"powershell", pieces({"hopdir.ps1"})},
      {"pwsh", pieces({"hopdir.ps1"})},
      {"cmd", pieces({"c.cmd"})},
  };
  for (const Case& c : cases) {
    ShellInit init = shellInit(c.shell, "c");
    EXPECT_TRUE(init.ok) << c.shell << ": " << init.text;
    // Two empty texts would compare equal below, so the expected code must hold something for the
    // comparison to mean anything.
    EXPECT_FALSE(c.code.empty()) << c.shell;
    EXPECT_EQ(init.text, c.code) << c.shell;
  }
  // The loader of the installed hopdir.sh is no part of what --init prints.
  EXPECT_EQ(shellInit("bash", "c").text.find("_hopdir_load"), std::string::npos);
  // cmd keeps its line ends.
  EXPECT_NE(shellInit("cmd", "c").text.find("\r\n"), std::string::npos);
}

TEST(ShellInit, CmdRenamesWhatTheCodeDefinesAndNothingElse) {
  struct Case {
    const char* shell;
    std::vector<const char*> renamed;  // lines that must be there, renamed
  };
  // A leading or trailing line break in a string pins the match to the start or end of a line.
  // Without the one after "_hopdir_complete j", a longer name beginning with j would match too.
  const Case cases[] = {
      {"bash",
       {"\"$1\" eval \"j() { _hopdir_c $1 \\\"\\$@\\\"; }; ji() { _hopdir_ci $1 \\\"\\$@\\\"; }\"",
        "then \"$1\" unalias ji; fi", "\\builtin complete -o nosort -F _hopdir_complete j\n"}},
      {"zsh", {"then \"$1\" unalias j; fi", "  compdef _hopdir_complete j\n"}},
      {"fish", {"\nfunction j --description", "\nfunction ji --description", "complete -c j -f"}},
      {"tcsh", {"\nalias j 'set __hopdir_args"}},
      {"elvish", {"\nedit:add-var j~ {|@"}},
      {"xonsh", {"\naliases[\"j\"] = _hopdir_make_c()"}},
      {"nu", {"\ndef --env --wrapped j [", "{msg: \"j: hopdir printed no path\"}"}},
      {"powershell", {"\nfunction j {"}},
  };
  for (const Case& c : cases) {
    // The same shell's code under the name c is the measure for the length check below.
    ShellInit plain = shellInit(c.shell, "c");
    ShellInit init = shellInit(c.shell, "j");
    // A refusal would hold none of the lines looked for, so the test stops here with the refusal's
    // text; the shells after it are then not tried.
    ASSERT_TRUE(init.ok) << c.shell << ": " << init.text;
    for (const char* line : c.renamed) {
      EXPECT_NE(init.text.find(line), std::string::npos) << c.shell << ": " << line;
    }
    // The helpers keep their names: only c and ci, as words of their own.
    EXPECT_NE(init.text.find("hopdir"), std::string::npos) << c.shell;
    // Both names are one byte long, so renaming must leave the length as it was, and text lost or
    // added shows up here. A name of another length in place of j would break this check.
    EXPECT_EQ(init.text.size(), plain.text.size()) << c.shell;
    EXPECT_EQ(plain.text.find("HOPDIR_CMD"), std::string::npos) << c.shell;
  }
  // Only the placeholder is renamed: a word c in the code stays c.
  EXPECT_NE(shellInit("nu", "j").text.find("an alias c."), std::string::npos);
  EXPECT_NE(shellInit("fish", "j").text.find("An abbreviation c would"), std::string::npos);
  // A batch file is named by its file name: the text stays.
  EXPECT_EQ(shellInit("cmd", "j").text, shellInit("cmd", "c").text);
}

TEST(ShellInit, RefusesNamesAShellCannotGiveAFunction) {
  struct Case {
    const char* shell;
    const char* name;
    const char* why;
  };
  // The name for ci is the given name with an i added, and it is tested as well: "f" is refused
  // for sh because it yields "fi". The other refusals cover words of the shell's language,
  // commands the printed code calls, functions the shell calls by name, malformed names and the
  // _hopdir prefix.
  const Case cases[] = {
      {"bash", "if",
       "hopdir: --cmd \"if\": bash cannot make it a function: it is a word of its own."},
      {"sh", "f",
       "hopdir: --cmd \"f\": sh cannot make \"fi\", ci's name, a function: it is a word of its "
       "own."},
      {"zsh", "command",
       "hopdir: --cmd \"command\": zsh cannot make it a function: it is a word of "
       "its own."},
      {"fish", "end",
       "hopdir: --cmd \"end\": fish cannot make it a function: it is a word of its own."},
      {"tcsh", "alias",
       "hopdir: --cmd \"alias\": tcsh cannot make it an alias: it is a word of its "
       "own."},
      {"nu", "def", "hopdir: --cmd \"def\": nu cannot make it a command: it is a word of its own."},
      {"xonsh", "if",
       "hopdir: --cmd \"if\": xonsh cannot make it an alias: it is a word of its own."},
      // Names the printed code calls, or the shell itself.
      {"fish", "math", "hopdir: --cmd \"math\": the code for fish calls \"math\" itself."},
      {"fish", "complete",
       "hopdir: --cmd \"complete\": the code for fish calls \"complete\" itself."},
      {"fish", "functions",
       "hopdir: --cmd \"functions\": the code for fish calls \"functions\" itself."},
      {"zsh", "compdef", "hopdir: --cmd \"compdef\": the code for zsh calls \"compdef\" itself."},
      {"zsh", "precmd", "hopdir: --cmd \"precmd\": zsh itself calls a function \"precmd\"."},
      {"fish", "fish_prompt",
       "hopdir: --cmd \"fish_prompt\": fish itself calls a function \"fish_prompt\"."},
      {"nu", "cd", "hopdir: --cmd \"cd\": the code for nu calls \"cd\" itself."},
      {"bash", "1j",
       "hopdir: --cmd \"1j\": not a name: a name is a letter or \"_\", then letters, "
       "digits or \"_\"."},
      {"bash", "a-b",
       "hopdir: --cmd \"a-b\": not a name: a name is a letter or \"_\", then letters, "
       "digits or \"_\"."},
      {"fish", "",
       "hopdir: --cmd \"\": not a name: a name is a letter or \"_\", then letters, digits "
       "or \"_\"."},
      {"bash", "j;rm",
       "hopdir: --cmd \"j;rm\": not a name: a name is a letter or \"_\", then letters, "
       "digits or \"_\"."},
      {"bash", "_hopdir_c",
       "hopdir: --cmd \"_hopdir_c\": names that begin with _hopdir are the "
       "code's own."},
  };
  for (const Case& c : cases) {
    ShellInit init = shellInit(c.shell, c.name);
    EXPECT_FALSE(init.ok) << c.shell << " " << c.name;
    // The message is compared whole, so a change of wording has to be made here too.
    EXPECT_EQ(init.text, c.why) << c.shell << " " << c.name;
  }
  // What one shell cannot take another can: tcsh has no ci.
  EXPECT_TRUE(shellInit("tcsh", "f").ok);
}

TEST(ShellInit, AnUnknownShellIsRefusedWithTheNamesOfThoseThereAre) {
  ShellInit init = shellInit("csh", "c");
  EXPECT_FALSE(init.ok);
  // The command line test below expects this same constant on the console, which ties the two
  // levels to one wording.
  EXPECT_EQ(init.text, NO_CSH);
}

TEST_F(Init, InitIsAnOptionAndInitAFragment) {
  FakeRun code = fakeRun({"--init", "zsh"});
  EXPECT_EQ(code.exitCode, 0);
  EXPECT_EQ(code.out, shellInit("zsh", "c").text);
  EXPECT_EQ(code.console, "");
  EXPECT_TRUE(code.entered.empty());
  // The argument may be joined with "=" or stand apart, and --cmd may come before --init: the
  // printed code depends on neither.
  EXPECT_EQ(fakeRun({"--init=fish", "--cmd=j"}).out, shellInit("fish", "j").text);
  EXPECT_EQ(fakeRun({"--cmd", "j", "--init", "bash"}).out, shellInit("bash", "j").text);
  // A folder named init is searched for as ever.
  EXPECT_EQ(fakeRun({"init"}).out, "cd /init");
  EXPECT_EQ(fakeRun({"sr", "init"}).out, "cd /srv/init");
}

TEST_F(Init, InitsFailuresAreMessagesWithExitCodeOne) {
  struct Case {
    std::vector<std::string> args;
    const char* console;
  };
  // --cmd without --init is refused even with a fragment after it, so "--cmd j us" does not turn
  // into a search for "us".
  const Case cases[] = {
      {{"--init", "csh"}, NO_CSH},
      {{"--init", "bash", "--cmd", "fi"},
       "hopdir: --cmd \"fi\": bash cannot make it a function: it is a word of its own."},
      {{"--cmd", "j"}, "hopdir: --cmd needs --init SHELL. Try 'hopdir --help'."},
      {{"--cmd", "j", "us"}, "hopdir: --cmd needs --init SHELL. Try 'hopdir --help'."},
      {{"--init", "bash", "us"}, "hopdir: --init takes no fragments. Try 'hopdir --help'."},
      {{"--init"}, "hopdir: option --init needs an argument. Try 'hopdir --help'."},
      {{"-l", "--cmd"}, "hopdir: option --cmd needs an argument. Try 'hopdir --help'."},
  };
  for (const Case& c : cases) {
    FakeRun run = fakeRun(c.args);
    // The first argument labels a failure, so each case needs at least one argument.
    EXPECT_EQ(run.exitCode, 1) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_EQ(run.console, c.console) << c.args[0];
    EXPECT_TRUE(run.entered.empty()) << c.args[0];
  }
}

TEST_F(Init, HelpListsEveryShellInTheListsOrderWithinEightyColumns) {
  FakeRun help = fakeRun({"--help"});
  // The words after the option's text, up to the next option.
  const std::size_t from = help.out.find("defines c and ci:");
  const std::size_t to = help.out.find("--cmd NAME");
  // If the heading is missing, from is npos and this stops the test. Otherwise from + 17 would
  // wrap round to 16 and the loop would read unrelated help text.
  ASSERT_LT(from, to);
  std::vector<std::string> listed;
  std::string word;
  // 17 is the length of "defines c and ci:". The blank added at the end closes the last word,
  // which would otherwise never reach the list.
  for (char c : help.out.substr(from + 17, to - from - 17) + " ") {
    if (c == ' ' || c == ',' || c == '\n') {
      // Separators in a row leave an empty word, which is skipped: in "bash, zsh" the comma stores
      // bash and the blank after it stores nothing.
      if (!word.empty()) listed.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  std::vector<std::string> names;
  // Only the main names are gathered, so a shell's other names in the help's list would make the
  // comparison fail, as would another order.
  for (const ShellRecord& record : shellRecords()) names.emplace_back(record.name);
  EXPECT_EQ(listed, names);
  std::size_t start = 0;
  // Each line is measured in bytes without its line break, and the next one starts just past it. A
  // line of 79 bytes passes and one of 80 fails; text after the last line break is not measured.
  for (std::size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LT(end - start, 80U) << help.out.substr(start, end - start);
  }
}

TEST_F(Init, HelpShowsInitAndTheStartUpLinesButNoPlace) {
  FakeRun help = fakeRun({"--help"});
  for (const char* text : {"--init SHELL", "--cmd NAME", "eval \"$(hopdir --init bash)\"",
                           "eval \"$(hopdir --init zsh)\"", "hopdir --init fish | source"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  // The help must not name this folder, so the start-up lines it shows hold wherever hopdir is
  // installed.
  EXPECT_EQ(help.out.find("share/hopdir"), std::string::npos) << help.out;
}
