// The POSIX file system and terminal, each made once for the process; the
// terminal first, as it readies the standard descriptors.
#pragma once

#include "platform/file_system.h"
#include "platform/terminal.h"

FileSystem& posixFileSystem();
Terminal& posixTerminal();
