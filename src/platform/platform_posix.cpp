// POSIX services. A name that begins with "." is hidden and never listed; a
// directory without any write bit counts as read-only; a symbolic link is
// judged by what it points to.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

int savedErrno = 0;
bool stdoutWasClosed = false;
int consoleFd = -1;

DIR* listing = nullptr;
dirent* listed = nullptr;

bool failed() {
  savedErrno = errno;
  return false;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed();
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void platformStart(int*, char***) {
  // Fill closed standard descriptors first, so that nothing opened later
  // (the terminal above all) can become standard output.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      open("/dev/null", O_RDWR);
      if (fd == 1) stdoutWasClosed = true;
    }
  }
  // A reader that went away is a failed write, not a silent death.
  signal(SIGPIPE, SIG_IGN);
}

char pathSeparator() { return '/'; }

bool currentDirectory(std::string* dir) {
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return failed();
  if (cwd[0] != '/') {
    std::free(cwd);
    errno = ENOENT;
    return failed();
  }
  dir->assign(cwd + 1);
  std::free(cwd);
  return true;
}

bool enterDirectory(const char* path) {
  if (*path == '\0') return chdir("/") == 0 || failed();
  std::size_t length = std::strlen(path);
  if (length < PATH_MAX) return chdir(path) == 0 || failed();

  // Too long for one call: go down from the root in pieces that each fit.
  if (chdir("/") != 0) return failed();
  std::string rest(path + 1, length - 1);
  while (!rest.empty()) {
    std::size_t cut = rest.size();
    if (cut >= PATH_MAX) {
      cut = rest.rfind('/', PATH_MAX - 1);
      if (cut == std::string::npos || cut == 0) {
        errno = ENAMETOOLONG;
        return failed();
      }
    }
    std::string piece = rest.substr(0, cut);
    if (chdir(piece.c_str()) != 0) return failed();
    rest.erase(0, cut < rest.size() ? cut + 1 : cut);
  }
  return true;
}

bool listingOpen() {
  listing = opendir(".");
  return listing != nullptr || failed();
}

bool listingNext(ListedEntry* entry) {
  for (;;) {
    errno = 0;
    listed = readdir(listing);
    if (listed == nullptr) return failed();
    if (listed->d_name[0] == '.') continue;  // hidden, and "." and ".."
    entry->name = listed->d_name;
    entry->nameLength = std::strlen(listed->d_name);
    return true;
  }
}

unsigned listingAttributes() {
  unsigned char type = listed->d_type;
  if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) return 0;
  struct stat st;
  if (fstatat(dirfd(listing), listed->d_name, &st, 0) != 0) return 0;
  if (!S_ISDIR(st.st_mode)) return 0;
  return (st.st_mode & 0222) != 0 ? FILE_DIRECTORY : FILE_DIRECTORY | FILE_READONLY;
}

void listingClose() {
  closedir(listing);
  listing = nullptr;
}

void consoleWrite(std::string_view text) {
  if (consoleFd < 0) {
    consoleFd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (consoleFd < 0) consoleFd = 2;
  }
  writeAll(consoleFd, text);
}

bool stdoutWrite(std::string_view text) {
  if (stdoutWasClosed) {
    errno = EBADF;
    return failed();
  }
  return writeAll(1, text);
}

std::string lastErrorText() { return std::strerror(savedErrno); }

void processExit(int code) { std::exit(code); }
