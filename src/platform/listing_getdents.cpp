// Entries straight from getdents64, into one buffer: no allocation and no
// copy per folder.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/listing_posix.h"

struct PosixFolderReader::State {
  // A small buffer keeps the memory of the run flat; on tmpfs a larger one
  // saves no measurable time.
  alignas(8) char buffer[32768];
  long length = 0;
  long at = 0;
  ListedEntry entries[BATCH_ENTRIES];
  int fd = -1;
};

PosixFolderReader::PosixFolderReader() : state_(new State) {}
PosixFolderReader::~PosixFolderReader() = default;

// A folder listed a second time starts again from its first entry; the
// first time it needs no seek.
Outcome PosixFolderReader::begin(FolderHandle folder, bool again) {
  int fd = static_cast<int>(folder);
  if (again && lseek(fd, 0, SEEK_SET) != 0) return failed();
  state_->fd = fd;
  state_->length = state_->at = 0;
  return Outcome{};
}

// A buffer, or as much of it as a batch holds, at a time; hidden names only
// are passed over.
Outcome PosixFolderReader::next(ListedBatch* batch) {
  State& s = *state_;
  for (;;) {
    if (s.at == s.length) {
      s.length = syscall(SYS_getdents64, s.fd, s.buffer, sizeof s.buffer);
      s.at = 0;
      if (s.length <= 0) {
        bool atEnd = s.length == 0;
        s.length = 0;
        return atEnd ? Outcome{Status::Nothing, 0} : readFailed(errno);
      }
    }
    batch->entries = s.entries;
    batch->count = describeBuffer(s.buffer, s.length, &s.at, s.entries);
    if (batch->count != 0) return Outcome{};
  }
}

void PosixFolderReader::end() { state_->fd = -1; }
