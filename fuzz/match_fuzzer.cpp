// Compares matchPosition with a plain first-occurrence search in the
// lowercased name, on arbitrary bytes. Input: two bytes giving the fragment length (little endian,
// cut to what is left), the fragment, then the name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reference.h"
#include "search/match.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t fragmentLength = data[0] | (std::size_t{data[1]} << 8);
  const char* rest = reinterpret_cast<const char*>(data + 2);
  std::size_t restLength = size - 2;
  if (fragmentLength > restLength) fragmentLength = restLength;
  std::string_view fragment(rest, fragmentLength);
  std::string_view name(rest + fragmentLength, restLength - fragmentLength);

  // The fragment arrives lowercased; the name as listed.
  if (matchPosition(name, fragment) != referencePosition(referenceLower(name), fragment)) {
    std::abort();
  }
  return 0;
}
