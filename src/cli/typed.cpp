// hopdir --typed: c's and ci's arguments as typed.
//   withHome     a "~" that the shell left as typed, made the home folder
//   typedWords   c's, ci's and prints's answer
//   hasSeparator an argument that holds a path's separator
//   namesFolder  whether an argument is a folder, as --from would take it
//   runPlain     hopdir on an argument vector of the typed modes' making
//   typedMain    which question (the key's go to typed_key.cpp), its answer,
//                the console's line ended
#include "cli/typed.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/held_terminal.h"
#include "cli/options.h"
#include "cli/start_folder.h"
#include "cli/typed_key.h"
#include "platform/folder.h"

namespace {

// True when `dir` needs no "./" to be taken as it is: it starts at a root,
// or names its drive or share.
bool isAbsolute(const FileSystem& files, const std::string& dir) {
  std::string rest;
  files.onCurrentVolume(dir, &rest);
  return rest != dir || (!rest.empty() && (rest[0] == '/' || rest[0] == files.pathSeparator()));
}

// `arg` with a leading "~" or "~/" made the home folder (HOME, or
// USERPROFILE where there is none), as the shells that expand it give it:
// for those that leave it as typed. A path into a folder named "~" stays
// itself; "~" alone, with no separator, could only be a fragment, so it is
// always the home folder.
std::string withHome(FileSystem& files, Terminal& terminal, const std::string& arg) {
  const char sep = files.pathSeparator();
  if (arg.empty() || arg[0] != '~' || (arg.size() > 1 && arg[1] != '/' && arg[1] != sep)) {
    return arg;
  }
  std::string home;
  if (arg.size() > 1 && namesFolder(files, terminal, arg)) return arg;
  if (!terminal.environment("HOME", &home) && !terminal.environment("USERPROFILE", &home)) {
    return arg;
  }
  return home + arg.substr(1);
}

// An option that makes hopdir print something other than a path to go
// to, or one it refuses: then the shell runs hopdir as typed.
bool printsItself(const Options& options) {
  return options.help || options.version || options.list || !options.init.empty() ||
         !options.cmd.empty() || !options.unknown.empty() || !options.missingArgument.empty();
}

// c's, ci's or prints's answer for the words typed: typedMain's work.
int typedWords(FileSystem& files, Terminal& terminal, int argc, char** argv,
               const TypedPlain& plain) {
  const std::string_view what = argv[2];
  const char sep = files.pathSeparator();
  // A first argument with a separator that names a folder is c's place,
  // even one that begins with "-"; else the typed arguments are read as
  // hopdir reads its own (argv[2] stands in for the program), and the
  // place may follow the options. The place argv[i] names, or "" for none
  // (one on another drive counts too, for --from to say that it is):
  auto place = [&](int i) -> std::string {
    if (i >= argc) return "";
    std::string dir = withHome(files, terminal, argv[i]);
    std::string rest;
    bool is = hasSeparator(dir, sep) &&
              (!files.onCurrentVolume(dir, &rest) || namesFolder(files, terminal, dir));
    return is ? dir : "";
  };
  Options options;
  options.firstFragment = 1;
  if (place(3).empty()) options = parseOptions(argc - 2, argv + 2);
  if (what == "prints") return printsItself(options) ? 0 : 1;
  // hopdir as typed: it prints, or refuses, what it does for itself.
  if (printsItself(options)) return plain(terminal, argc - 2, argv + 2);

  std::vector<std::string> args{argv[0]};
  if (what == "ci") args.emplace_back("--null");
  int first = options.firstFragment + 2;  // in argv
  for (int i = 3; i < first; ++i) {
    if (std::string_view(argv[i]) != "--") args.emplace_back(argv[i]);
  }
  // The place alone is the folder to go to (behind "./" when relative, so
  // that the shell's cd takes it as it is, never through CDPATH); with
  // fragments after it, where they are searched for, as typed. Not with
  // --from, which names the place itself.
  const std::string dir = options.from.empty() ? place(first) : "";
  if (!dir.empty()) {
    if (first + 1 == argc && what == "c" && namesFolder(files, terminal, dir)) {
      std::string line = isAbsolute(files, dir) ? "cd " : std::string("cd .") + sep;
      return writeTyped(terminal, line.append(dir));
    }
    if (first + 1 < argc) {
      args.insert(args.end(), {"--from", dir});
      ++first;
    }
  }
  args.emplace_back("--");
  for (int i = first; i < argc; ++i) args.emplace_back(argv[i]);
  return runPlain(plain, terminal, std::move(args));
}

}  // namespace

bool hasSeparator(std::string_view arg, char separator) {
  return arg.find_first_of(std::string{'/', separator}) != std::string_view::npos;
}

bool namesFolder(FileSystem& files, Terminal& terminal, const std::string& dir) {
  const char sep = files.pathSeparator();
  std::vector<std::string> from(1);
  if (!files.onCurrentVolume(dir, &from[0])) return false;
  std::string start;
  if (fromNeedsCurrent(from, sep)) {
    std::string current;
    if (!terminal.currentDirectory(&current).ok()) return false;
    if (!current.empty()) start = sep + current;
  }
  FolderHandle handle = NO_FOLDER;
  if (!files.openPath(startBelow(start, from, sep), &handle).ok()) return false;
  Folder(files, handle).reset();
  return true;
}

int runPlain(const TypedPlain& plain, Terminal& terminal, std::vector<std::string> args) {
  std::vector<char*> vector;
  for (std::string& arg : args) vector.push_back(arg.data());
  vector.push_back(nullptr);
  return plain(terminal, static_cast<int>(args.size()), vector.data());
}

int writeTyped(Terminal& terminal, std::string_view text) {
  Outcome out = terminal.stdoutWrite(text);
  if (out.ok()) return 0;
  terminal.consoleWrite("hopdir: write to standard output: " + terminal.describe(out.error));
  return 1;
}

bool isTyped(int argc, char** argv) { return argc > 1 && std::string_view(argv[1]) == "--typed"; }

int typedMain(FileSystem& files, Terminal& terminal, int argc, char** argv,
              const TypedPlain& plain) {
  const std::string_view what = argc > 2 ? argv[2] : "";
  if (what == "key" || what == "key-list" || what == "key-put") {
    return keyMain(files, terminal, argc, argv, plain);
  }
  if (what == "complete") return completeMain(files, terminal, argc, argv, plain);
  if (what != "c" && what != "ci" && what != "prints") {
    terminal.consoleWrite(
        "hopdir: --typed takes c, ci, prints, key, key-list, key-put or complete. Try 'man "
        "hopdir'.");
    return 1;
  }
  // What hopdir says on the console ends its line: the shell's prompt
  // starts afresh below it.
  HeldTerminal held(terminal, true, [](int code, const std::string&) { return code; });
  return held.done(typedWords(files, held, argc, argv, plain));
}
