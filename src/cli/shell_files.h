// The files of shell/, built into the program for hopdir --init, and the
// shells of shell/shells.txt: the build writes their definition
// (cmake/shell_files.cmake), byte for byte what is installed.
#pragma once

#include <span>
#include <string_view>

// One record of shell/shells.txt. The lists are words separated by blanks.
struct ShellRecord {
  std::string_view name;     // as --init takes it
  std::string_view aliases;  // other names --init takes for it
  std::string_view what;     // what c is there ("a function", ...)
  std::string_view pieces;   // the files --init prints, in order
  std::string_view words;    // names --cmd refuses: the shell's own words
  std::string_view hooks;    // names --cmd refuses: functions the shell calls
};

// The shells, in the order of the list.
std::span<const ShellRecord> shellRecords();

// The text of the piece `name` ("hopdir-core.sh", "hopdir.fish", ...), or
// empty when there is none of that name.
std::string_view shellFile(std::string_view name);
