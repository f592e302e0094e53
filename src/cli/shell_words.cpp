// The shells' words, read and written.
//   shellNamed       the three shells by name
//   appendUtf8       a code point of an escape, as UTF-8
//   sharedEscape     the escapes that $'...' and fish share
//   dollarQuoted     $'...' as bash and zsh read it
//   fishEscape       one of fish's escapes outside quotes
//   posixWord        bash's and zsh's reading of a line
//   fishWord         fish's reading of a token
//   quotedFor        a path written for each shell
#include "cli/shell_words.h"

#include <cstdint>

#include "search/shown.h"

namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Up to `most` digits of base 8 or 16 from line[*i]; advances *i past them.
// False when there is none.
bool readNumber(std::string_view line, std::size_t* i, int base, int most, std::uint32_t* value) {
  *value = 0;
  int n = 0;
  while (n < most && *i < line.size()) {
    const char c = line[*i];
    if (base == 8 ? (c < '0' || c > '7') : !isHex(c)) break;
    *value = *value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(hexValue(c));
    ++*i;
    ++n;
  }
  return n > 0;
}

// False for a code point that UTF-8 cannot hold, or NUL, which no name
// holds.
bool appendUtf8(std::uint32_t cp, std::string* out) {
  if (cp == 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out->push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
  return true;
}

// A byte of an escape; false for NUL.
bool appendByte(std::uint32_t value, std::string* out) {
  if ((value & 0xff) == 0) return false;
  out->push_back(static_cast<char>(value & 0xff));
  return true;
}

// How an escape read.
enum class Escape { none, read, nul };

// The escapes that bash's and zsh's $'...' and fish share, the one whose
// letter is at line[*i - 1] (after its backslash): \a \b \e \f \n \r \t \v,
// \xHH (fish also \XHH), \uHHHH, \UHHHHHHHH, \cX, \ooo in octal. *i ends
// past it; `none` (nothing read, *i as it was) for any other, or for one
// without its digits.
Escape sharedEscape(std::string_view line, std::size_t* i, bool fish, std::string* out) {
  static constexpr std::string_view LETTERS = "abefnrtv";
  static constexpr std::string_view BYTES = "\a\b\x1b\f\n\r\t\v";
  const char e = line[*i - 1];
  const std::size_t at = LETTERS.find(e);
  if (at != std::string_view::npos) {
    out->push_back(BYTES[at]);
    return Escape::read;
  }
  std::uint32_t value = 0;
  const std::size_t from = *i;
  bool ok = false;
  bool code = false;  // a code point, not a byte
  if (e == 'x' || (fish && e == 'X')) {
    ok = readNumber(line, i, 16, 2, &value);
  } else if (e == 'u' || e == 'U') {
    ok = readNumber(line, i, 16, e == 'u' ? 4 : 8, &value);
    code = true;
  } else if (e == 'c' && *i < line.size()) {
    value = static_cast<unsigned char>(line[(*i)++]) & 0x1f;
    ok = true;
  } else if (e >= '0' && e <= '7') {
    --*i;
    ok = readNumber(line, i, 8, 3, &value);
  }
  if (!ok) {
    *i = from;
    return Escape::none;
  }
  return (code ? appendUtf8(value, out) : appendByte(value, out)) ? Escape::read : Escape::nul;
}

// $'...' from line[*i], just after its opening quote, to its closing quote
// (the first that no backslash escapes), decoded as bash and zsh decode it;
// *i ends past the closing quote. False when it never closes or gives a
// NUL.
bool dollarQuoted(ShellKind shell, std::string_view line, std::size_t* i, std::string* out) {
  while (*i < line.size()) {
    const char c = line[(*i)++];
    if (c == '\'') return true;
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (*i >= line.size()) return false;
    const char e = line[(*i)++];
    const Escape read = sharedEscape(line, i, false, out);
    if (read == Escape::nul) return false;
    if (read == Escape::read) continue;
    if (e == 'E') {
      out->push_back('\x1b');
    } else if (e == '\\' || e == '\'' || e == '"' || e == '?') {
      out->push_back(e);
    } else {
      // Any other is itself; bash keeps its backslash too.
      if (shell == ShellKind::bash) out->push_back('\\');
      out->push_back(e);
    }
  }
  return false;
}

// A word separator for bash and zsh, outside quotes.
bool endsPosixWord(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' ||
         c == '>' || c == '(' || c == ')';
}

// Marks the word's first unquoted "~" for what follows it.
void tilde(std::string_view line, std::size_t i, LineWord* word) {
  if (i + 1 < line.size() && line[i + 1] == '/') {
    word->homeSlash = true;
  } else {
    word->tildeOther = true;
  }
}

LineWord posixWord(ShellKind shell, std::string_view line, std::size_t cursor) {
  LineWord word;
  char in = 0;  // the open quote, ' or "
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : 0;
    if (in == '\'') {
      if (c == '\'') {
        in = 0;
      } else {
        word.text.push_back(c);
      }
      ++i;
      continue;
    }
    if (in == '"') {
      if (c == '"') {
        in = 0;
      } else if (c == '\\' && (next == '"' || next == '\\' || next == '$' || next == '`')) {
        word.text.push_back(next);
        ++i;
      } else if (c == '\\' && next == '\n') {
        ++i;
      } else {
        word.expands = word.expands || c == '$' || c == '`';
        word.text.push_back(c);
      }
      ++i;
      continue;
    }
    if ((c == '$' || c == '<' || c == '>' || (shell == ShellKind::zsh && c == '=')) &&
        next == '(') {
      // $(...), $((...)), <(...), >(...), zsh's =(...): the word goes on
      // to the parenthesis that closes them.
      word.expands = true;
      int depth = 0;
      for (++i; i < line.size(); ++i) {
        if (line[i] == '(') ++depth;
        if (line[i] == ')' && --depth == 0) break;
      }
      ++i;
      continue;
    }
    if (endsPosixWord(c)) {
      if (i >= cursor) break;
      word = LineWord{};
      word.start = i + 1;
      ++i;
      continue;
    }
    switch (c) {
      case '\\':
        if (next != '\n' && i + 1 < line.size()) word.text.push_back(next);
        i += 2;
        continue;
      case '\'':
      case '"':
        in = c;
        break;
      case '$':
        if (next == '\'') {
          i += 2;
          word.expands = !dollarQuoted(shell, line, &i, &word.text) || word.expands;
          continue;
        }
        word.expands = true;
        word.text.push_back(c);
        break;
      case '`':
        word.expands = true;
        break;
      case '~':
        if (i == word.start) tilde(line, i, &word);
        word.text.push_back(c);
        break;
      case '=':
        word.expands = word.expands || (shell == ShellKind::zsh && i == word.start);
        word.text.push_back(c);
        break;
      default:
        word.text.push_back(c);
    }
    ++i;
  }
  word.end = i < line.size() ? i : line.size();
  word.unclosed = in != 0;
  return word;
}

