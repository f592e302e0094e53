// The files of shell/, built into the program for hopdir --init: the build
// writes their definition (cmake/shell_files.cmake), byte for byte what is
// installed.
#pragma once

#include <string_view>

// The text of the piece `name` ("hopdir-core.sh", "hopdir.fish", ...), or
// empty when there is none of that name.
std::string_view shellFile(std::string_view name);
