// hopdir --typed key, key-list, key-put and complete: the key and bash's
// completion hand hopdir the line as it is being edited, and get back text
// already quoted for the shell that asked.
#pragma once

#include "cli/typed.h"

// hopdir --typed key|key-list|key-put SHELL LEFT RIGHT [PATH]: the word at
// the cursor (LEFT the line before it, RIGHT the rest) made the path found
// for it. Returns the exit code.
int keyMain(FileSystem& files, Terminal& terminal, int argc, char** argv, const TypedPlain& plain);

// hopdir --typed complete bash WORD...: the paths for c's words as typed,
// each quoted for bash. Returns the exit code.
int completeMain(FileSystem& files, Terminal& terminal, int argc, char** argv,
                 const TypedPlain& plain);
