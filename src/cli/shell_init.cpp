#include "cli/shell_init.h"

#include <algorithm>
#include <array>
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

// The words of the sh family that cannot name a function, or whose
// function would take over what the code itself calls: reserved words,
// the special builtins and those the code reaches builtins through.
constexpr std::string_view SH_WORDS[] = {
    "if",      "then",   "else",    "elif",    "fi",        "case",   "esac",     "for",
    "select",  "while",  "until",   "do",      "done",      "in",     "function", "time",
    "coproc",  "repeat", "foreach", "end",     "nocorrect", "noglob", "break",    "continue",
    "eval",    "exec",   "exit",    "export",  "readonly",  "return", "set",      "shift",
    "times",   "trap",   "unset",   "command", "builtin",   "local",  "typeset",  "declare",
    "integer", "float",  "alias",   "unalias"};
// The names fish keeps from functions.
constexpr std::string_view FISH_WORDS[] = {
    "and",    "argparse", "begin",  "break",  "builtin",  "case", "command", "continue", "else",
    "end",    "eval",     "exec",   "for",    "function", "if",   "not",     "or",       "read",
    "return", "set",      "status", "string", "switch",   "test", "time",    "while"};
// Functions the shells themselves call by name, at a prompt, a change of
// folder or a command not found.
constexpr std::string_view BASH_HOOKS[] = {"command_not_found_handle"};
constexpr std::string_view ZSH_HOOKS[] = {"precmd",
                                          "preexec",
                                          "chpwd",
                                          "periodic",
                                          "zshaddhistory",
                                          "zshexit",
                                          "zsh_directory_name",
                                          "command_not_found_handler"};
constexpr std::string_view FISH_HOOKS[] = {
    "fish_prompt",      "fish_right_prompt",      "fish_greeting",         "fish_title",
    "fish_mode_prompt", "fish_command_not_found", "fish_user_key_bindings"};
// tcsh refuses to alias these; c itself uses the rest bare.
constexpr std::string_view TCSH_WORDS[] = {"alias", "unalias", "set",  "if",    "then",
                                           "else",  "endif",   "eval", "unset", "cd"};
// elvish's special commands.
constexpr std::string_view ELVISH_WORDS[] = {"var", "set",      "tmp",    "del", "and",
                                             "or",  "coalesce", "pragma", "fn",  "use",
                                             "if",  "while",    "for",    "try"};
// Python's keywords, which xonsh reads first.
constexpr std::string_view XONSH_WORDS[] = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield",    "source"};
// nushell's keywords.
constexpr std::string_view NU_WORDS[] = {
    "alias",  "break",  "const",      "continue", "def",  "do",    "else",   "export", "extern",
    "for",    "hide",   "if",         "let",      "loop", "match", "module", "mut",    "overlay",
    "return", "source", "source-env", "try",      "use",  "where", "while"};
// PowerShell's keywords.
constexpr std::string_view POWERSHELL_WORDS[] = {
    "begin",   "break",        "catch",   "class",  "continue", "data", "define",
    "do",      "dynamicparam", "else",    "elseif", "end",      "exit", "filter",
    "finally", "for",          "foreach", "from",   "function", "if",   "in",
    "param",   "process",      "return",  "switch", "throw",    "trap", "try",
    "until",   "using",        "var",     "while",  "workflow"};
// cmd's own commands, which a batch file of the same name never reaches.
constexpr std::string_view CMD_WORDS[] = {
    "assoc", "break", "call",  "cd",       "chdir",  "cls",    "color", "copy",     "date",
    "del",   "dir",   "echo",  "endlocal", "erase",  "exit",   "for",   "ftype",    "goto",
    "if",    "md",    "mkdir", "mklink",   "move",   "path",   "pause", "popd",     "prompt",
    "pushd", "rd",    "rem",   "ren",      "rename", "rmdir",  "set",   "setlocal", "shift",
    "start", "time",  "title", "type",     "ver",    "verify", "vol"};

// The names each shell cannot give c, by its name in shell/shells.txt.
struct Reserved {
  std::string_view shell;
  std::span<const std::string_view> words;  // words of its own
  std::span<const std::string_view> hooks;  // functions the shell calls
};
constexpr std::array<Reserved, 10> RESERVED = {{
    {"bash", SH_WORDS, BASH_HOOKS},
    {"zsh", SH_WORDS, ZSH_HOOKS},
    {"sh", SH_WORDS, {}},
    {"fish", FISH_WORDS, FISH_HOOKS},
    {"tcsh", TCSH_WORDS, {}},
    {"elvish", ELVISH_WORDS, {}},
    {"xonsh", XONSH_WORDS, {}},
    {"nu", NU_WORDS, {}},
    {"powershell", POWERSHELL_WORDS, {}},
    {"cmd", CMD_WORDS, {}},
}};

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
  const ShellRow* row = nullptr;
  std::vector<std::string_view> pieces;
  Reserved reserved;
  bool hasCi = false;  // defines ci beside c
};

// The shell of that name or other name; no row when there is none.
Shell findShell(std::string_view name) {
  Shell shell;
  for (const ShellRow& row : shellRows()) {
    std::vector<std::string_view> aliases = words(row.aliases);
    if (row.name == name || std::find(aliases.begin(), aliases.end(), name) != aliases.end()) {
      shell.row = &row;
    }
  }
  if (shell.row == nullptr) return shell;
  shell.pieces = words(shell.row->pieces);
  for (const Reserved& reserved : RESERVED) {
    if (reserved.shell == shell.row->name) shell.reserved = reserved;
  }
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
  const std::string_view shellName = shell.row->name;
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
  for (std::string_view hook : shell.reserved.hooks) {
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
  for (std::string_view word : shell.reserved.words) {
    if (word == name) {
      return text.append(shellName)
          .append(" cannot make it ")
          .append(shell.row->what)
          .append(": it is a word of its own.");
    }
    if (shell.hasCi && word == ci) {
      return text.append(shellName)
          .append(" cannot make \"")
          .append(ci)
          .append("\", ci's name, ")
          .append(shell.row->what)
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
  if (shell.row == nullptr) {
    std::string text = "hopdir: --init \"";
    text.append(shownText(shellName)).append("\": no such shell. The shells:");
    bool first = true;
    for (const ShellRow& row : shellRows()) {
      text.append(first ? " " : ", ").append(row.name);
      first = false;
      std::vector<std::string_view> aliases = words(row.aliases);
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
