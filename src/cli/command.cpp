// The command: run() reads the options and hands each mode to its own
// function: the usage (no fragments), --help, --version, --init
// (writeInit), and a search (searchMode: settleStart finds where it starts,
// SearchRun writes the first path, or with --list every one, and says why
// there is none).
#include "cli/command.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/shell_files.h"
#include "cli/shell_init.h"
#include "cli/start_folder.h"
#include "cli/typed.h"
#include "platform/folder.h"
#include "search/exclude.h"
#include "search/search.h"
#include "search/shown.h"
#include "search/suggest.h"

namespace {

// A whole number from the environment variable `name`; false when it is
// unset or not a plain number.
bool environmentNumber(Terminal& terminal, const char* name, std::size_t* number) {
  std::string text;
  if (!terminal.environment(name, &text) || text.empty() || text.size() > 9) return false;
  std::size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  *number = n;
  return true;
}

// HOPDIR_THREADS counts every thread that walks, the command's own
// included: 1 keeps the walk on one. HOPDIR_PARALLEL_AFTER, when set, is how many folders are
// listed before they start; unset, they start once the walk meets its first dead end.
// HOPDIR_EXCLUDE's patterns count beside --exclude's, and
// HOPDIR_ONE_FILE_SYSTEM set to anything but "" or "0" is --one-file-system.
WalkSettings walkSettings(Terminal& terminal, const Options& options) {
  WalkSettings settings;
  std::size_t threads = 0;
  if (environmentNumber(terminal, "HOPDIR_THREADS", &threads) && threads > 0) {
    settings.workers = static_cast<unsigned>(std::min<std::size_t>(threads - 1, 64));
  } else {
    settings.workers = WalkSettings::AUTO_WORKERS;
  }
  environmentNumber(terminal, "HOPDIR_PARALLEL_AFTER", &settings.parallelAfter);

  std::string text;
  Exclusions exclude;
  if (terminal.environment("HOPDIR_EXCLUDE", &text)) exclude.addList(text);
  for (const std::string& pattern : options.exclude) exclude.add(pattern);
  if (!exclude.empty()) settings.exclude = std::make_shared<const Exclusions>(std::move(exclude));
  settings.oneFileSystem =
      options.oneFileSystem ||
      (terminal.environment("HOPDIR_ONE_FILE_SYSTEM", &text) && !text.empty() && text != "0");
  return settings;
}

constexpr const char* BANNER = "hopdir " HOPDIR_VERSION " - change directory by abbreviations";
constexpr const char* NOT_FOUND = "Sorry, similar names not found.";

// The help up to the list of the shells, which shell/shells.txt gives
// (helpText), and from there.
constexpr const char* HELP_HEAD =
    "Usage: hopdir [OPTION]... FRAGMENT...\n"
    "Prints \"cd PATH\" for the first folder path whose names contain the\n"
    "fragments, one fragment per level, searched from the root. A first\n"
    "fragment that begins with \".\" starts at the current folder instead.\n"
    "Letters match in either case; the best place for a fragment is early in a name.\n"
    "\n"
    "  hopdir us lo        cd /usr/local\n"
    "  hopdir .sh          cd /usr/share, from /usr\n"
    "\n"
    "Options, only before the first fragment (\"--\" ends them):\n"
    "  -l, --list          print every matching path in trial order, one a line\n"
    "  -0, --null          the same, each path ended by NUL instead of a line feed\n"
    "  -C, --from DIR      search below DIR, as a first \".\" does below the current\n"
    "                      folder; fragments are then taken as typed\n"
    "      --exclude PAT   never take a folder whose whole name matches PAT (*, ?,\n"
    "                      [...]); repeatable, beside the list in HOPDIR_EXCLUDE\n"
    "      --one-file-system\n"
    "                      enter no folder on another file system than the start's\n"
    "      --init SHELL    print the shell code that defines c and ci:";
constexpr const char* HELP_TAIL =
    "\n"
    "      --cmd NAME      with --init: name them NAME and NAMEi instead\n"
    "  -h, --help          show this help\n"
    "  -V, --version       show the version\n"
    "\n"
    "A network or FUSE mount that gives no answer within HOPDIR_TIMEOUT seconds\n"
    "(1 unless set; 0 waits as long as it takes), or has gone stale, is skipped as\n"
    "if empty, and a line on the terminal names it.\n"
    "\n"
    "hopdir only prints; the shell function c changes folder. Set it up with\n"
    "one line in the shell's start-up file:\n"
    "  bash, ~/.bashrc                   eval \"$(hopdir --init bash)\"\n"
    "  zsh, ~/.zshrc                     eval \"$(hopdir --init zsh)\"\n"
    "  fish, ~/.config/fish/config.fish  hopdir --init fish | source\n"
    "Then \"c us lo\" goes to /usr/local, and \"ci us\" picks from every match;\n"
    "in bash, zsh and fish, Alt-j makes the fragments at the cursor a path\n"
    "(HOPDIR_KEY='' before the line leaves that key out).\n"
    "The other shells, and more: \"man hopdir\".\n";

// The help, the shells that --init takes listed in the order of shell/shells.txt
// and wrapped below the option's text.
std::string helpText() {
  constexpr std::size_t WIDTH = 79;
  constexpr std::string_view INDENT = "                      ";
  std::string text = HELP_HEAD;
  std::size_t column = text.size() - text.rfind('\n') - 1;
  std::span<const ShellRecord> records = shellRecords();
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string word = std::string(records[i].name) + (i + 1 < records.size() ? "," : "");
    if (column + 1 + word.size() > WIDTH) {
      text.append("\n").append(INDENT).append(word);
      column = INDENT.size() + word.size();
    } else {
      text.append(" ").append(word);
      column += 1 + word.size();
    }
  }
  return text.append(HELP_TAIL);
}

