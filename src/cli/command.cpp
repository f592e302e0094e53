#include "cli/command.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"
#include "search/search_state.h"

namespace {

constexpr const char* BANNER = "hopdir 1.0 - change directory by abbreviations";

// Written without allocating; a second failure while saying so ends the
// process by the standard route instead of calling back in here.
void outOfMemory() {
  std::set_new_handler(nullptr);
  consoleWrite("hopdir: allocate memory: out of memory");
  processExit(1);
}

void showUsage() {
  const std::string sep(1, pathSeparator());
  consoleWrite(std::string(BANNER) + "\n\r");
  consoleWrite("hopdir: changing to " + sep + "abcdef" + sep +
               "ghijklm enter:  c ab gh  or  c a jkl\n");
}

}  // namespace

int commandMain(int argc, char** argv) {
  std::set_new_handler(outOfMemory);

  abbrevCount = argc - 1;
  abbrevs.assign(argv, argv + argc);  // slot 0, the program, is never read
  if (abbrevCount == 0) {
    showUsage();
    return 1;
  }

  // A first fragment that begins with a full stop starts at the current
  // directory; otherwise the walk starts at the root, whatever is current.
  std::string startPath;
  startLevel = 0;
  if (abbrevs[1][0] == '.') {
    ++abbrevs[1];
    std::string dir;
    if (!currentDirectory(&dir)) reportFailure("current directory", lastErrorText());
    if (!dir.empty()) {
      startLevel = static_cast<int>(std::count(dir.begin(), dir.end(), pathSeparator())) + 1;
      startPath = pathSeparator() + dir;
    }
  }

  for (int i = 1; i <= abbrevCount; ++i) {
    if (std::strpbrk(abbrevs[i], "\\/") != nullptr) {
      consoleWrite("Use blank instead of backslash or slash!");
      processExit(1);
    }
  }

  resetLevels(startLevel + abbrevCount);
  levelCandidates[startLevel] = levelCurrent[startLevel] =
      makeStartCandidate(startLevel, startPath);
  level = startLevel;
  searchStep();
}
