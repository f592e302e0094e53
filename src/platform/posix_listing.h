// Reads the entries of one open folder at a time. Two implementations,
// chosen by the build: getdents64 where Linux has it, fdopendir/readdir
// everywhere else.
#pragma once

#include <dirent.h>

#include <memory>

#include "platform/platform.h"

// What a listed type says of an entry.
inline EntryKind kindOf(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return EntryKind::Directory;
    case DT_LNK:
      return EntryKind::Link;
    case DT_UNKNOWN:
      return EntryKind::Unknown;
    default:
      return EntryKind::Other;
  }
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
