// hopdir --typed key, key-list, key-put and complete: a line being edited.
//   keyWord       the word at the cursor as the key takes it
//   keySearch     that word as a search: where it starts, its fragments
//   keyLine       the line with a path in place of the word
//   keyMain       the three key modes
//   bashWords     COMP_WORDS joined again where bash split a word
//   completeMain  bash's completion of c's words
#include "cli/typed_key.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/held_terminal.h"
#include "cli/shell_words.h"

namespace {

// The word at the cursor of LEFT RIGHT as the key takes it, "~/" the home
// folder; false for one that is nothing to search (empty, or one that
// would expand).
bool keyWord(Terminal& terminal, ShellKind shell, std::string_view line, std::size_t cursor,
             LineWord* word) {
  *word = wordAt(shell, line, cursor);
  if (word->expands || word->tildeOther || word->text.empty()) return false;
  if (word->homeSlash) {
    std::string home;
    if (!terminal.environment("HOME", &home) || home.empty()) return false;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (home == "/") home.clear();
    word->text.replace(0, 1, home);
  }
  return true;
}

// `word`, fragments separated by "/", as hopdir's arguments: its longest
// leading part that ends in a separator and names a folder (not one that
// ends in two, whose empty fragment stays) is where the search starts,
// without one the current folder; a separator at the end only ends the
// last fragment. False when nothing follows the start.
bool keySearch(FileSystem& files, Terminal& terminal, const std::string& word,
               std::vector<std::string>* args) {
  const char sep = files.pathSeparator();
  auto isSep = [sep](char c) { return c == '/' || c == sep; };
  std::size_t cut = 0;
  for (std::size_t i = word.size(); i-- > 0;) {
    if (!isSep(word[i])) continue;
    if (i == 0 || (!isSep(word[i - 1]) && namesFolder(files, terminal, word.substr(0, i + 1)))) {
      cut = i + 1;
      break;
    }
  }
  std::string rest = word.substr(cut);
  if (rest.empty()) return false;
  if (isSep(rest.back())) rest.pop_back();
  if (cut > 1) args->insert(args->end(), {"--from", word.substr(0, cut)});
  args->emplace_back("--");
  args->emplace_back(cut == 0 ? "." : "");
  for (char c : rest) {
    if (isSep(c)) {
      args->emplace_back();
    } else {
      args->back().push_back(c);
    }
  }
  return true;
}

// The line with `path`, quoted for the shell and with "/" behind it, in
// place of `word`: the part before the cursor after it, NUL, the rest,
// NUL.
std::string keyLine(ShellKind shell, std::string_view line, const LineWord& word,
                    std::string_view path) {
  std::string out(line.substr(0, word.start));
  out.append(quotedFor(shell, path));
  if (!path.ends_with('/')) out.push_back('/');
  out.push_back('\0');
  out.append(line.substr(word.end));
  out.push_back('\0');
  return out;
}

// The words of `line` as typed, from bash's COMP_WORDS `split` (the
// command's first, up to the one at the cursor): bash also splits a word
// at "=" and ":" (COMP_WORDBREAKS), so "--exclude=x" or a name "a:b" comes
// as three; words with no blank between them in the line are one again.
// `split` as it is where it is not found in the line word by word.
std::vector<std::string> bashWords(std::string_view line, const std::vector<std::string>& split) {
  std::vector<std::string> words;
  std::size_t at = 0;
  for (const std::string& part : split) {
    const std::size_t from = at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\n')) ++at;
    if (line.substr(at, part.size()) != part) return split;
    if (at == from && !words.empty()) {
      words.back() += part;
    } else {
      words.push_back(part);
    }
    at += part.size();
  }
  return words;
}

}  // namespace

int keyMain(FileSystem& files, Terminal& terminal, int argc, char** argv, const TypedPlain& plain) {
  const std::string what = argv[2];
  const bool put = what == "key-put";
  ShellKind shell = ShellKind::bash;
  if (argc != (put ? 7 : 6) || !shellNamed(argv[3], &shell)) {
    terminal.consoleWrite("hopdir: --typed " + what + " takes bash, zsh or fish, the line before " +
                          "the cursor and the rest" + (put ? ", and a path." : "."));
    return 1;
  }
  const std::string line = std::string(argv[4]) + argv[5];
  LineWord word;
  if (!keyWord(terminal, shell, line, std::string_view(argv[4]).size(), &word)) return 0;
  if (put) return *argv[6] == '\0' ? 0 : writeTyped(terminal, keyLine(shell, line, word, argv[6]));
  std::vector<std::string> args{argv[0]};
  if (what == "key-list") args.emplace_back("--null");
  if (!keySearch(files, terminal, word.text, &args)) return 0;
  return heldRun(plain, terminal, std::move(args), what == "key-list",
                 [&](int code, const std::string& out) {
                   if (code != 0 || !out.starts_with("cd ")) return code;
                   return writeTyped(terminal, keyLine(shell, line, word, out.substr(3)));
                 });
}

// Each word as bash reads it (none that would expand, or is still open);
// an empty last word, the one being started, is no fragment. A last word
// with a separator is a path being typed: as c's only argument it is
// printed, NUL-ended, with exit code 2, for bash's own completion of
// folders; after others it takes nothing. Else the paths that ci takes
// for the words, each as bash reads it back, a tab, and as it is, ended
// by NUL.
int completeMain(FileSystem& files, Terminal& terminal, int argc, char** argv,
                 const TypedPlain& plain) {
  if (argc < 7 || std::string_view(argv[3]) != "bash") {
    terminal.consoleWrite(
        "hopdir: --typed complete takes bash, the command line and its words up to the "
        "cursor.");
    return 1;
  }
  const std::vector<std::string> split(argv + 5, argv + argc);
  const std::vector<std::string> words = bashWords(argv[4], split);
  std::vector<std::string> args{argv[0], "--typed", "prints"};
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view raw = words[i];
    LineWord word = wordAt(ShellKind::bash, raw, raw.size());
    if (word.expands || word.unclosed || word.start != 0 || word.end != raw.size()) return 0;
    args.push_back(std::move(word.text));
  }
  // bash's own completion of folders puts its answer in place of the last
  // word as bash split it: only where that is the whole word.
  if (hasSeparator(args.back(), files.pathSeparator())) {
    if (words.size() != 2 || split.size() != 2) return 0;
    args.back().push_back('\0');
    const int code = writeTyped(terminal, args.back());
    return code == 0 ? 2 : code;
  }
  if (args.back().empty()) args.pop_back();
  if (args.size() == 3) return 0;
  const TypedPlain typed = [&](Terminal& on, int n, char** vector) {
    return typedMain(files, on, n, vector, plain);
  };
  // Nothing where hopdir prints for itself (--list, ...).
  if (runPlain(typed, terminal, args) == 0) return 0;
  args[2] = "ci";
  return heldRun(typed, terminal, std::move(args), false, [&](int code, const std::string& out) {
    if (code != 0) return code;
    std::string list;
    for (std::size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1) {
      const std::string_view path = std::string_view(out).substr(at, end - at);
      list.append(quotedFor(ShellKind::bash, path)).append("\t").append(path).push_back('\0');
    }
    return writeTyped(terminal, list);
  });
}
