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
  ListedEntry entries[entriesIn(sizeof buffer)];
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
  return Outcome{};
}

// A buffer at a time; one of hidden names only is passed over.
Outcome PosixFolderReader::next(ListedBatch* batch) {
  State& s = *state_;
  for (;;) {
    const long length = syscall(SYS_getdents64, s.fd, s.buffer, sizeof s.buffer);
    if (length == 0) return Outcome{Status::Nothing, 0};
    if (length < 0) return readFailed(errno);
    batch->entries = s.entries;
    batch->count = describeBuffer(s.buffer, length, s.entries);
    if (batch->count != 0) return Outcome{};
  }
}

void PosixFolderReader::end() { state_->fd = -1; }
