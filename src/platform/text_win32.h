// Conversion between the system's UTF-16 and the UTF-8 used everywhere else.
// A lone surrogate, which Windows allows in a file name, is carried as its own
// three-byte sequence, so every name converts back to exactly what was listed.
#pragma once

#include <string>
#include <string_view>

std::string utf8FromWide(std::wstring_view text);

// Bytes that are no valid sequence become U+FFFD, one per byte.
std::wstring wideFromUtf8(std::string_view text);