// The banner and a line of usage, for a run without fragments.
int showUsage(const FileSystem& files, Terminal& terminal) {
  const std::string sep(1, files.pathSeparator());
  terminal.consoleWrite(std::string(BANNER) + "\n\r");
  terminal.consoleWrite("hopdir: changing to " + sep + "abcdef" + sep +
                        "ghijklm enter:  c ab gh  or  c a jkl\n");
  return 1;
}

int report(Terminal& terminal, std::string_view call, std::string_view cause) {
  std::string text = "hopdir: ";
  text.append(call).append(": ").append(cause);
  terminal.consoleWrite(text);
  return 1;
}

int writeOut(Terminal& terminal, std::string_view text) {
  Outcome written = terminal.stdoutWrite(text);
  if (written.ok()) return 0;
  return report(terminal, "write to standard output", terminal.describe(written.error));
}

// --init's code, or the reason there is none.
int writeInit(Terminal& terminal, const Options& options, int argc) {
  if (options.init.empty()) {
    terminal.consoleWrite("hopdir: --cmd needs --init SHELL. Try 'hopdir --help'.");
    return 1;
  }
  if (options.firstFragment < argc) {
    terminal.consoleWrite("hopdir: --init takes no fragments. Try 'hopdir --help'.");
    return 1;
  }
  ShellInit init = shellInit(options.init.back(), options.cmd.empty() ? "c" : options.cmd.back());
  if (!init.ok) {
    terminal.consoleWrite(init.text);
    return 1;
  }
  return writeOut(terminal, init.text);
}

// The option errors parseOptions found, said; false when there are none.
bool refuseOptions(Terminal& terminal, const Options& options) {
  if (!options.unknown.empty()) {
    terminal.consoleWrite("hopdir: unknown option: " + shownText(options.unknown) +
                          ". Try 'hopdir --help'.");
    return true;
  }
  if (!options.missingArgument.empty()) {
    terminal.consoleWrite("hopdir: option " + shownText(options.missingArgument) +
                          " needs an argument. Try 'hopdir --help'.");
    return true;
  }
  return false;
}

// A fragment holding a separator, said; false when there is none.
bool refuseSeparators(Terminal& terminal, const std::vector<std::string>& fragments) {
  for (const std::string& f : fragments) {
    if (f.find_first_of("\\/") != std::string::npos) {
      terminal.consoleWrite("Use blank instead of backslash or slash!");
      return true;
    }
  }
  return false;
}

