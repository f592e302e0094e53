// The Win32 terminal: the console through CONOUT$ (falling back to standard
// error), standard output as UTF-8 bytes, the environment and the current
// directory read at the start.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/platform_win32.h"
#include "platform/rules_win32.h"
#include "platform/text_win32.h"

namespace {

// Writes UTF-16 in pieces of at most 8192 units. A call that succeeds but writes nothing counts as
// a failure, or the loop would never end.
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

Outcome failWith(DWORD error) { return Outcome{statusFromError(error), static_cast<int>(error)}; }

// Loops until all bytes are out, as WriteFile may take only part of them. A null handle, which
// GetStdHandle gives when the process has no such stream, is reported as an error.
Outcome writeAll(HANDLE handle, std::string_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return failWith(ERROR_INVALID_HANDLE);
  while (!text.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), chunk, &written, nullptr)) return failWith(GetLastError());
    if (written == 0) {
      // A pipe in non-blocking mode that is full takes nothing: wait for its reader.
      if (GetFileType(handle) != FILE_TYPE_PIPE) return failWith(ERROR_WRITE_FAULT);
      Sleep(1);
    }
    // After the wait for a full pipe written is 0, so nothing is removed and the same bytes are
    // tried again.
    text.remove_prefix(written);
  }
  return Outcome{};
}

// Answers for the current directory from what was read at the start, and opens the console only at
// the first consoleWrite.
class Win32Terminal final : public Terminal {
 public:
  explicit Win32Terminal(const Win32Start& start) : start_(start) {}

  Outcome currentDirectory(std::string* dir) override {
    // Failed is set directly: statusFromError would turn a code such as ERROR_BAD_PATHNAME into
    // Nothing, and the reason would not count as a failure.
    if (start_.root.empty()) return Outcome{Status::Failed, static_cast<int>(start_.rootError)};
    // Drops the leading backslash, "\a\b" to "a\b". The root is handled apart because substr(1) of
    // an empty view throws.
    dir->assign(start_.workDir.empty() ? std::string()
                                       : utf8FromWide(std::wstring_view(start_.workDir).substr(1)));
    return Outcome{};
  }

  void consoleWrite(std::string_view text) override {
    if (!consoleOpened_) {
      // Set before the attempt, so a console that cannot be opened is not tried again at each
      // write.
      consoleOpened_ = true;
      console_ =
          CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // Text is written in the pieces between bells: "ab\acd" writes "ab", beeps, then writes "cd".
    // If a piece fails, text still begins with it, so standard error gets that piece and all after
    // it.
    while (console_ != INVALID_HANDLE_VALUE) {
      std::size_t bell = text.find('\a');
      if (!writeConsole(console_, text.substr(0, bell))) {
        // Not a console after all: what is left goes to standard error.
        CloseHandle(console_);
        console_ = INVALID_HANDLE_VALUE;
        break;
      }
      if (bell == std::string_view::npos) return;
      // A tone of 3000 Hz for 100 ms; the call returns only when it has ended.
      Beep(3000, 100);
      text.remove_prefix(bell + 1);
    }
    writeAll(GetStdHandle(STD_ERROR_HANDLE), text);
  }

  Outcome stdoutWrite(std::string_view text) override {
    Outcome outcome = writeAll(GetStdHandle(STD_OUTPUT_HANDLE), text);
    if (outcome.ok()) return outcome;
    // The reader has gone away; Wine says so with ERROR_PIPE_NOT_CONNECTED.
    DWORD error = static_cast<DWORD>(outcome.error);
    // The status from writeAll is replaced: only a lost reader is Nothing here, while a code such
    // as ERROR_ACCESS_DENIED, which is Nothing for a folder, is Failed.
    bool gone =
        error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
    return Outcome{gone ? Status::Nothing : Status::Failed, outcome.error};
  }

  bool environment(const char* name, std::string* value) override {
    std::wstring wideName = wideFromUtf8(name);
    std::wstring buffer(64, L'\0');
    for (;;) {
      // A return of 0 means either an error or an empty value, and an old error code left in place
      // could make an empty variable look unset.
      SetLastError(ERROR_SUCCESS);
      DWORD n = GetEnvironmentVariableW(wideName.c_str(), buffer.data(),
                                        static_cast<DWORD>(buffer.size()));
      if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value->clear();  // set, but empty
        return true;
      }
      // On success n leaves out the NUL, so it is below the size. A value of 100 characters first
      // returns 101, then 100 in the resized buffer.
      if (n < buffer.size()) {
        buffer.resize(n);
        *value = utf8FromWide(buffer);
        return true;
      }
      buffer.resize(n);  // the size it needs, its terminating NUL included
    }
  }

  std::string describe(int error) const override {
    return describeWin32Error(static_cast<DWORD>(error));
  }

 private:
  // A copy, because the Win32Start passed in is a local of the process's setup and ends with it.
  const Win32Start start_;
  bool consoleOpened_ = false;
  HANDLE console_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<Terminal> newWin32Terminal(const Win32Start& start) {
  return std::make_unique<Win32Terminal>(start);
}