// One of fish's escapes outside quotes, the one after the backslash at
// line[*i - 1]; *i ends past it. False when it gives a NUL, or for a coded
// one without its digits.
bool fishEscape(std::string_view line, std::size_t* i, std::string* out) {
  const char e = line[(*i)++];
  const Escape read = sharedEscape(line, i, true, out);
  if (read != Escape::none) return read == Escape::read;
  if (e == 'x' || e == 'X' || e == 'u' || e == 'U' || e == 'c') return false;
  // A line end continues the line; anything else is itself.
  if (e != '\n') out->push_back(e);
  return true;
}

LineWord fishWord(std::string_view token) {
  LineWord word;
  word.end = token.size();
  char in = 0;
  std::size_t i = 0;
  while (i < token.size()) {
    const char c = token[i];
    const char next = i + 1 < token.size() ? token[i + 1] : 0;
    if (in != 0) {
      // In single quotes a backslash escapes \ and '; in double quotes
      // \, ", $ and a line end.
      if (c == in) {
        in = 0;
      } else if (c == '\\' && (next == '\\' || next == in || (in == '"' && next == '$'))) {
        word.text.push_back(next);
        ++i;
      } else if (c == '\\' && in == '"' && next == '\n') {
        ++i;
      } else {
        word.expands = word.expands || (in == '"' && c == '$');
        word.text.push_back(c);
      }
      ++i;
      continue;
    }
    switch (c) {
      case '\\':
        ++i;
        if (i >= token.size() || !fishEscape(token, &i, &word.text)) {
          word.expands = true;
          return word;
        }
        continue;
      case '\'':
      case '"':
        in = c;
        break;
      case '$':
      case '(':
      case ')':
      case ';':
      case '&':
      case '|':
      case '<':
      case '>':
      case '\n':
        word.expands = true;
        break;
      case '~':
        if (i == 0) tilde(token, i, &word);
        word.text.push_back(c);
        break;
      default:
        word.text.push_back(c);
    }
    ++i;
  }
  word.unclosed = in != 0;
  return word;
}

// The length of the valid UTF-8 sequence at text[i] that is no control
// (C1 included), 0 for none.
std::size_t printableAt(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  // U+0080 to U+009F, c2 80 to c2 9f, are the C1 controls.
  if (lead == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
    return 0;
  }
  return utf8SequenceAt(text, i);
}

// Bytes that no shell of the three reads as anything but themselves,
// wherever they stand in a word.
bool plainByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("/._+,:@-").find(c) != std::string_view::npos;
}

}  // namespace

bool shellNamed(std::string_view name, ShellKind* kind) {
  if (name == "bash") {
    *kind = ShellKind::bash;
  } else if (name == "zsh") {
    *kind = ShellKind::zsh;
  } else if (name == "fish") {
    *kind = ShellKind::fish;
  } else {
    return false;
  }
  return true;
}

LineWord wordAt(ShellKind shell, std::string_view line, std::size_t cursor) {
  return shell == ShellKind::fish ? fishWord(line) : posixWord(shell, line, cursor);
}

std::string quotedFor(ShellKind shell, std::string_view path) {
  bool plain = !path.empty();
  for (char c : path) plain = plain && plainByte(c);
  if (plain) return std::string(path);
  static constexpr char HEX[] = "0123456789abcdef";
  const bool fish = shell == ShellKind::fish;
  std::string out;
  bool quoted = false;  // inside '...'
  bool dollar = false;  // inside $'...'
  const auto close = [&] {
    if (quoted || dollar) out.push_back('\'');
    quoted = dollar = false;
  };
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t n = printableAt(path, i);
    if (n == 0) {
      // A control byte, or one of no valid UTF-8 sequence.
      const auto byte = static_cast<unsigned char>(path[i++]);
      if (fish) {
        close();
        out.append(byte < 0x80 ? "\\x" : "\\X");
      } else if (!dollar) {
        close();
        out.append("$'\\x");
        dollar = true;
      } else {
        out.append("\\x");
      }
      out.push_back(HEX[byte >> 4]);
      out.push_back(HEX[byte & 0xf]);
      continue;
    }
    if (path[i] == '\'' && !fish) {
      close();
      out.append("\\'");
    } else {
      if (!quoted) {
        close();
        out.push_back('\'');
        quoted = true;
      }
      if (fish && (path[i] == '\'' || path[i] == '\\')) out.push_back('\\');
      out.append(path.substr(i, n));
    }
    i += n;
  }
  close();
  if (out.empty()) out = "''";
  return out;
}
