#include "platform/rules_win32.h"

#include <windows.h>

Status statusFromError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:          // a drive without its disk
    case ERROR_SHARING_VIOLATION:  // held open by another program without sharing
    case ERROR_BAD_NETPATH:        // a share that went away
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:              // not a folder
    case ERROR_CANT_ACCESS_FILE:       // a reparse point the system cannot follow
    case ERROR_CANT_RESOLVE_FILENAME:  // a loop of links
    case ERROR_INVALID_REPARSE_DATA:   // a broken link
    case ERROR_NOT_A_REPARSE_POINT:
    case ERROR_DELETE_PENDING:  // removed while still open elsewhere
      return Status::Nothing;
    case ERROR_TOO_MANY_OPEN_FILES:
      return Status::OutOfHandles;
    default:
      return Status::Failed;
  }
}
