#include "search/match.h"

namespace {

// Only A to Z: bytes above 127 belong to no known code page and stay as they are.
char lowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int matchPosition(std::string_view name, std::string_view fragment) {
  if (fragment.size() > name.size()) return 0;
  // Every start index in turn: a partial match that fails skips nothing.
  // The name is folded as it is read, so a wide folder costs no copies.
  std::size_t last = name.size() - fragment.size();
  for (std::size_t start = 0; start <= last; ++start) {
    std::size_t i = 0;
    while (i < fragment.size() && lowerByte(name[start + i]) == fragment[i]) ++i;
    if (i == fragment.size()) return static_cast<int>(start) + 1;
  }
  return 0;
}

void lowercaseInPlace(std::string& text) {
  for (char& c : text) c = lowerByte(c);
}
