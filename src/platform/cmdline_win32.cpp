/*
 * Cuts the program name off a command line, returning a view into the caller's string, and splits
 * such text into separate strings in one pass.
 */
#include "platform/cmdline_win32.h"

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring_view commandLineArguments(std::wstring_view line) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == L'"') {
    std::size_t close = line.find(L'"', 1);
    i = close == std::wstring_view::npos ? line.size() : close + 1;
  }
  while (i < line.size() && !isBlank(line[i])) ++i;
  while (i < line.size() && isBlank(line[i])) ++i;
  return line.substr(i);
}

std::vector<std::wstring> splitArguments(std::wstring_view text) {
  std::vector<std::wstring> args;
  std::wstring current;
  // Kept apart from whether current is empty, so that "" yields an argument and a run of blanks
  // none.
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (isBlank(c) && !quoted) {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
      continue;
    }
    inArgument = true;
    // Backslashes are not paired: \\" gives one backslash and a literal quote, and quoted does not
    // change.
    if (c == L'\\' && i + 1 < text.size() && text[i + 1] == L'"') {
      current.push_back(L'"');
      ++i;
    } else if (c == L'"') {
      quoted = !quoted;
    } else {
      current.push_back(c);
    }
  }
  // A quote left open runs to the end of the text.
  if (inArgument) args.push_back(current);
  return args;
}
