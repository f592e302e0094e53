// Reads the entries of one open folder at a time. Two implementations,
// chosen by the build: getdents64 where Linux has it, fdopendir/readdir
// everywhere else.
#pragma once

#include <dirent.h>

#include <cstring>
#include <memory>

#include "platform/platform.h"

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

class DirectoryReader {
 public:
  DirectoryReader();
  ~DirectoryReader();

  // Starts reading the folder open as `fd`, which stays the caller's. On
  // failure returns -1 with errno set, else 0.
  int begin(int fd);

  // Reads the next entry, skipping names that begin with ".": 1 with
  // `entry` set (its name NUL-terminated), 0 at the end, -1 with errno set.
  int next(ListedEntry* entry);

  // Ends the listing; never fails.
  void end();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