// The folder the walk starts at, as a path string: the root, whatever is
// current; the current folder when `fromCurrent`; or the folder --from names,
// where fragments are as typed. False once the reason there is none is said.
bool settleStart(FileSystem& files, Terminal& terminal, const Options& options, bool fromCurrent,
                 std::string* startPath) {
  const char sep = files.pathSeparator();
  std::vector<std::string> from;
  for (const std::string& dir : options.from) {
    if (!files.onCurrentVolume(dir, &from.emplace_back())) {
      report(terminal, "--from " + shownText(dir, sep), "not on the current drive");
      return false;
    }
  }
  if (fromCurrent || (!from.empty() && fromNeedsCurrent(from, sep))) {
    std::string dir;
    Outcome current = terminal.currentDirectory(&dir);
    if (!current.ok()) {
      report(terminal, "current directory", terminal.describe(current.error));
      return false;
    }
    if (!dir.empty()) *startPath = sep + dir;
  }
  if (from.empty()) return true;
  *startPath = startBelow(*startPath, from, sep);
  // Said here, as the search takes a start that is no folder for one that
  // yields nothing.
  FolderHandle handle = NO_FOLDER;
  Outcome opened = files.openPath(*startPath, &handle);
  if (!opened.ok()) {
    report(terminal, "--from " + shownPath(*startPath, sep), files.describe(opened.error));
    return false;
  }
  Folder(files, handle).reset();
  return true;
}

// Turns what a search hands back into output, console text and the exit code.
class SearchRun {
 public:
  SearchRun(FileSystem& files, Terminal& terminal, Search& search,
            const std::vector<std::string>& typed, const WalkSettings& settings)
      : files_(files), terminal_(terminal), search_(search), typed_(typed), settings_(settings) {}

  // The first path as "cd PATH".
  int first() {
    SearchResult result = next();
    if (result == SearchResult::Found) return writeOut(terminal_, "cd " + search_.path());
    return ended(result, false);
  }

  // Every path, each ended by a line feed or NUL. Each goes out as soon as
  // it is found, so a reader sees the first before the walk goes on.
  int all(bool nulEnded) {
    search_.wantAll();
    bool written = false;
    SearchResult result = next();
    for (; result == SearchResult::Found; result = next()) {
      std::string line = search_.path();
      line.push_back(nulEnded ? '\0' : '\n');
      Outcome out = terminal_.stdoutWrite(line);
      if (out.status == Status::Nothing) return 0;  // the reader has had enough
      if (!out.ok()) {
        return report(terminal_, "write to standard output", terminal_.describe(out.error));
      }
      written = true;
    }
    return ended(result, written);
  }

 private:
  // The next result, after one line for each folder the search gave up on
  // on its way there, in trial order: what it left out may well be there.
  SearchResult next() {
    SearchResult result = search_.next();
    for (const SearchSkip& skip : search_.takeSkipped()) {
      terminal_.consoleWrite("hopdir: " + skip.folder + ": " + skip.cause + "; skipped\n");
    }
    return result;
  }

  // After the last path: a failure, or nothing found at all, said.
  int ended(SearchResult result, bool written) {
    if (result == SearchResult::Failed) {
      return report(terminal_, search_.failure().call, search_.failure().cause);
    }
    if (written) return 0;
    terminal_.consoleWrite(notFound());
    return 1;
  }

