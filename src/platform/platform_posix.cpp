#include "platform/platform_posix.h"

#include <cstring>

#include "platform/mount_helper_posix.h"
#include "platform/platform.h"

System systemPlatform(int* argc, char*** argv) {
  // Started by hopdir itself to make the calls that may never return.
  if (*argc == 2 && std::strcmp((*argv)[1], MOUNT_HELPER_ARGUMENT) == 0 &&
      isHelperSocket(MOUNT_HELPER_SOCKET)) {
    runMountHelper(MOUNT_HELPER_SOCKET);
  }
  // The terminal fills closed standard descriptors before anything else is
  // opened.
  Terminal& terminal = posixTerminal();
  return System{posixFileSystem(), terminal};
}
