// Win32 services. Names arrive as UTF-16 and are UTF-8 everywhere else,
// standard output included. Hidden and system entries are never listed, and
// the attribute bits are passed on as the system gives them.
//
// The working directory is kept here as a full path instead of in the
// process: the process's own is bound to MAX_PATH, and every call made with
// it goes through the "\\?\" form, which reaches each name as listed.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32_cmdline.h"
#include "platform/win32_path.h"
#include "platform/win32_text.h"

namespace {

DWORD savedError = 0;

// The current drive's root in "\\?\" form, and the working directory below
// it ("" or "\a\b"). Empty root: the start directory could not be read.
std::wstring root;
std::wstring workDir;
DWORD rootError = 0;

HANDLE listing = INVALID_HANDLE_VALUE;
WIN32_FIND_DATAW found;
bool firstPending = false;  // FindFirstFileExW already holds the first entry
std::string foundName;

// The argument vector handed to main; it lives until the process ends.
std::vector<std::string> argStorage;
std::vector<char*> argPointers;

bool failed() {
  savedError = GetLastError();
  return false;
}

bool failedWith(DWORD error) {
  savedError = error;
  return false;
}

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

bool writeAll(HANDLE handle, std::string_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return failedWith(ERROR_INVALID_HANDLE);
  while (!text.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr)) return failed();
    if (written == 0) return failedWith(ERROR_WRITE_FAULT);
    text.remove_prefix(written);
  }
  return true;
}

bool writeConsole(HANDLE console, std::string_view text) {
  std::wstring wide = wideFromUtf8(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
    DWORD written = 0;
    if (!WriteConsoleW(console, rest.data(), chunk, &written, nullptr) || written == 0)
      return false;
    rest.remove_prefix(written);
  }
  return true;
}

}  // namespace

void platformStart(int* argc, char*** argv) {
  // A drive without a disk is an empty listing, not a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  std::wstring cwd = systemCurrentDirectory();
  if (cwd.empty()) {
    rootError = GetLastError();
  } else if (!splitCurrentDirectory(cwd, &root, &workDir)) {
    root.clear();
    rootError = ERROR_BAD_PATHNAME;
  }

  argStorage.push_back(utf8FromWide(modulePath()));
  for (const std::wstring& arg : splitArguments(commandLineArguments(GetCommandLineW()))) {
    argStorage.push_back(utf8FromWide(arg));
  }
  for (std::string& arg : argStorage) argPointers.push_back(arg.data());
  argPointers.push_back(nullptr);
  *argc = static_cast<int>(argStorage.size());
  *argv = argPointers.data();
}

char pathSeparator() { return '\\'; }

bool currentDirectory(std::string* dir) {
  if (root.empty()) return failedWith(rootError);
  dir->assign(workDir.empty() ? std::string() : utf8FromWide(std::wstring_view(workDir).substr(1)));
  return true;
}

bool enterDirectory(const char* path) {
  if (root.empty()) return failedWith(rootError);
  std::wstring rest = wideFromUtf8(path);
  DWORD attributes = GetFileAttributesW(directoryPath(root, rest).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return failedWith(ERROR_DIRECTORY);
  workDir = rest;
  return true;
}

bool listingOpen() {
  if (root.empty()) return failedWith(rootError);
  std::wstring pattern = directoryPath(root, workDir);
  if (pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.append(L"*.*");
  // The short names are never used; leaving them out saves the file system work.
  listing = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (listing == INVALID_HANDLE_VALUE) return failed();
  firstPending = true;
  return true;
}

bool listingNext(ListedEntry* entry) {
  for (;;) {
    if (firstPending) {
      firstPending = false;
    } else if (!FindNextFileW(listing, &found)) {
      return failed();
    }
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    foundName = utf8FromWide(found.cFileName);
    entry->name = foundName.c_str();
    entry->nameLength = foundName.size();
    return true;
  }
}

// Every bit as the system reports it: a directory that is also read-only,
// archived, a reparse point or anything else fails the search's test for
// FILE_DIRECTORY alone.
unsigned listingAttributes() { return found.dwFileAttributes; }

void listingClose() {
  FindClose(listing);
  listing = INVALID_HANDLE_VALUE;
}

void consoleWrite(std::string_view text) {
  static HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  static bool useConsole = console != INVALID_HANDLE_VALUE;
  while (useConsole) {
    std::size_t bell = text.find('\a');
    if (!writeConsole(console, text.substr(0, bell))) {
      useConsole = false;  // not a console after all: what is left goes to standard error
      break;
    }
    if (bell == std::string_view::npos) return;
    Beep(3000, 100);
    text.remove_prefix(bell + 1);
  }
  writeAll(GetStdHandle(STD_ERROR_HANDLE), text);
}

bool stdoutWrite(std::string_view text) { return writeAll(GetStdHandle(STD_OUTPUT_HANDLE), text); }

std::string lastErrorText() {
  wchar_t* message = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, savedError, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (n == 0) return "error " + std::to_string(savedError);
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

void processExit(int code) { ExitProcess(static_cast<UINT>(code)); }
