#include "search/search_state.h"

int matchPosition(std::string_view name, std::string_view fragment) {
  if (fragment.size() > name.size()) return 0;
  // Every start index in turn: a partial match that fails skips nothing.
  std::size_t last = name.size() - fragment.size();
  for (std::size_t start = 0; start <= last; ++start) {
    if (name.compare(start, fragment.size(), fragment) == 0) {
      return static_cast<int>(start) + 1;
    }
  }
  return 0;
}
