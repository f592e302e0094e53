// POSIX services. Folders are open descriptors, each child opened relative
// to its parent, so depth and path length cost nothing and a rename
// elsewhere cannot redirect a walk that is under way.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix_listing.h"

namespace {

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// What a failed call means for the search: a folder or entry that is not
// there for us yields nothing; running out of descriptors can be mended by
// closing some; anything else is reported.
Status statusOf(int error) {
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
    default:
      return Status::Failed;
  }
}

// Opens `rest` relative to `base`, in pieces shorter than PATH_MAX.
int openRelative(int base, std::string_view rest) {
  int at = base;
  auto closeAt = [&] {
    if (at != base) {
      int saved = errno;
      close(at);
      errno = saved;
    }
  };
  std::string piece;
  for (;;) {
    std::size_t cut = std::string_view::npos;
    if (rest.size() >= PATH_MAX) {
      cut = rest.rfind('/', PATH_MAX - 1);
      if (cut == std::string_view::npos || cut == 0) {
        closeAt();
        errno = ENAMETOOLONG;
        return -1;
      }
    }
    piece.assign(rest.substr(0, cut));
    int fd;
    do {
      fd = openat(at, piece.c_str(), DIR_FLAGS);
    } while (fd < 0 && errno == EINTR);
    closeAt();
    if (fd < 0 || cut == std::string_view::npos) return fd;
    at = fd;
    rest.remove_prefix(cut + 1);
  }
}

class PosixPlatform final : public Platform {
 public:
  struct ForWorker {};
  explicit PosixPlatform(ForWorker) {}

