// The command itself: takes the options and fragments, settles the start
// folder, asks the search for paths and turns what it hands back into
// output, console text and the exit code.
#pragma once

#include "platform/file_system.h"
#include "platform/terminal.h"

// Returns the process's exit code: 0 when a path was written, else 1.
int commandMain(FileSystem& files, Terminal& terminal, int argc, char** argv);
