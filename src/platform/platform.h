// The platform this program was built for: its file system and its
// terminal.
#pragma once

#include "platform/file_system.h"
#include "platform/terminal.h"

struct System {
  FileSystem& files;
  Terminal& terminal;
};

// Prepares the process before anything else runs and may replace the
// argument vector (Windows re-splits its own command line and converts it
// to UTF-8); the vector it leaves stays valid until exit. On POSIX the
// terminal it makes fills closed standard descriptors with /dev/null and
// ignores SIGPIPE for the whole process, so that a reader that went away
// is a failed write (Terminal::stdoutWrite), not the end of the process.
System systemPlatform(int* argc, char*** argv);
