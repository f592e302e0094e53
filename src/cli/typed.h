// The arguments of the shell functions c and ci as the user typed them,
// turned into a search: the rules for them live here once, not in each
// shell's code.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/terminal.h"

// hopdir run on an argument vector of its own, on the terminal given.
using TypedPlain = std::function<int(Terminal&, int, char**)>;

// True when argv[1] is "--typed": the rest is for typedMain.
bool isTyped(int argc, char** argv);

// hopdir --typed WHAT ARG...: ARG... are the arguments typed to c (WHAT
// "c"), to ci ("ci"), or either, asked whether hopdir itself prints
// something for them ("prints"); or a line being edited, for the key and
// the completion (typed_key.h). Returns the exit code.
int typedMain(FileSystem& files, Terminal& terminal, int argc, char** argv,
              const TypedPlain& plain);

// True when `arg` holds "/" or `separator`.
bool hasSeparator(std::string_view arg, char separator);

// True when `dir` opens as the folder that --from DIR would start at.
bool namesFolder(FileSystem& files, Terminal& terminal, const std::string& dir);

// Runs `plain` on `args` (args[0] the program) on `terminal`.
int runPlain(const TypedPlain& plain, Terminal& terminal, std::vector<std::string> args);

// Writes `text` to standard output: 0, or 1 with the message.
int writeTyped(Terminal& terminal, std::string_view text);
