// POSIX services. A name that begins with "." is hidden and never listed; a
// directory without any write bit counts as read-only; a symbolic link is
// judged by what it points to.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

int savedErrno = 0;
bool stdoutWasClosed = false;
int consoleFd = -1;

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

namespace {

// The directories entered along the current path, each open and each an
// ancestor of the next, so that entering a child or a sibling opens one name
// relative to its parent instead of walking the whole path again. The last
// one is the working directory.
struct Entered {
  std::size_t length;  // of its path, a prefix of enteredPath
  int fd;
  bool listed;  // read to some position already
};
constexpr std::size_t ENTERED_KEPT = 64;
std::vector<Entered> entered;
std::string enteredPath;

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens `rest` relative to `base`, in pieces shorter than PATH_MAX.
int openRelative(int base, const char* rest) {
  std::string_view left(rest);
  int at = base;
  while (left.size() >= PATH_MAX) {
    std::size_t cut = left.rfind('/', PATH_MAX - 1);
    if (cut == std::string_view::npos || cut == 0) {
      if (at != base) close(at);
      errno = ENAMETOOLONG;
      return -1;
    }
    std::string piece(left.substr(0, cut));
    int next = openat(at, piece.c_str(), DIR_FLAGS);
    if (at != base) close(at);
    if (next < 0) return -1;
    at = next;
    left.remove_prefix(cut + 1);
  }
  int fd = openat(at, left.data(), DIR_FLAGS);
  if (at != base) {
    int saved = errno;
    close(at);
    errno = saved;
  }
  return fd;
}

// Entries as getdents64 returns them, into one buffer. A small buffer keeps the memory of
// the run flat; on tmpfs a larger one saves no measurable time.
alignas(8) char rawBuffer[4096];
long rawLength = 0;
long rawAt = 0;
int listingFd = -1;
bool listingOwned = false;
const dirent64* listed = nullptr;

}  // namespace

bool enterDirectory(const char* path) {
  std::size_t length = std::strlen(path);
  // Close what is not an ancestor of path (or path itself).
  while (!entered.empty()) {
    std::size_t n = entered.back().length;
    if (n <= length && std::memcmp(enteredPath.data(), path, n) == 0 &&
        (path[n] == '/' || path[n] == '\0')) {
      break;
    }
    close(entered.back().fd);
    entered.pop_back();
  }
  if (!entered.empty() && entered.back().length == length) return true;

  int base = AT_FDCWD;
  const char* rest = *path == '\0' ? "/" : path;
  if (!entered.empty()) {
    base = entered.back().fd;
    rest = path + entered.back().length + 1;
  }
  int fd = openRelative(base, rest);
  if (fd < 0) return failed();
  // No listing is admitted without a stat relative to this descriptor, which
  // needs search permission just as changing into the directory does; so the
  // working directory can stay where it is.
  if (entered.size() == ENTERED_KEPT) {
    close(entered.front().fd);
    entered.erase(entered.begin());
  }
  entered.push_back(Entered{length, fd, false});
  enteredPath.assign(path, length);
  return true;
}

bool listingOpen() {
  rawLength = rawAt = 0;
  if (entered.empty()) {
    listingFd = open(".", DIR_FLAGS);
    if (listingFd < 0) return failed();
    listingOwned = true;
    return true;
  }
  Entered& dir = entered.back();
  if (dir.listed && lseek(dir.fd, 0, SEEK_SET) != 0) return failed();
  dir.listed = true;
  listingFd = dir.fd;
  listingOwned = false;
  return true;
}

bool listingNext(ListedEntry* entry) {
  for (;;) {
    if (rawAt == rawLength) {
      rawLength = syscall(SYS_getdents64, listingFd, rawBuffer, sizeof rawBuffer);
      rawAt = 0;
      if (rawLength <= 0) {
        rawLength = 0;
        return failed();
      }
    }
    listed = reinterpret_cast<const dirent64*>(rawBuffer + rawAt);
    rawAt += listed->d_reclen;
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
  if (fstatat(listingFd, listed->d_name, &st, 0) != 0) return 0;
  if (!S_ISDIR(st.st_mode)) return 0;
  return (st.st_mode & 0222) != 0 ? FILE_DIRECTORY : FILE_DIRECTORY | FILE_READONLY;
}

void listingClose() {
  if (listingOwned) close(listingFd);
  listingFd = -1;
  listingOwned = false;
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
