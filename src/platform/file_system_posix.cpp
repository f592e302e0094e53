// The POSIX file system. Folders are open descriptors, each child opened
// relative to its parent, so depth and path length cost nothing and a
// rename elsewhere cannot redirect a walk that is under way. Nothing is kept
// between calls: every thread may use it at once.
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/listing_posix.h"
#include "platform/mount_guard_posix.h"
#include "platform/platform_posix.h"
#include "platform/status_posix.h"

namespace {

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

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

// Resolves the path as cd will, in pieces beyond PATH_MAX, and asks for
// search permission with the effective ids, as changing into it needs.
int reachableError(std::string_view path, std::uint64_t device, std::uint64_t inode) {
  std::size_t cut = path.rfind('/');
  int base = AT_FDCWD;
  std::string last;
  if (path.size() < PATH_MAX) {
    last.assign(path.empty() ? std::string_view("/") : path);
  } else {
    base = openRelative(AT_FDCWD, path.substr(0, cut));
    if (base < 0) return errno;
    last.assign(path.substr(cut + 1));
  }
  struct stat st;
  int error = 0;
  if (fstatat(base, last.c_str(), &st, 0) != 0) {
    error = errno;
  } else if (!S_ISDIR(st.st_mode) || static_cast<std::uint64_t>(st.st_dev) != device ||
             static_cast<std::uint64_t>(st.st_ino) != inode) {
    error = ENOENT;
  } else if (faccessat(base, last.c_str(), X_OK, AT_EACCESS) != 0) {
    error = errno;
  }
  if (base != AT_FDCWD) ::close(base);
  return error;
}

namespace {

FolderId idOf(const struct stat& st) {
  return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Outcome opened(int fd, FolderHandle* folder) {
  if (fd < 0) return failed();
  *folder = fd;
  return Outcome{};
}

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem() : ownPid_(std::to_string(getpid())) {}

  char pathSeparator() const override { return '/'; }

  Outcome openCurrent(FolderHandle* folder) override {
    if (guard_.on()) return guard_.open(NO_FOLDER, ".", folder);
    return opened(openRelative(AT_FDCWD, "."), folder);
  }

  Outcome openPath(std::string_view path, FolderHandle* folder) override {
    std::string_view from = path.empty() ? std::string_view("/") : path;
    if (guard_.on()) return guard_.open(NO_FOLDER, from, folder);
    return opened(openRelative(AT_FDCWD, from), folder);
  }

  Outcome openBelow(FolderHandle parent, std::string_view relative, FolderHandle* folder) override {
    if (guard_.on()) return guard_.open(parent, relative, folder);
    return opened(openRelative(static_cast<int>(parent), relative), folder);
  }

  Outcome folderId(FolderHandle folder, FolderId* id) override {
    struct stat st;
    if (folderTag(folder) != 0) {
      Outcome o = guard_.stat(folder, "", AT_EMPTY_PATH, &st);
      if (!o.ok()) return o;
    } else if (fstat(fdOf(folder), &st) != 0) {
      return failed();
    }
    *id = idOf(st);
    return Outcome{};
  }

  Outcome entryId(FolderHandle parent, std::string_view name, FolderId* id) override {
    struct stat st;
    Outcome o = statEntry(parent, name, 0, &st);
    if (!o.ok()) return o;
    if (!S_ISDIR(st.st_mode)) return failedWith(ENOTDIR);
    *id = idOf(st);
    return Outcome{};
  }

  // From the mount table: what is mounted there is never asked.
  bool mountedVolume(FolderHandle parent, std::string_view name, std::uint64_t* volume) override {
    std::call_once(guardSetUp_, [&] { guard_.setUp(0); });
    return guard_.mountedDevice(parent, name, volume);
  }

  void close(FolderHandle folder) override { ::close(fdOf(folder)); }

  std::unique_ptr<FolderReader> newReader() override {
    if (guard_.on()) return guard_.newReader();
    return std::make_unique<PosixFolderReader>();
  }

  // A candidate is a directory, or a link to one. Names that begin with "."
  // never get here: the listing leaves them out as hidden. Linux has no
  // read-only attribute for folders, so the mode's write bits do not count;
  // only an entry whose listed type cannot tell costs a stat.
  Outcome admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) override {
    *admission = Admission{};
    if (namesThisProcess(parent, std::string_view(entry.name, entry.nameLength))) {
      return Outcome{};
    }
    if (entry.kind == EntryKind::Directory) {
      admission->candidate = true;
      return Outcome{};
    }
    if (entry.kind == EntryKind::Other) return Outcome{};
    std::string_view name(entry.name, entry.nameLength);
    struct stat st;
    if (entry.kind == EntryKind::Unknown) {
      Outcome o = statEntry(parent, name, AT_SYMLINK_NOFOLLOW, &st);
      if (!o.ok()) return o;
      if (S_ISDIR(st.st_mode)) {
        admission->candidate = true;
        return Outcome{};
      }
      if (!S_ISLNK(st.st_mode)) return Outcome{};
    }
    Outcome o = statEntry(parent, name, 0, &st);
    if (!o.ok()) return o;
    admission->candidate = S_ISDIR(st.st_mode);
    admission->viaLink = true;
    return Outcome{};
  }

