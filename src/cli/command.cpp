#include "cli/command.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_state.h"

namespace {

constexpr const char* BANNER = "hopdir " HOPDIR_VERSION " - change directory by abbreviations";
constexpr const char* NOT_FOUND = "Sorry, similar names not found.";

void showUsage(Platform& platform) {
  const std::string sep(1, platform.pathSeparator());
  platform.consoleWrite(std::string(BANNER) + "\n\r");
  platform.consoleWrite("hopdir: changing to " + sep + "abcdef" + sep +
                        "ghijklm enter:  c ab gh  or  c a jkl\n");
}

int report(Platform& platform, std::string_view call, std::string_view cause) {
  std::string text = "hopdir: ";
  text.append(call).append(": ").append(cause);
  platform.consoleWrite(text);
  return 1;
}

int run(Platform& platform, int argc, char** argv) {
  // argv[0] is the program; a caller may pass no argument vector at all.
  std::vector<std::string> fragments;
  for (int i = 1; i < argc; ++i) fragments.emplace_back(argv[i]);
  if (fragments.empty()) {
    showUsage(platform);
    return 1;
  }

  // A first fragment that begins with a full stop starts at the current
  // folder; otherwise the walk starts at the root, whatever is current.
  std::string startPath;
  bool fromCurrent = fragments[0].starts_with('.');
  if (fromCurrent) {
    fragments[0].erase(0, 1);
    std::string dir;
    if (platform.currentDirectory(&dir) != Status::Ok) {
      return report(platform, "current directory", platform.lastErrorText());
    }
    if (!dir.empty()) startPath = platform.pathSeparator() + dir;
  }

  for (const std::string& f : fragments) {
    if (f.find_first_of("\\/") != std::string::npos) {
      platform.consoleWrite("Use blank instead of backslash or slash!");
      return 1;
    }
  }

  Search search(platform, std::move(fragments), std::move(startPath), fromCurrent);
  switch (search.next()) {
    case SearchResult::Found:
      if (platform.stdoutWrite("cd " + search.path()) != Status::Ok) {
        return report(platform, "write to standard output", platform.lastErrorText());
      }
      return 0;
    case SearchResult::NotFound:
      platform.consoleWrite(NOT_FOUND);
      return 1;
    case SearchResult::Failed:
      break;
  }
  return report(platform, search.failure().call, search.failure().cause);
}

}  // namespace

int commandMain(Platform& platform, int argc, char** argv) {
  try {
    return run(platform, argc, argv);
  } catch (const std::bad_alloc&) {
    // Written without allocating.
    platform.consoleWrite("hopdir: allocate memory: out of memory");
    return 1;
  }
}
