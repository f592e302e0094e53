// How messages show text that came from the file system or the command line
// (names, path strings, fragments): control bytes made visible, so that a
// name can neither move the cursor, set the window title nor draw a line of
// its own on the user's terminal. Standard output never goes through here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` with each control byte (below 0x20, and 0x7f) written as \xHH in
// lowercase hex, and each backslash as \\, so that every form is read one
// way. A C1 control (0x80 to 0x9f) is written so too, both where it is a
// byte of no valid UTF-8 sequence and where it is U+0080 to U+009F encoded
// in UTF-8 (c2 80 to c2 9f, each byte written). Every other byte, valid
// UTF-8 or not, stays as it is. `separator` stays as it is: where it is the
// backslash, no name can hold one.
std::string shownText(std::string_view text, char separator = '/');

// The length of the valid UTF-8 sequence at text[at] (a byte of 0x80 or
// more), or 0 when there is none: no overlong form, no surrogate, nothing
// above U+10FFFF.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);

// A path string as messages show it: the root, "", as the separator, and
// the rest as shownText shows it.
std::string shownPath(std::string_view path, char separator);