  Outcome checkReachable(std::string_view path, const FolderId& id) override {
    if (guard_.on()) return guard_.reachable(path, id.volume, id.index);
    int error = reachableError(path, id.volume, id.index);
    return error == 0 ? Outcome{} : failedWith(error);
  }

  std::string describe(int error) const override {
    if (error == NO_ANSWER)
      return "no answer in " + std::to_string(guard_.deadlineSeconds()) + " s";
    return std::strerror(error);
  }

  void setAnswerDeadline(unsigned seconds) override {
    std::call_once(guardSetUp_, [&] { guard_.setUp(seconds); });
  }

  // On Linux every CPU this process may run on (so `taskset -c 0,1` gives
  // two): each worker has a descriptor table of its own. Elsewhere the
  // threads share one table, and beyond about four they wait for each other
  // on it.
  unsigned walkThreads() override {
#ifdef __linux__
    for (int cpus = 1024; cpus <= (1 << 16); cpus *= 2) {
      cpu_set_t* set = CPU_ALLOC(cpus);
      if (set == nullptr) break;
      std::size_t size = CPU_ALLOC_SIZE(cpus);
      int got = sched_getaffinity(0, size, set);
      int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
      int error = errno;
      CPU_FREE(set);
      if (got == 0) return static_cast<unsigned>(std::max(count, 1));
      if (error != EINVAL) break;  // EINVAL: more CPUs than the set holds
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
#else
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
#endif
  }

  bool spent(Spent* spent) override {
    struct timespec now;
    struct rusage usage;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0 || getrusage(RUSAGE_SELF, &usage) != 0) {
      return false;
    }
    auto micros = [](const struct timeval& t) {
      return static_cast<std::uint64_t>(t.tv_sec) * 1000000 + static_cast<std::uint64_t>(t.tv_usec);
    };
    spent->wallMicros = static_cast<std::uint64_t>(now.tv_sec) * 1000000 +
                        static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    spent->cpuMicros = micros(usage.ru_utime) + micros(usage.ru_stime);
    spent->blocksRead = static_cast<std::uint64_t>(usage.ru_inblock);
    return true;
  }

  std::size_t sharedHandleLimit() override {
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
    // Each worker has a table of its own (enterWorker), where the system
    // lets a thread have one: container profiles often refuse unshare. Asked
    // on the command's thread before any worker runs, where a table of its
    // own changes nothing.
    if (unshare(CLONE_FILES) == 0) return SIZE_MAX;
#endif
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= SIZE_MAX) {
      return SIZE_MAX;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
  }

  void prepareWorkers() override {
    if (tableGrown_.exchange(true)) return;
    // Grow the descriptor table once, before any thread runs: growing it
    // under running threads makes every open wait for the others.
    // The lowest free one from there up: nothing already open is touched.
    int high = fcntl(2, F_DUPFD_CLOEXEC, HIGH_DESCRIPTOR);
    if (high >= 0) ::close(high);
#ifdef M_ARENA_MAX
    // The workers allocate little; an arena of its own for each would
    // reserve 64 MiB of address space apiece.
    mallopt(M_ARENA_MAX, 1);
#endif
  }

  // A worker's own descriptor table: opens and closes no longer wait on
  // the other threads'. Where that fails the worker simply shares the
  // table. The copy it starts with holds the descriptors the other threads
  // had open, which it never uses but `keep`; closing them in its own table
  // touches no other thread's and leaves it the whole limit.
  void enterWorker(FolderHandle keep) override {
    // ThreadSanitizer follows descriptors by number across the process, so
    // tables of their own would look to it like races on one descriptor.
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
#ifdef SYS_close_range
    if (unshare(CLONE_FILES) == 0) {
      auto fd = static_cast<unsigned>(fdOf(keep));
      if (fd > 3) (void)syscall(SYS_close_range, 3u, fd - 1, 0u);
      (void)syscall(SYS_close_range, std::max(fd + 1, 3u), ~0u, 0u);
    }
#else
    (void)unshare(CLONE_FILES);
#endif
#else
    (void)keep;
#endif
  }

 private:
  // fstatat, through the guard where it is on; `name` is NUL-terminated
  // where it comes from a listing, and copied where it need not be.
  Outcome statEntry(FolderHandle parent, std::string_view name, int flags, struct stat* st) {
    if (guard_.on()) return guard_.stat(parent, name, flags, st);
    if (fstatat(fdOf(parent), std::string(name).c_str(), st, flags) != 0) return failed();
    return Outcome{};
  }

  // /proc/self, /proc/thread-self and /proc/<our pid> name hopdir's own
  // process: the caller's cd would land somewhere else, or nowhere, once
  // hopdir has ended. The statfs is paid only for those three names.
  bool namesThisProcess(FolderHandle parent, std::string_view name) const {
#ifdef __linux__
    if (name != "self" && name != "thread-self" && name != ownPid_) return false;
    // A folder on a mount that can stop answering is not /proc.
    if (folderTag(parent) != 0) return false;
    struct statfs fs;
    return fstatfs(fdOf(parent), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
    (void)parent;
    (void)name;
    return false;
#endif
  }

  static constexpr int HIGH_DESCRIPTOR = 256;

  const std::string ownPid_;
  std::atomic<bool> tableGrown_{false};
  std::once_flag guardSetUp_;
  MountGuard guard_;
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem files;
  return files;
}
