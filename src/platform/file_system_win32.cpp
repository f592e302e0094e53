// The Win32 file system. Names arrive as UTF-16 and are UTF-8 everywhere
// else. Hidden and system entries are never listed, and which folders are
// candidates is attributesAdmitFolder's to say.
//
// A folder handle is a slot that names the folder, not a system handle:
// nothing stays open between calls, so no depth of search runs out of
// handles, and the process's own working directory, which is bound to
// MAX_PATH, is never used. A slot opened below another holds only the names
// below it and keeps its parent's slot alive, so the open folders down a deep
// path cost memory in the length of that path, not in its square; the full
// path is put together for each call, which parses it whole anyway. Every
// path goes through the "\\?\" form, which reaches each name as listed.
//
// The slot table is not guarded: the walk stays on one thread here.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/path_win32.h"
#include "platform/platform_win32.h"
#include "platform/rules_win32.h"
#include "platform/text_win32.h"

namespace {

// `base` (a full path) with the components `relative` below it.
std::wstring below(std::wstring_view base, std::wstring_view relative) {
  std::wstring path(base);
  if (path.back() != L'\\') path.push_back(L'\\');
  path.append(relative);
  return path;
}

Outcome failWith(DWORD error) { return Outcome{statusFromError(error), static_cast<int>(error)}; }

class Win32FileSystem final : public FileSystem {
 public:
  explicit Win32FileSystem(const Win32Start& start) : start_(start) {}

  char pathSeparator() const override { return '\\'; }

  bool onCurrentVolume(std::string_view dir, std::string* rest) const override {
    // Without a root nothing opens, and the open says why.
    if (start_.root.empty()) {
      rest->assign(dir);
      return true;
    }
    return onRootVolume(start_.root, dir, rest);
  }

  Outcome openCurrent(FolderHandle* folder) override {
    if (start_.root.empty()) return noRoot();
    return openFull(directoryPath(start_.root, start_.workDir), folder);
  }

  Outcome openPath(std::string_view path, FolderHandle* folder) override {
    if (start_.root.empty()) return noRoot();
    return openFull(fromRoot(path), folder);
  }

  Outcome openBelow(FolderHandle parent, std::string_view relative, FolderHandle* folder) override {
    if (relative == ".") {
      // The folder itself: another handle on the same slot.
      ++slots_[parent].refs;
      *folder = parent;
      return Outcome{};
    }
    std::wstring names = wideFromUtf8(relative);
    Outcome outcome = openFull(below(pathOf(parent), names), folder);
    if (!outcome.ok()) return outcome;
    Slot& slot = slots_[*folder];
    slot.names = std::move(names);
    slot.parent = parent;
    ++slots_[parent].refs;
    return Outcome{};
  }

  Outcome folderId(FolderHandle folder, FolderId* id) override {
    if (!slots_[folder].idKnown) {
      FolderId found;
      DWORD attributes = 0;
      Outcome outcome = probeFolder(pathOf(folder), FILE_READ_ATTRIBUTES, &found, &attributes);
      if (!outcome.ok()) return outcome;
      slots_[folder].id = found;
      slots_[folder].idKnown = true;
    }
    *id = slots_[folder].id;
    return Outcome{};
  }

  Outcome entryId(FolderHandle parent, std::string_view name, FolderId* id) override {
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

  std::unique_ptr<FolderReader> newReader() override;

  Outcome admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) override {
    *admission = Admission{};
    switch (entry.kind) {
      case EntryKind::Directory:
        admission->candidate = attributesAdmitFolder(entry.attributes);
        return Outcome{};
      case EntryKind::Link: {
        // Judged by what it leads to, as the system follows it.
        admission->viaLink = true;
        std::wstring path =
            below(pathOf(parent), wideFromUtf8(std::string_view(entry.name, entry.nameLength)));
        FolderId id;
        DWORD attributes = 0;
        Outcome outcome = probeFolder(path, FILE_READ_ATTRIBUTES, &id, &attributes);
        if (!outcome.ok()) return outcome;
        admission->candidate = attributesAdmitFolder(attributes);
        return Outcome{};
      }
      default:
        return Outcome{};
    }
  }

  Outcome checkReachable(std::string_view path, const FolderId& id) override {
    if (start_.root.empty()) return noRoot();
    // The access that changing into a folder asks for.
    FolderId found;
    DWORD attributes = 0;
    Outcome outcome = probeFolder(
        fromRoot(path), FILE_TRAVERSE | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &found, &attributes);
    if (!outcome.ok()) return outcome;
    return found == id ? Outcome{} : failWith(ERROR_FILE_NOT_FOUND);
  }

