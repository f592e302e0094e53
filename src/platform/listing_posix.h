// Reads the entries of one open folder at a time. Two implementations,
// chosen by the build: getdents64 where Linux has it, fdopendir/readdir
// everywhere else.
#pragma once

#include <dirent.h>

#include <cstring>
#include <memory>

#include "platform/file_system.h"
#include "platform/status_posix.h"

// Describes a listed entry by its name and type. False for a name that
// begins with "." (hidden, and "." and ".."), which is never a candidate.
inline bool describeEntry(const char* name, unsigned char type, ListedEntry* entry) {
  if (name[0] == '.') return false;
  entry->name = name;
  entry->nameLength = std::strlen(name);
  entry->attributes = 0;
  switch (type) {
    case DT_DIR:
      entry->kind = EntryKind::Directory;
      break;
    case DT_LNK:
      entry->kind = EntryKind::Link;
      break;
    case DT_UNKNOWN:
      entry->kind = EntryKind::Unknown;
      break;
    default:
      entry->kind = EntryKind::Other;
  }
  return true;
}

// A failed read of the next entry. A folder removed while it is read has
// simply come to its end, and so has a process's folder in /proc once the
// process is gone (its net folder then answers EINVAL).
inline Outcome readFailed(int error) {
  if (error == ENOENT || error == ESRCH || error == EINVAL) return Outcome{Status::Nothing, error};
  return failedWith(error);
}

// Names are NUL-terminated; names that begin with "." are left out.
class PosixFolderReader final : public FolderReader {
 public:
  PosixFolderReader();
  ~PosixFolderReader() override;
  PosixFolderReader(const PosixFolderReader&) = delete;
  PosixFolderReader& operator=(const PosixFolderReader&) = delete;

  Outcome begin(FolderHandle folder, bool again) override;
  Outcome next(ListedEntry* entry) override;
  void end() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
