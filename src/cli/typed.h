// The arguments of the shell functions c and ci as the user typed them,
// turned into a search: the rules for them live here once, not in each
// shell's code.
#pragma once

#include <functional>

#include "platform/file_system.h"
#include "platform/terminal.h"

// True when argv[1] is "--typed": the rest is for typedMain.
bool isTyped(int argc, char** argv);

// hopdir --typed WHAT ARG...: ARG... are the arguments typed to c (WHAT
// "c"), to ci ("ci"), or either, asked whether hopdir itself prints
// something for them ("prints"). `plain` runs hopdir on an argument
// vector of its own. Returns the exit code.
int typedMain(FileSystem& files, Terminal& terminal, int argc, char** argv,
              const std::function<int(int, char**)>& plain);