  PosixPlatform() {
    // Fill closed standard descriptors first, so that nothing opened later
    // (the terminal above all) can become standard output.
    for (int fd = 0; fd <= 2; ++fd) {
      if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
        open("/dev/null", O_RDWR);
        if (fd == 1) stdoutWasClosed_ = true;
      }
    }
    // A reader that went away is a failed write, not a silent death.
    signal(SIGPIPE, SIG_IGN);
  }

  char pathSeparator() const override { return '/'; }

  Status currentDirectory(std::string* dir) override {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return failed();
    if (cwd[0] != '/') {
      std::free(cwd);
      errno = ENOENT;
      return failed();
    }
    dir->assign(cwd + 1);
    std::free(cwd);
    return Status::Ok;
  }

  Status openCurrent(FolderHandle* folder) override {
    return opened(openRelative(AT_FDCWD, "."), folder);
  }

  Status openPath(std::string_view path, FolderHandle* folder) override {
    return opened(openRelative(AT_FDCWD, path.empty() ? std::string_view("/") : path), folder);
  }

  Status openBelow(FolderHandle parent, std::string_view relative, FolderHandle* folder) override {
    return opened(openRelative(static_cast<int>(parent), relative), folder);
  }

  Status folderId(FolderHandle folder, FolderId* id) override {
    struct stat st;
    if (fstat(static_cast<int>(folder), &st) != 0) return failed();
    *id = idOf(st);
    return Status::Ok;
  }

  Status entryId(FolderHandle parent, std::string_view name, FolderId* id) override {
    struct stat st;
    if (fstatat(static_cast<int>(parent), std::string(name).c_str(), &st, 0) != 0) return failed();
    if (!S_ISDIR(st.st_mode)) return failedWith(ENOTDIR);
    *id = idOf(st);
    return Status::Ok;
  }

  void close(FolderHandle folder) override {
    int fd = static_cast<int>(folder);
    if (static_cast<std::size_t>(fd) < readBefore_.size()) readBefore_[fd] = false;
    ::close(fd);
  }

  // A folder listed a second time starts again from its first entry; the
  // first time it needs no seek.
  Status listBegin(FolderHandle folder) override {
    int fd = static_cast<int>(folder);
    if (static_cast<std::size_t>(fd) >= readBefore_.size()) readBefore_.resize(fd + 1, false);
    if (readBefore_[fd] && lseek(fd, 0, SEEK_SET) != 0) return failed();
    readBefore_[fd] = true;
    return reader_.begin(fd) == 0 ? Status::Ok : failed();
  }

  Status listNext(ListedEntry* entry) override {
    int r = reader_.next(entry);
    if (r > 0) return Status::Ok;
    if (r == 0) return Status::Nothing;
    // A folder removed while it is read has simply come to its end, and so
    // has a process's folder in /proc once the process is gone (its net
    // folder then answers EINVAL).
    return errno == ENOENT || errno == ESRCH || errno == EINVAL ? Status::Nothing : failed();
  }

  void listEnd() override { reader_.end(); }

  // A candidate is a directory, or a link to one. Names that begin with "."
  // never get here: the listing leaves them out as hidden. Linux has no
  // read-only attribute for folders, so the mode's write bits do not count;
  // only an entry whose listed type cannot tell costs a stat.
  Status admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) override {
    *admission = Admission{};
    if (namesThisProcess(parent, std::string_view(entry.name, entry.nameLength))) {
      return Status::Ok;
    }
    if (entry.kind == EntryKind::Directory) {
      admission->candidate = true;
      return Status::Ok;
    }
    if (entry.kind == EntryKind::Other) return Status::Ok;
    int fd = static_cast<int>(parent);
    struct stat st;
    if (entry.kind == EntryKind::Unknown) {
      if (fstatat(fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return failed();
      if (S_ISDIR(st.st_mode)) {
        admission->candidate = true;
        return Status::Ok;
      }
      if (!S_ISLNK(st.st_mode)) return Status::Ok;
    }
    if (fstatat(fd, entry.name, &st, 0) != 0) return failed();
    admission->candidate = S_ISDIR(st.st_mode);
    admission->viaLink = true;
    return Status::Ok;
  }

  // Resolves the path as cd will, in pieces beyond PATH_MAX, and asks for
  // search permission with the effective ids, as changing into it needs.
  Status checkReachable(std::string_view path, const FolderId& id) override {
    std::size_t cut = path.rfind('/');
    int base = AT_FDCWD;
    std::string last;
    if (path.size() < PATH_MAX) {
      last.assign(path.empty() ? std::string_view("/") : path);
    } else {
      base = openRelative(AT_FDCWD, path.substr(0, cut));
      if (base < 0) return failed();
      last.assign(path.substr(cut + 1));
    }
    struct stat st;
    Status s = Status::Ok;
    if (fstatat(base, last.c_str(), &st, 0) != 0) {
      s = failed();
    } else if (!S_ISDIR(st.st_mode) || !(idOf(st) == id)) {
      s = failedWith(ENOENT);
    } else if (faccessat(base, last.c_str(), X_OK, AT_EACCESS) != 0) {
      s = failed();
    }
    if (base != AT_FDCWD) ::close(base);
    return s;
  }

  void consoleWrite(std::string_view text) override {
    if (consoleFd_ < 0) {
      consoleFd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (consoleFd_ < 0) consoleFd_ = 2;
    }
    writeAll(consoleFd_, text);
  }

  Status stdoutWrite(std::string_view text) override {
    if (stdoutWasClosed_) return failedWith(EBADF);
    if (writeAll(1, text)) return Status::Ok;
    return savedErrno_ == EPIPE ? Status::Nothing : Status::Failed;
  }

  std::string lastErrorText() const override { return std::strerror(savedErrno_); }

  bool environment(const char* name, std::string* value) override {
    const char* v = std::getenv(name);
    if (v == nullptr) return false;
    value->assign(v);
    return true;
  }

  std::unique_ptr<Platform> forWorker() override {
    if (!tableGrown_) {
      // Grow the descriptor table once, before any thread runs: growing it
      // under running threads makes every open wait for the others.
      tableGrown_ = true;
      // The lowest free one from there up: nothing already open is touched.
      int high = fcntl(2, F_DUPFD_CLOEXEC, HIGH_DESCRIPTOR);
      if (high >= 0) ::close(high);
#ifdef M_ARENA_MAX
      // The workers allocate little; an arena of its own for each would
      // reserve 64 MiB of address space apiece.
      mallopt(M_ARENA_MAX, 1);
#endif
    }
    return std::make_unique<PosixPlatform>(ForWorker{});
  }

  std::size_t handleLimit() override {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= SIZE_MAX) {
      return SIZE_MAX;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
  }

 private:
  // /proc/self, /proc/thread-self and /proc/<our pid> name hopdir's own
  // process: the caller's cd would land somewhere else, or nowhere, once
  // hopdir has ended. The statfs is paid only for those three names.
  bool namesThisProcess(FolderHandle parent, std::string_view name) {
#ifdef __linux__
    if (ownPid_.empty()) ownPid_ = std::to_string(getpid());
    if (name != "self" && name != "thread-self" && name != ownPid_) return false;
    struct statfs fs;
    return fstatfs(static_cast<int>(parent), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
    (void)parent;
    (void)name;
    return false;
#endif
  }

  static FolderId idOf(const struct stat& st) {
    return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }

  Status failed() { return failedWith(errno); }

  Status failedWith(int error) {
    savedErrno_ = error;
    return statusOf(error);
  }

  Status opened(int fd, FolderHandle* folder) {
    if (fd < 0) return failed();
    *folder = fd;
    return Status::Ok;
  }

  // A full non-blocking output is waited for, not given up on.
  bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
      ssize_t n = write(fd, text.data(), text.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          pollfd p{fd, POLLOUT, 0};
          if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        savedErrno_ = errno;
        return false;
      }
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  static constexpr int HIGH_DESCRIPTOR = 256;

  int savedErrno_ = 0;
  bool tableGrown_ = false;
  bool stdoutWasClosed_ = false;
  int consoleFd_ = -1;
  std::string ownPid_;
  std::vector<bool> readBefore_;  // by descriptor, while it stays open
  DirectoryReader reader_;
};

}  // namespace

Platform& systemPlatform(int*, char***) {
  static PosixPlatform platform;
  return platform;
}
