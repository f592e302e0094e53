// Text from the file system or the command line on the terminal: control
// bytes shown, every form read one way; standard output byte for byte.
#include "search/shown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_test.h"

namespace {

// What a folder named so would do to a terminal that shows it raw: set the
// window title, then clear the screen.
const std::string HOSTILE = "documents\x1b]0;HACKED\x07\x1b[2J";
const std::string HOSTILE_SHOWN = "documents\\x1b]0;HACKED\\x07\\x1b[2J";

// The messages here are ASCII: any other byte is one that got through.
bool holdsControlBytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b >= 0x7f;
  });
}

}  // namespace

TEST(ShownText, ControlBytesAreShownAndEveryFormReadsOneWay) {
  struct Case {
    std::string text;
    char separator;
    std::string shown;
  };
  const Case cases[] = {
      {HOSTILE, '/', HOSTILE_SHOWN},
      {"a\nb\tc\rd\x7f" + std::string(1, '\0'), '/', "a\\x0ab\\x09c\\x0dd\\x7f\\x00"},
      // The escape's own sign is escaped: a name written "\x1b" is not ESC.
      {"back\\slash \\x1b", '/', "back\\\\slash \\\\x1b"},
      // Where the backslash separates, no name holds one.
      {"\\Users\\me", '\\', "\\Users\\me"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e \xf0\x9f\x98\x80",
       '/',
       "Gr\xc3\xbc\xc3\x9f"
       "e \xf0\x9f\x98\x80"},
      // C1 controls in UTF-8 (U+009B is CSI), and a no-break space that is not one.
      {"a\xc2\x9b"
       "2J\xc2\x80\xc2\xa0",
       '/', "a\\xc2\\x9b2J\\xc2\\x80\xc2\xa0"},
      // Not UTF-8: a C1 byte is escaped, any other byte stays.
      {"\x9b"
       "2J caf\xe9",
       '/', "\\x9b2J caf\xe9"},
      {"\xe0\x80\x9b", '/', "\xe0\\x80\\x9b"},           // an overlong form is no sequence
      {"\xed\xa0\x80", '/', "\xed\xa0\\x80"},            // nor a surrogate
      {"\xf4\x90\x80\x80", '/', "\xf4\\x90\\x80\\x80"},  // nor above U+10FFFF
      {"end\xe2\x80", '/', "end\xe2\\x80"},              // nor a cut one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shownText(c.text, c.separator), c.shown) << c.shown;
  }
  EXPECT_EQ(shownPath("", '/'), "/");
  EXPECT_EQ(shownPath("", '\\'), "\\");
  EXPECT_EQ(shownPath("/a\x1b", '/'), "/a\\x1b");
}

namespace {

class ShownOnTheTerminal : public FakeTest {
 protected:
  void SetUp() override { fakeTree({"/" + HOSTILE + "/sub", "/x"}); }
};

}  // namespace

// Every message that names a folder, a path, a fragment or an argument.
TEST_F(ShownOnTheTerminal, EveryMessageShowsControlBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string cwd;
    std::string shown;            // what the message holds
    std::string FakeDir::*fails;  // of the hostile folder, or none
  };
  const Case cases[] = {
      {"the closest names", {"dcuments"}, "", "\"" + HOSTILE_SHOWN + "\"", nullptr},
      {"the folder nothing matched in",
       {"docum", "zz"},
       "",
       "Nothing in /" + HOSTILE_SHOWN + " ",
       nullptr},
      {"the fragment", {"zz\x1b[2J"}, "", "matches \"zz\\x1b[2J\"", nullptr},
      {"the walk's failure",
       {"docum", "su"},
       "",
       "hopdir: list /" + HOSTILE_SHOWN + ": ",
       &FakeDir::listFailure},
      {"--from's folder", {"-C", "/no\x1b[2J", "x"}, "", "hopdir: --from /no\\x1b[2J: ", nullptr},
      {"the start's failure",
       {".su"},
       "/" + HOSTILE,
       "hopdir: open /" + HOSTILE_SHOWN + ": ",
       &FakeDir::openFailure},
      {"an unknown option", {"--\x1b[2J"}, "", "unknown option: --\\x1b[2J.", nullptr},
      {"--init's shell", {"--init", "\x1b[2J"}, "", "--init \"\\x1b[2J\": no such shell.", nullptr},
      {"--cmd's name",
       {"--init", "sh", "--cmd", "c\x1b[2J"},
       "",
       "--cmd \"c\\x1b[2J\": not a name",
       nullptr},
  };
  for (const Case& c : cases) {
    fakeReset();
    SetUp();
    if (c.fails != nullptr) fakeDir("/" + HOSTILE).*c.fails = "Input/output error";
    FakeRun run = fakeRun(c.args, c.cwd);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_NE(run.console.find(c.shown), std::string::npos) << c.what << ": " << run.console;
    EXPECT_FALSE(holdsControlBytes(run.console)) << c.what << ": " << run.console;
  }
}

TEST_F(ShownOnTheTerminal, StandardOutputStaysByteForByte) {
  EXPECT_EQ(fakeRun({"docum"}).out, "cd /" + HOSTILE);
  EXPECT_EQ(fakeRun({"--list", "docum"}).out, "/" + HOSTILE + "\n");
  EXPECT_EQ(fakeRun({"--null", "docum", "s"}).out, "/" + HOSTILE + "/sub" + std::string(1, '\0'));
}
