// Entries through fdopendir and readdir, for systems without getdents64.
// The stream takes a descriptor of its own, so the folder's stays open for
// opening and inspecting the entries.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_listing.h"

struct DirectoryReader::State {
  DIR* dir = nullptr;
};

DirectoryReader::DirectoryReader() : state_(new State) {}
DirectoryReader::~DirectoryReader() { end(); }

int DirectoryReader::begin(int fd) {
  int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return -1;
  // A duplicate shares the offset: start from the first entry.
  if (lseek(own, 0, SEEK_SET) != 0) {
    int saved = errno;
    close(own);
    errno = saved;
    return -1;
  }
  state_->dir = fdopendir(own);
  if (state_->dir == nullptr) {
    int saved = errno;
    close(own);
    errno = saved;
    return -1;
  }
  return 0;
}

int DirectoryReader::next(ListedEntry* entry) {
  for (;;) {
    errno = 0;
    const dirent* d = readdir(state_->dir);
    if (d == nullptr) return errno == 0 ? 0 : -1;
    if (describeEntry(d->d_name, d->d_type, entry)) return 1;
  }
}

void DirectoryReader::end() {
  if (state_ && state_->dir != nullptr) {
    closedir(state_->dir);
    state_->dir = nullptr;
  }
}
