// Splitting the command line that Windows hands over as one string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What follows the program name, which ends at the next blank or tab, or at
// the closing double quote when it begins with one; leading blanks dropped.
std::wstring_view commandLineArguments(std::wstring_view line);

// Splits at blanks and tabs. A double-quoted stretch keeps its blanks and
// loses its quotes; a backslash before a double quote gives a literal double
// quote, any other backslash is literal; "" gives an empty argument. Nothing
// is expanded.
std::vector<std::wstring> splitArguments(std::wstring_view text);
