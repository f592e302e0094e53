// The POSIX file system and terminal, each made once for the process; the
// terminal first, as it readies the standard descriptors.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"
#include "platform/terminal.h"

FileSystem& posixFileSystem();
Terminal& posixTerminal();

// Opens `rest` as a folder relative to `base`, in pieces shorter than
// PATH_MAX: the descriptor, or -1 with errno set.
int openRelative(int base, std::string_view rest);

// Resolves `path` afresh from the root, as cd will: 0 when it names the
// folder dev:ino and may be changed into, else the errno that says why not
// (ENOENT for another folder).
int reachableError(std::string_view path, std::uint64_t device, std::uint64_t inode);
