#include "cli/shell_init.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "cli/shell_files.h"
#include "search/shown.h"

namespace {

// The word in the pieces that stands for the name of what they define:
// c, and ci as PLACEHOLDER + "i". Nothing else is renamed.
constexpr std::string_view PLACEHOLDER = "HOPDIR_CMD";

// A piece lists the commands it calls by their plain names on lines that
// begin with this: a c of that name would be called in their place.
constexpr std::string_view CALLS_MARK = "# --cmd refuses what this code calls:";

// The words of a blank-separated list.
std::vector<std::string_view> words(std::string_view list) {
  std::vector<std::string_view> out;
  while (!list.empty()) {
    std::size_t start = list.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    list.remove_prefix(start);
    std::size_t stop = std::min(list.find(' '), list.size());
    out.push_back(list.substr(0, stop));
    list.remove_prefix(stop);
  }
  return out;
}

// A shell of the list, with what --init needs of it.
struct Shell {
  const ShellRecord* record = nullptr;
  std::vector<std::string_view> pieces;
  std::vector<std::string_view> reservedWords;  // of its own (shell/shells.txt)
  std::vector<std::string_view> hooks;          // functions the shell calls
  bool hasCi = false;                           // defines ci beside c
};

// The shell of that name or other name; no record when there is none.
Shell findShell(std::string_view name) {
  Shell shell;
  for (const ShellRecord& record : shellRecords()) {
    std::vector<std::string_view> aliases = words(record.aliases);
    if (record.name == name || std::find(aliases.begin(), aliases.end(), name) != aliases.end()) {
      shell.record = &record;
    }
  }
  if (shell.record == nullptr) return shell;
  shell.pieces = words(shell.record->pieces);
  shell.reservedWords = words(shell.record->words);
  shell.hooks = words(shell.record->hooks);
  for (std::string_view piece : shell.pieces) {
    if (shellFile(piece).find(std::string(PLACEHOLDER) + "i") != std::string_view::npos) {
      shell.hasCi = true;
    }
  }
  return shell;
}

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// A letter or "_", then letters, digits or "_": a name every shell here can
// give a function.
bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c != '-' && isWordChar(c); });
}

// The words on the piece's lines that begin with CALLS_MARK.
std::vector<std::string_view> calledNames(std::string_view piece) {
  std::vector<std::string_view> names;
  for (std::size_t at = piece.find(CALLS_MARK); at != std::string_view::npos;
       at = piece.find(CALLS_MARK, at)) {
    at += CALLS_MARK.size();
    std::size_t end = piece.find('\n', at);
    for (std::string_view word :
         words(piece.substr(at, end == std::string_view::npos ? end : end - at))) {
      names.push_back(word);
    }
  }
  return names;
}

// Why `name` cannot name c in `shell`; empty when it can.
std::string refusal(const Shell& shell, std::string_view name) {
  const std::string_view shellName = shell.record->name;
  std::string text = "hopdir: --cmd \"";
  text.append(shownText(name)).append("\": ");
  if (!isPlainName(name)) {
    return text.append("not a name: a name is a letter or \"_\", then letters, digits or \"_\".");
  }
  if (name.starts_with("_hopdir") || name.starts_with("__hopdir")) {
    return text.append("names that begin with _hopdir are the code's own.");
  }
  std::string ci(name);
  ci.push_back('i');
  for (std::string_view hook : shell.hooks) {
    if (hook == name || (shell.hasCi && hook == ci)) {
      return text.append(shellName)
          .append(" itself calls a function \"")
          .append(hook)
          .append("\".");
    }
  }
  for (std::string_view piece : shell.pieces) {
    for (std::string_view called : calledNames(shellFile(piece))) {
      if (called == name || (shell.hasCi && called == ci)) {
        return text.append("the code for ")
            .append(shellName)
            .append(" calls \"")
            .append(called)
            .append("\" itself.");
      }
    }
  }
  for (std::string_view word : shell.reservedWords) {
    if (word == name) {
      return text.append(shellName)
          .append(" cannot make it ")
          .append(shell.record->what)
          .append(": it is a word of its own.");
    }
    if (shell.hasCi && word == ci) {
      return text.append(shellName)
          .append(" cannot make \"")
          .append(ci)
          .append("\", ci's name, ")
          .append(shell.record->what)
          .append(": it is a word of its own.");
    }
  }
  return "";
}

// `text` with each PLACEHOLDER made `name`.
std::string renamed(std::string_view text, std::string_view name) {
  std::string out;
  for (std::size_t at = text.find(PLACEHOLDER); at != std::string_view::npos;
       at = text.find(PLACEHOLDER)) {
    out.append(text.substr(0, at)).append(name);
    text.remove_prefix(at + PLACEHOLDER.size());
  }
  return out.append(text);
}

}  // namespace

ShellInit shellInit(std::string_view shellName, std::string_view name) {
  const Shell shell = findShell(shellName);
  if (shell.record == nullptr) {
    std::string text = "hopdir: --init \"";
    text.append(shownText(shellName)).append("\": no such shell. The shells:");
    bool first = true;
    for (const ShellRecord& record : shellRecords()) {
      text.append(first ? " " : ", ").append(record.name);
      first = false;
      std::vector<std::string_view> aliases = words(record.aliases);
      for (std::size_t i = 0; i < aliases.size(); ++i) {
        text.append(i == 0 ? " (" : ", ").append(aliases[i]);
      }
      if (!aliases.empty()) text.append(")");
    }
    return {false, text.append(".")};
  }
  std::string why = refusal(shell, name);
  if (!why.empty()) return {false, why};
  std::string code;
  for (std::string_view piece : shell.pieces) code.append(renamed(shellFile(piece), name));
  return {true, code};
}