  std::string describe(int error) const override {
    return describeWin32Error(static_cast<DWORD>(error));
  }

  // The slot table serves one thread.
  unsigned walkThreads() override { return 1; }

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

 private:
  struct Slot {
    // The names below the parent, or with no parent the full path in "\\?\" form.
    std::wstring names;
    FolderHandle parent = NO_FOLDER;
    FolderId id;
    bool idKnown = false;    // taken when first asked for, unless opening took it
    std::uint32_t refs = 0;  // each handle while open, and each slot below
  };

  // The start directory could not be read: whatever needs the root fails.
  Outcome noRoot() const { return Outcome{Status::Failed, static_cast<int>(start_.rootError)}; }

  // The path string `path` ("" or "\a\b") as a full path.
  std::wstring fromRoot(std::string_view path) const {
    if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    return path.empty() ? directoryPath(start_.root, L"") : below(start_.root, wideFromUtf8(path));
  }

  // Opens `path` with `access`, links followed, and reads what it leads to:
  // Ok only for a folder.
  static Outcome probeFolder(const std::wstring& path, DWORD access, FolderId* id,
                             DWORD* attributes) {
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
    return Outcome{};
  }

  // Checks that `path` is a folder and gives it a slot. One call answers
  // unless the last name is a reparse point, which must be followed; the
  // search asks for most folders' identity never.
  Outcome openFull(std::wstring path, FolderHandle* folder) {
    FolderId id;
    bool idKnown = false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failWith(GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      Outcome outcome = probeFolder(path, FILE_READ_ATTRIBUTES, &id, &attributes);
      if (!outcome.ok()) return outcome;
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
    return Outcome{};
  }

  const Win32Start start_;
  std::vector<Slot> slots_;
  std::vector<FolderHandle> freeSlots_;
  std::vector<FolderHandle> chain_;  // pathOf's
  std::wstring path_;
};

// Reads one folder at a time with FindFirstFileExW and FindNextFileW, which
// always start from the first entry.
class Win32FolderReader final : public FolderReader {
 public:
  explicit Win32FolderReader(Win32FileSystem& files) : files_(files) {}
  ~Win32FolderReader() override { end(); }
  Win32FolderReader(const Win32FolderReader&) = delete;
  Win32FolderReader& operator=(const Win32FolderReader&) = delete;

  Outcome begin(FolderHandle folder, bool) override {
    end();
    std::wstring pattern = below(files_.pathOf(folder), L"*");
    // The short names are never used; leaving them out saves the file system work.
    listing_ = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found_, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (listing_ == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      // Nothing matched "*": a folder without even "." (a drive's empty root).
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return Outcome{};
      return failWith(error);
    }
    firstPending_ = true;
    return Outcome{};
  }

  // One entry at a time: FIND_FIRST_EX_LARGE_FETCH already fetches many.
  Outcome next(ListedBatch* batch) override {
    if (listing_ == INVALID_HANDLE_VALUE) return Outcome{Status::Nothing, 0};
    for (;;) {
      if (firstPending_) {
        firstPending_ = false;
      } else if (!FindNextFileW(listing_, &found_)) {
        DWORD error = GetLastError();
        if (error == ERROR_NO_MORE_FILES) return Outcome{Status::Nothing, 0};
        return failWith(error);
      }
      DWORD attributes = found_.dwFileAttributes;
      if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      const wchar_t* name = found_.cFileName;
      if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) {
        continue;
      }
      foundName_ = utf8FromWide(name);
      entry_.name = foundName_.c_str();
      entry_.nameLength = foundName_.size();
      entry_.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                    : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Directory
                                                                : EntryKind::Other;
      entry_.attributes = attributes;
      *batch = ListedBatch{&entry_, 1};
      return Outcome{};
    }
  }

  void end() override {
    if (listing_ != INVALID_HANDLE_VALUE) FindClose(listing_);
    listing_ = INVALID_HANDLE_VALUE;
    firstPending_ = false;
  }

 private:
  Win32FileSystem& files_;
  HANDLE listing_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found_;
  bool firstPending_ = false;  // FindFirstFileExW already holds the first entry
  std::string foundName_;
  ListedEntry entry_{};
};

std::unique_ptr<FolderReader> Win32FileSystem::newReader() {
  return std::make_unique<Win32FolderReader>(*this);
}

}  // namespace

std::unique_ptr<FileSystem> newWin32FileSystem(const Win32Start& start) {
  return std::make_unique<Win32FileSystem>(start);
}
