// Win32 services. Names arrive as UTF-16 and are UTF-8 everywhere else,
// standard output included. Hidden and system entries are never listed, and
// which folders are candidates is attributesAdmitFolder's to say.
//
// A folder handle is a slot that names the folder, not a system handle:
// nothing stays open between calls, so no depth of search runs out of
// handles, and the process's own working directory, which is bound to
// MAX_PATH, is never used. A slot opened below another holds only the names
// below it and keeps its parent's slot alive, so the open folders down a deep
// path cost memory in the length of that path, not in its square; the full
// path is put together for each call, which parses it whole anyway. Every
// path goes through the "\\?\" form, which reaches each name as listed.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32_cmdline.h"
#include "platform/win32_path.h"
#include "platform/win32_rules.h"
#include "platform/win32_text.h"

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

// `base` (a full path) with the components `relative` below it.
std::wstring below(std::wstring_view base, std::wstring_view relative) {
  std::wstring path(base);
  if (path.back() != L'\\') path.push_back(L'\\');
  path.append(relative);
  return path;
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

class Win32Platform final : public Platform {
 public:
  ~Win32Platform() override { listEnd(); }

  // What platformStart did before: set the error mode, read the current
  // directory, re-split the command line.
  void start(int* argc, char*** argv) {
    if (!argPointers_.empty()) {  // once per process
      *argc = static_cast<int>(argStorage_.size());
      *argv = argPointers_.data();
      return;
    }
    // A drive without a disk is an empty listing, not a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    std::wstring cwd = systemCurrentDirectory();
    if (cwd.empty()) {
      rootError_ = GetLastError();
    } else if (!splitCurrentDirectory(cwd, &root_, &workDir_)) {
      root_.clear();
      rootError_ = ERROR_BAD_PATHNAME;
    }

    argStorage_.push_back(utf8FromWide(modulePath()));
    for (const std::wstring& arg : splitArguments(commandLineArguments(GetCommandLineW()))) {
      argStorage_.push_back(utf8FromWide(arg));
    }
    for (std::string& arg : argStorage_) argPointers_.push_back(arg.data());
    argPointers_.push_back(nullptr);
    *argc = static_cast<int>(argStorage_.size());
    *argv = argPointers_.data();
  }

  char pathSeparator() const override { return '\\'; }

  Status currentDirectory(std::string* dir) override {
    if (root_.empty()) return noRoot();
    dir->assign(workDir_.empty() ? std::string()
                                 : utf8FromWide(std::wstring_view(workDir_).substr(1)));
    return Status::Ok;
  }

  Status openCurrent(FolderHandle* folder) override {
    if (root_.empty()) return noRoot();
    return openFull(directoryPath(root_, workDir_), folder);
  }

  Status openPath(std::string_view path, FolderHandle* folder) override {
    if (root_.empty()) return noRoot();
    return openFull(fromRoot(path), folder);
  }

  Status openBelow(FolderHandle parent, std::string_view relative, FolderHandle* folder) override {
    std::wstring names = wideFromUtf8(relative);
    Status status = openFull(below(pathOf(parent), names), folder);
    if (status != Status::Ok) return status;
    Slot& slot = slots_[*folder];
    slot.names = std::move(names);
    slot.parent = parent;
    ++slots_[parent].refs;
    return Status::Ok;
  }

  Status folderId(FolderHandle folder, FolderId* id) override {
    if (!slots_[folder].idKnown) {
      FolderId found;
      DWORD attributes = 0;
      Status status = probeFolder(pathOf(folder), FILE_READ_ATTRIBUTES, &found, &attributes);
      if (status != Status::Ok) return status;
      slots_[folder].id = found;
      slots_[folder].idKnown = true;
    }
    *id = slots_[folder].id;
    return Status::Ok;
  }

  Status entryId(FolderHandle parent, std::string_view name, FolderId* id) override {
    DWORD attributes = 0;
    return probeFolder(below(pathOf(parent), wideFromUtf8(name)), FILE_READ_ATTRIBUTES, id,
                       &attributes);
  }

  void close(FolderHandle folder) override {
    // Free it and every parent that only it kept.
    while (folder != NO_FOLDER && --slots_[folder].refs == 0) {
      FolderHandle parent = slots_[folder].parent;
      slots_[folder] = Slot{};
      freeSlots_.push_back(folder);
      folder = parent;
    }
  }

  Status listBegin(FolderHandle folder) override {
    listEnd();
    std::wstring pattern = below(pathOf(folder), L"*");
    // The short names are never used; leaving them out saves the file system work.
    listing_ = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found_, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (listing_ == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      // Nothing matched "*": a folder without even "." (a drive's empty root).
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return Status::Ok;
      return failWith(error);
    }
    firstPending_ = true;
    return Status::Ok;
  }

  Status listNext(ListedEntry* entry) override {
    if (listing_ == INVALID_HANDLE_VALUE) return Status::Nothing;
    for (;;) {
      if (firstPending_) {
        firstPending_ = false;
      } else if (!FindNextFileW(listing_, &found_)) {
        DWORD error = GetLastError();
        if (error == ERROR_NO_MORE_FILES) return Status::Nothing;
        return failWith(error);
      }
      DWORD attributes = found_.dwFileAttributes;
      if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      const wchar_t* name = found_.cFileName;
      if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) {
        continue;
      }
      foundName_ = utf8FromWide(name);
      entry->name = foundName_.c_str();
      entry->nameLength = foundName_.size();
      entry->kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                    : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Directory
                                                                : EntryKind::Other;
      entry->attributes = attributes;
      return Status::Ok;
    }
  }

  void listEnd() override {
    if (listing_ != INVALID_HANDLE_VALUE) FindClose(listing_);
    listing_ = INVALID_HANDLE_VALUE;
    firstPending_ = false;
  }

  Status admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) override {
    *admission = Admission{};
    switch (entry.kind) {
      case EntryKind::Directory:
        admission->candidate = attributesAdmitFolder(entry.attributes);
        return Status::Ok;
      case EntryKind::Link: {
        // Judged by what it leads to, as the system follows it.
        admission->viaLink = true;
        std::wstring path =
            below(pathOf(parent), wideFromUtf8(std::string_view(entry.name, entry.nameLength)));
        FolderId id;
        DWORD attributes = 0;
        Status status = probeFolder(path, FILE_READ_ATTRIBUTES, &id, &attributes);
        if (status != Status::Ok) return status;
        admission->candidate = attributesAdmitFolder(attributes);
        return Status::Ok;
      }
      default:
        return Status::Ok;
    }
  }

  Status checkReachable(std::string_view path, const FolderId& id) override {
    if (root_.empty()) return noRoot();
    // The access that changing into a folder asks for.
    FolderId found;
    DWORD attributes = 0;
    Status status = probeFolder(fromRoot(path), FILE_TRAVERSE | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                                &found, &attributes);
    if (status != Status::Ok) return status;
    return found == id ? Status::Ok : Status::Nothing;
  }

  void consoleWrite(std::string_view text) override {
    if (!consoleOpened_) {
      consoleOpened_ = true;
      console_ =
          CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    }
    while (console_ != INVALID_HANDLE_VALUE) {
      std::size_t bell = text.find('\a');
      if (!writeConsole(console_, text.substr(0, bell))) {
        // Not a console after all: what is left goes to standard error.
        CloseHandle(console_);
        console_ = INVALID_HANDLE_VALUE;
        break;
      }
      if (bell == std::string_view::npos) return;
      Beep(3000, 100);
      text.remove_prefix(bell + 1);
    }
    DWORD saved = savedError_;  // a failure here is not the one to report
    writeAll(GetStdHandle(STD_ERROR_HANDLE), text);
    savedError_ = saved;
  }

  Status stdoutWrite(std::string_view text) override {
    Status status = writeAll(GetStdHandle(STD_OUTPUT_HANDLE), text);
    // The reader has gone away; Wine says so with ERROR_PIPE_NOT_CONNECTED.
    if (status != Status::Ok && (savedError_ == ERROR_NO_DATA || savedError_ == ERROR_BROKEN_PIPE ||
                                 savedError_ == ERROR_PIPE_NOT_CONNECTED)) {
      return Status::Nothing;
    }
    return status == Status::Ok ? Status::Ok : Status::Failed;
  }

  std::string lastErrorText() const override {
    wchar_t* message = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, savedError_, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (n == 0) return "error " + std::to_string(savedError_);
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

 private:
  struct Slot {
    // The names below the parent, or with no parent the full path in "\\?\" form.
    std::wstring names;
    FolderHandle parent = NO_FOLDER;
    FolderId id;
    bool idKnown = false;    // taken when first asked for, unless opening took it
    std::uint32_t refs = 0;  // the handle while open, and each slot below
  };

  // The full path of the folder in slot `folder`, valid until the next call.
  const std::wstring& pathOf(FolderHandle folder) {
    chain_.clear();
    for (; folder != NO_FOLDER; folder = slots_[folder].parent) chain_.push_back(folder);
    path_.clear();
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
      if (!path_.empty() && path_.back() != L'\\') path_.push_back(L'\\');
      path_.append(slots_[*it].names);
    }
    return path_;
  }

  Status failWith(DWORD error) {
    savedError_ = error;
    return statusFromError(error);
  }

  // The start directory could not be read: whatever needs the root fails.
  Status noRoot() {
    savedError_ = rootError_;
    return Status::Failed;
  }

  // The path string `path` ("" or "\a\b") as a full path.
  std::wstring fromRoot(std::string_view path) const {
    if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    return path.empty() ? directoryPath(root_, L"") : below(root_, wideFromUtf8(path));
  }

  // Opens `path` with `access`, links followed, and reads what it leads to:
  // Ok only for a folder.
  Status probeFolder(const std::wstring& path, DWORD access, FolderId* id, DWORD* attributes) {
    HANDLE handle =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failWith(GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(handle, &info);
    DWORD error = GetLastError();
    CloseHandle(handle);
    if (!ok) return failWith(error);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return failWith(ERROR_DIRECTORY);
    id->volume = info.dwVolumeSerialNumber;
    id->index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    *attributes = info.dwFileAttributes;
    return Status::Ok;
  }

  // Checks that `path` is a folder and gives it a slot. One call answers
  // unless the last name is a reparse point, which must be followed; the
  // search asks for most folders' identity never.
  Status openFull(std::wstring path, FolderHandle* folder) {
    FolderId id;
    bool idKnown = false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failWith(GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      Status status = probeFolder(path, FILE_READ_ATTRIBUTES, &id, &attributes);
      if (status != Status::Ok) return status;
      idKnown = true;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return failWith(ERROR_DIRECTORY);
    }
    if (freeSlots_.empty()) {
      freeSlots_.push_back(static_cast<FolderHandle>(slots_.size()));
      slots_.emplace_back();
    }
    *folder = freeSlots_.back();
    freeSlots_.pop_back();
    slots_[*folder] = Slot{std::move(path), NO_FOLDER, id, idKnown, 1};
    return Status::Ok;
  }

  Status writeAll(HANDLE handle, std::string_view text) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return failWith(ERROR_INVALID_HANDLE);
    while (!text.empty()) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle, text.data(), chunk, &written, nullptr))
        return failWith(GetLastError());
      if (written == 0) {
        // A pipe in non-blocking mode that is full takes nothing: wait for its reader.
        if (GetFileType(handle) != FILE_TYPE_PIPE) return failWith(ERROR_WRITE_FAULT);
        Sleep(1);
      }
      text.remove_prefix(written);
    }
    return Status::Ok;
  }

  // The current drive's root in "\\?\" form, and the working directory below
  // it ("" or "\a\b"). Empty root: the start directory could not be read.
  std::wstring root_;
  std::wstring workDir_;
  DWORD rootError_ = 0;

  std::vector<Slot> slots_;
  std::vector<FolderHandle> freeSlots_;
  std::vector<FolderHandle> chain_;  // pathOf's
  std::wstring path_;

  HANDLE listing_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found_;
  bool firstPending_ = false;  // FindFirstFileExW already holds the first entry
  std::string foundName_;

  bool consoleOpened_ = false;
  HANDLE console_ = INVALID_HANDLE_VALUE;

  DWORD savedError_ = 0;

  // The argument vector handed to main.
  std::vector<std::string> argStorage_;
  std::vector<char*> argPointers_;
};

}  // namespace

Platform& systemPlatform(int* argc, char*** argv) {
  // Lives until the process ends, and the argument vector with it.
  static Win32Platform platform;
  platform.start(argc, argv);
  return platform;
}
