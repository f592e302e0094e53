// Reads the entries of one open folder at a time. Two implementations,
// chosen by the build: getdents64 where Linux has it, fdopendir/readdir
// everywhere else.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/file_system.h"
#include "platform/status_posix.h"

// Describes a listed entry by its name, of `length` bytes, and type. False
// for a name that begins with "." (hidden, and "." and ".."), which is never
// a candidate.
inline bool describeEntry(const char* name, std::size_t length, unsigned char type,
                          ListedEntry* entry) {
  if (name[0] == '.') return false;
  entry->name = name;
  entry->nameLength = length;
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

// How many entries one batch describes at most: a buffer of short names
// holds more, given in several batches.
constexpr std::size_t BATCH_ENTRIES = 256;

// Describes the entries of a buffer that getdents64 filled, `length` bytes,
// from `*at` on, into `out` (room for BATCH_ENTRIES), moving `*at` past
// them; returns how many were described, hidden names left out. A name's
// length is found from its record's: the kernel pads the name and its NUL
// to 8 bytes, so the NUL is among the record's last 8.
inline std::size_t describeBuffer(const char* buffer, long length, long* at, ListedEntry* out) {
  constexpr std::size_t NAME_AT = offsetof(dirent64, d_name);
  std::size_t count = 0;
  while (*at < length && count < BATCH_ENTRIES) {
    const auto* d = reinterpret_cast<const dirent64*>(buffer + *at);
    *at += d->d_reclen;
    const std::size_t room = d->d_reclen - NAME_AT;
    std::size_t nameLength = room > 8 ? room - 8 : 0;
    while (d->d_name[nameLength] != '\0') ++nameLength;
    if (describeEntry(d->d_name, nameLength, d->d_type, &out[count])) ++count;
  }
  return count;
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
  Outcome next(ListedBatch* batch) override;
  void end() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
