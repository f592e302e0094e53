#include "platform/platform_posix.h"

#include "platform/platform.h"

System systemPlatform(int*, char***) {
  // The terminal fills closed standard descriptors before anything else is
  // opened.
  Terminal& terminal = posixTerminal();
  return System{posixFileSystem(), terminal};
}
