// What a failed POSIX call means for the search, shared by the file system,
// its listing readers and the terminal.
#pragma once

#include <cerrno>

#include "platform/file_system.h"

// A folder or entry that is not there for us yields nothing; running out of
// descriptors can be mended by closing some; a stale mount yields nothing
// but is named; anything else is reported.
inline Status statusOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ELOOP:
    case ENAMETOOLONG:
    // A process's folder in /proc whose process has ended.
    case ESRCH:
      return Status::Nothing;
    case EMFILE:
    case ENFILE:
      return Status::OutOfHandles;
    // A mount whose server or daemon has gone.
    case ENOTCONN:
    case ECONNABORTED:
    case ESTALE:
    case EHOSTDOWN:
      return Status::Skipped;
    default:
      return Status::Failed;
  }
}

inline Outcome failedWith(int error) { return Outcome{statusOf(error), error}; }

// The outcome of the call that just failed.
inline Outcome failed() { return failedWith(errno); }
