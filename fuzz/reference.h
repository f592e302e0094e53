// Plain reference versions of the matching rules, shared by the fuzz targets:
// slow and obvious on purpose, so they can be checked by reading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// 1 + the first start index at which every byte of fragment equals the name's,
// trying every start index in increasing order; 0 when there is none.
inline int referencePosition(std::string_view name, std::string_view fragment) {
  for (std::size_t start = 0; start + fragment.size() <= name.size(); ++start) {
    std::size_t i = 0;
    while (i < fragment.size() && name[start + i] == fragment[i]) ++i;
    if (i == fragment.size()) return static_cast<int>(start) + 1;
  }
  return 0;
}

// A to Z become a to z; every other byte stays.
inline std::string referenceLower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}
