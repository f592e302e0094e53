// The matcher: where a fragment occurs in a name, with the fragments' case
// rule. Pure, and tested alone.
#pragma once

#include <string>
#include <string_view>

// 0 when the lowercased fragment does not occur in name, else 1 + index of
// the first occurrence. The name's letters A to Z are compared as a to z;
// every other byte as it is.
int matchPosition(std::string_view name, std::string_view fragment);

// Maps A-Z to a-z in place; every other byte is left as it is.
void lowercaseInPlace(std::string& text);
