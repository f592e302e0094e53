// How bash, zsh and fish read a word of their command line, and how a path
// is written for them to read it back byte for byte: the key and the
// completion hand hopdir the line as typed, so that no shell needs a lexer
// of its own. Pure: no file system, no environment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class ShellKind { bash, zsh, fish };

// The shell `name` names ("bash", "zsh", "fish"); false for any other.
bool shellNamed(std::string_view name, ShellKind* kind);

// A word of a command line, found by the shell's own reading of it.
struct LineWord {
  std::size_t start = 0;  // in bytes of the line: where the word begins
  std::size_t end = 0;    // and the first byte after it
  std::string text;       // the word as the shell reads it, quotes gone
  // The word would expand ($x, $(...), `...`, <(...), zsh's =cmd, fish's
  // (...)), is a redirection, or reads as no name (a NUL, an open $'...').
  bool expands = false;
  // It begins with an unquoted "~": followed by "/" (the home folder), or
  // by anything else (a user's home folder, or "~" alone).
  bool homeSlash = false;
  bool tildeOther = false;
  bool unclosed = false;  // a quote is still open at its end
};

// The word of `line` at byte `cursor`, the one under it or, on a blank,
// the one just before it (an empty word there when there is none). For
// fish, `line` is the token at the cursor, `commandline -t`, read whole.
LineWord wordAt(ShellKind shell, std::string_view line, std::size_t cursor);

// `path` written for the shell to read back as it is: bytes that need no
// quoting as they are; otherwise in single quotes, with control bytes and
// bytes of no valid UTF-8 outside them ($'\xHH' for bash and zsh, \xHH and
// \XHH for fish). Nothing in it expands, starts a comment or is taken by
// history expansion.
std::string quotedFor(ShellKind shell, std::string_view path);
