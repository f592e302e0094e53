// Entries through fdopendir and readdir, for systems without getdents64.
// The stream takes a descriptor of its own, so the folder's stays open for
// opening and inspecting the entries.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/listing_posix.h"

struct PosixFolderReader::State {
  DIR* dir = nullptr;
  ListedEntry entry;
};

PosixFolderReader::PosixFolderReader() : state_(new State) {}
PosixFolderReader::~PosixFolderReader() { end(); }

// The duplicate is sought back to the start every time, so a folder listed
// again needs nothing more.
Outcome PosixFolderReader::begin(FolderHandle folder, bool) {
  end();
  int own = fcntl(static_cast<int>(folder), F_DUPFD_CLOEXEC, 0);
  if (own < 0) return failed();
  // A duplicate shares the offset: start from the first entry.
  if (lseek(own, 0, SEEK_SET) != 0) {
    int saved = errno;
    close(own);
    return failedWith(saved);
  }
  state_->dir = fdopendir(own);
  if (state_->dir == nullptr) {
    int saved = errno;
    close(own);
    // The stream's buffer is this process's memory: short of it, the walk
    // is as short as for its own, and gives its work to another thread or
    // says so, as it does then.
    if (saved == ENOMEM) throw std::bad_alloc();
    return failedWith(saved);
  }
  return Outcome{};
}

// One entry at a time: the next readdir may overwrite the last one's name.
Outcome PosixFolderReader::next(ListedBatch* batch) {
  for (;;) {
    errno = 0;
    const dirent* d = readdir(state_->dir);
    if (d == nullptr) return errno == 0 ? Outcome{Status::Nothing, 0} : readFailed(errno);
    if (describeEntry(d->d_name, std::strlen(d->d_name), d->d_type, &state_->entry)) {
      *batch = ListedBatch{&state_->entry, 1};
      return Outcome{};
    }
  }
}

void PosixFolderReader::end() {
  if (state_ && state_->dir != nullptr) {
    closedir(state_->dir);
    state_->dir = nullptr;
  }
}
