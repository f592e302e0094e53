// The Win32 process: the error mode set, the current directory read and the
// command line re-split as UTF-8 before anything else runs.
#include "platform/platform_win32.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/cmdline_win32.h"
#include "platform/path_win32.h"
#include "platform/platform.h"
#include "platform/text_win32.h"

namespace {

std::wstring systemCurrentDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return std::wstring();
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(n);
  }
}

std::wstring modulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Once per process: the file system, the terminal and the argument vector
// handed to main live until the process ends.
struct Win32Process {
  Win32Process() {
    // A drive without a disk is an empty listing, not a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    Win32Start start;
    std::wstring cwd = systemCurrentDirectory();
    if (cwd.empty()) {
      start.rootError = GetLastError();
    } else if (!splitCurrentDirectory(cwd, &start.root, &start.workDir)) {
      start.root.clear();
      start.rootError = ERROR_BAD_PATHNAME;
    }
    files = newWin32FileSystem(start);
    terminal = newWin32Terminal(start);

    argStorage.push_back(utf8FromWide(modulePath()));
    for (const std::wstring& arg : splitArguments(commandLineArguments(GetCommandLineW()))) {
      argStorage.push_back(utf8FromWide(arg));
    }
    for (std::string& arg : argStorage) argPointers.push_back(arg.data());
    argPointers.push_back(nullptr);
  }

  std::unique_ptr<FileSystem> files;
  std::unique_ptr<Terminal> terminal;
  std::vector<std::string> argStorage;
  std::vector<char*> argPointers;
};

}  // namespace

std::string describeWin32Error(unsigned long error) {
  wchar_t* message = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (n == 0) return "error " + std::to_string(error);
  std::wstring_view text(message, n);
  // The system's sentences end in a full stop and a line end; the messages here end in neither.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.remove_suffix(1);
  }
  std::string result = utf8FromWide(text);
  LocalFree(message);
  return result;
}

System systemPlatform(int* argc, char*** argv) {
  static Win32Process process;
  *argc = static_cast<int>(process.argStorage.size());
  *argv = process.argPointers.data();
  return System{*process.files, *process.terminal};
}
