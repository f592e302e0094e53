// The Win32 file system and terminal, and what both need of the process's
// start. Only src/platform includes this.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/terminal.h"

// What the process started with, read once before anything else runs.
struct Win32Start {
  // The current drive's root in "\\?\" form, and the working directory below
  // it ("" or "\a\b"). Empty root: the start directory could not be read,
  // for the reason rootError gives.
  std::wstring root;
  std::wstring workDir;
  unsigned long rootError = 0;
};

std::unique_ptr<FileSystem> newWin32FileSystem(const Win32Start& start);
std::unique_ptr<Terminal> newWin32Terminal(const Win32Start& start);

// The system's words for a GetLastError() code.
std::string describeWin32Error(unsigned long error);