  // "Sorry, similar names not found." and, where it can tell, the fragment
  // that no path got past, where it was looked for and the names there that
  // come closest to it.
  std::string notFound() {
    std::string text = NOT_FOUND;
    const SearchBlame& blame = search_.blame();
    if (!blame.any) return text;
    // Every name that matched was an excluded folder: said so, as "Nothing
    // matches" would be untrue.
    const bool allExcluded = blame.excluded && !blame.matched;
    text.append(allExcluded ? " Every folder in " : " Nothing in ");
    text.append(shownPath(blame.folder, files_.pathSeparator()));
    if (blame.otherFolders > 0) {
      text.append(" or ").append(std::to_string(blame.otherFolders));
      text.append(blame.otherFolders == 1 ? " other folder" : " other folders");
    }
    text.append(blame.matched || allExcluded ? " that matches \"" : " matches \"");
    text.append(shownText(typed_[blame.fragment]));
    text.append(blame.matched ? "\" could be entered." : allExcluded ? "\" is excluded." : "\".");
    // Listed again only now that the search has failed, so a search that
    // finds something pays nothing for it.
    std::vector<std::string> closest =
        closestInFolder(files_, blame.folder, typed_[blame.fragment], settings_,
                        blame.fragment + 1 == typed_.size());
    // Asked, not stated: the names are a guess, and the sentence before
    // says that nothing was found.
    for (std::size_t i = 0; i < closest.size(); ++i) {
      const char* before = i == 0 ? " Did you mean \"" : i + 1 < closest.size() ? ", \"" : " or \"";
      text.append(before).append(shownText(closest[i], files_.pathSeparator())).append("\"");
    }
    if (!closest.empty()) text.append("?");
    return text;
  }

  FileSystem& files_;
  Terminal& terminal_;
  Search& search_;
  const std::vector<std::string>& typed_;
  const WalkSettings& settings_;
};

// A search for the first path, or with --list for every one.
int searchMode(FileSystem& files, Terminal& terminal, const Options& options,
               std::vector<std::string> fragments) {
  // HOPDIR_TIMEOUT: how many seconds a call may wait on a mount that can
  // stop answering (a network or FUSE mount whose server has gone) before
  // its folder is skipped; 0 waits for as long as it takes.
  std::size_t deadline = 1;
  environmentNumber(terminal, "HOPDIR_TIMEOUT", &deadline);
  files.setAnswerDeadline(static_cast<unsigned>(deadline));
  // A first fragment that begins with a full stop starts at the current folder.
  const bool fromCurrent = options.from.empty() && fragments[0].starts_with('.');
  if (fromCurrent) fragments[0].erase(0, 1);
  std::string startPath;
  if (!settleStart(files, terminal, options, fromCurrent, &startPath)) return 1;
  if (refuseSeparators(terminal, fragments)) return 1;

  const std::vector<std::string> typed = fragments;
  const WalkSettings settings = walkSettings(terminal, options);
  Search search(files, std::move(fragments), std::move(startPath), fromCurrent, settings);
  SearchRun searchRun{files, terminal, search, typed, settings};
  const int code = options.list ? searchRun.all(options.nulEnded) : searchRun.first();
  // Once everything is written the process ends at once: a worker still at
  // work ahead of the answer (waiting on a slow mount, say) holds nothing
  // up.
  terminal.endProcess(code);
  return code;
}

int run(FileSystem& files, Terminal& terminal, int argc, char** argv) {
  Options options = parseOptions(argc, argv);
  if (refuseOptions(terminal, options)) return 1;
  if (options.help) return writeOut(terminal, helpText());
  if (options.version) return writeOut(terminal, "hopdir " HOPDIR_VERSION "\n");
  if (!options.init.empty() || !options.cmd.empty()) return writeInit(terminal, options, argc);
  // argv[0] is the program; a caller may pass no argument vector at all.
  std::vector<std::string> fragments;
  for (int i = options.firstFragment; i < argc; ++i) fragments.emplace_back(argv[i]);
  if (fragments.empty()) return showUsage(files, terminal);
  return searchMode(files, terminal, options, std::move(fragments));
}

}  // namespace

int commandMain(FileSystem& files, Terminal& terminal, int argc, char** argv) {
  try {
    if (isTyped(argc, argv)) {
      return typedMain(files, terminal, argc, argv,
                       [&](Terminal& on, int n, char** args) { return run(files, on, n, args); });
    }
    return run(files, terminal, argc, argv);
  } catch (const std::bad_alloc&) {
    // Written without allocating.
    terminal.consoleWrite("hopdir: allocate memory: out of memory");
    return 1;
  }
}
