// Entries straight from getdents64, into one buffer: no allocation and no
// copy per folder.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix_listing.h"

struct DirectoryReader::State {
  // A small buffer keeps the memory of the run flat; on tmpfs a larger one
  // saves no measurable time.
  alignas(8) char buffer[32768];
  long length = 0;
  long at = 0;
  int fd = -1;
};

DirectoryReader::DirectoryReader() : state_(new State) {}
DirectoryReader::~DirectoryReader() = default;

int DirectoryReader::begin(int fd) {
  state_->fd = fd;
  state_->length = state_->at = 0;
  return 0;
}

int DirectoryReader::next(ListedEntry* entry) {
  State& s = *state_;
  for (;;) {
    if (s.at == s.length) {
      s.length = syscall(SYS_getdents64, s.fd, s.buffer, sizeof s.buffer);
      s.at = 0;
      if (s.length <= 0) {
        int result = s.length == 0 ? 0 : -1;
        s.length = 0;
        return result;
      }
    }
    const auto* d = reinterpret_cast<const dirent64*>(s.buffer + s.at);
    s.at += d->d_reclen;
    if (describeEntry(d->d_name, d->d_type, entry)) return 1;
  }
}

void DirectoryReader::end() { state_->fd = -1; }
