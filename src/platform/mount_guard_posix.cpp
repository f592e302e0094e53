// Map: setting up (the table, the helper of each thread), the helper's
// calls with their deadline, opening (at once, or a component at a time
// where a mount is crossed), stat, the final check, the reader.
#include "platform/mount_guard_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/listing_posix.h"
#include "platform/mount_helper_posix.h"
#include "platform/platform_posix.h"
#include "platform/status_posix.h"

namespace {

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int openat2Call(int base, const char* path, int flags, std::uint64_t resolve) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = resolve;
  int fd;
  do {
    fd = static_cast<int>(syscall(SYS_openat2, base, path, &how, sizeof how));
  } while (fd < 0 && errno == EINTR);
  return fd;
#else
  (void)base, (void)path, (void)flags, (void)resolve;
  errno = ENOSYS;
  return -1;
#endif
}

// The path of an open folder (or of the current directory), as the kernel
// names it, without asking its file system; "" when it has none.
std::string pathOf(int fd) {
  std::string link = fd == AT_FDCWD ? "/proc/self/cwd" : "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer) || buffer[0] != '/') return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string below(const std::string& parent, std::string_view name) {
  std::string path = parent;
  if (path != "/") path.push_back('/');
  path.append(name);
  return path;
}

// Each thread has a helper of its own: a call stuck on one mount never
// holds up another thread's.
MountHelper& helper() {
  static thread_local MountHelper own;
  return own;
}

Outcome closedWith(int fd, Outcome o) {
  if (fd >= 0) close(fd);
  return o;
}

}  // namespace

namespace {

// Reads /proc/self/mountinfo into `small` where it fits, as it nearly
// always does, else into `large`: the text, empty where there is none.
std::string_view readMountInfo(char* small, std::size_t size, std::string* large) {
  int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t length = 0;
  for (ssize_t n; length < size && (n = read(fd, small + length, size - length)) > 0;) {
    length += static_cast<std::size_t>(n);
  }
  if (length == size) {
    large->assign(small, length);
    char more[4096];
    for (ssize_t n; (n = read(fd, more, sizeof more)) > 0;) {
      large->append(more, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return length == size ? std::string_view(*large) : std::string_view(small, length);
}

}  // namespace

// Every run reads the table, so only a table that holds a mount that can
// stop answering is parsed at once; a run without one pays for the read
// and a scan.
void MountGuard::setUp(unsigned deadlineSeconds) {
  // A week at most: poll() takes milliseconds as an int.
  deadlineSeconds_ = std::min(deadlineSeconds, 7u * 24 * 3600);
  char small[16384];
  std::string large;
  std::string_view text = readMountInfo(small, sizeof small, &large);
  if (deadlineSeconds == 0 || !MountTable::anyMayStopAnswering(text)) return;
  std::call_once(tableParsed_, [&] { table_ = MountTable::parse(text); });
  dead_ = std::make_unique<std::atomic<bool>[]>(table_.mounts().size() + 1);
  on_ = true;
}

std::uint32_t MountGuard::tagOf(const Mount* mount) const {
  if (mount == nullptr) return static_cast<std::uint32_t>(table_.mounts().size() + 1);
  if (!mount->mayStopAnswering) return 0;
  return static_cast<std::uint32_t>(mount - table_.mounts().data()) + 1;
}

// A mount made after the table was read is taken as one that may stop
// answering.
std::uint32_t MountGuard::tagOfId(std::uint64_t mountId) const {
  return tagOf(table_.withId(mountId));
}

bool MountGuard::dead(std::uint32_t tag) const {
  return tag != 0 && dead_[tag - 1].load(std::memory_order_relaxed);
}

Outcome MountGuard::gaveUp(std::uint32_t tag, int error) {
  if (error != ETIMEDOUT) return failedWith(error);  // no helper could be started
  if (tag != 0) dead_[tag - 1].store(true, std::memory_order_relaxed);
  return Outcome{Status::Skipped, NO_ANSWER};
}

Outcome MountGuard::guardedFailure(int error) {
  if (error == EIO) return Outcome{Status::Skipped, error};
  return failedWith(error);
}

// One call of this thread's helper, for a folder on the mount `tag` (0: on
// none known): Ok with `reply`, whose error may still be set, and a
// descriptor it opened in `*received`, or -1; otherwise what giving up came
// to. A descriptor that is not wanted is closed.
Outcome MountGuard::ask(std::uint32_t tag, const HelperRequest& request, int fd,
                        std::string_view name, char* data, HelperReply* reply, int* received) {
  if (dead(tag)) return Outcome{Status::Skipped, NO_ANSWER};
  int own = -1, error = 0;
  if (!helper().call(request, fd, name, deadlineMs(), reply, data, &own, &error)) {
    return gaveUp(tag, error);
  }
  if (received != nullptr) {
    *received = own;
  } else if (own >= 0) {
    close(own);
  }
  return Outcome{};
}

Outcome MountGuard::helperOpen(int base, std::uint32_t tag, std::string_view rest,
                               FolderHandle* folder) {
  HelperReply reply;
  int received = -1;
  Outcome o = ask(tag, HelperRequest{HelperOp::Open}, base == AT_FDCWD ? -1 : base, rest, nullptr,
                  &reply, &received);
  if (!o.ok()) return o;
  if (reply.error != 0) return closedWith(received, guardedFailure(reply.error));
  if (received < 0) return failedWith(EIO);
  // Mount 0: on the mount of `base`, whose tag is `tag`.
  *folder = handleOf(received, reply.mountId == 0 ? tag : tagOfId(reply.mountId));
  return Outcome{};
}

Outcome MountGuard::helperStat(int base, std::uint32_t tag, std::string_view name, int flags,
                               struct stat* st) {
  HelperReply reply;
  Outcome o = ask(tag, HelperRequest{HelperOp::Stat, flags}, base, name, nullptr, &reply, nullptr);
  if (!o.ok()) return o;
  if (reply.error != 0) return guardedFailure(reply.error);
  *st = {};
  st->st_mode = static_cast<mode_t>(reply.mode);
  st->st_dev = static_cast<dev_t>(reply.device);
  st->st_ino = static_cast<ino_t>(reply.inode);
  return Outcome{};
}

Outcome MountGuard::list(FolderHandle folder, bool fromStart, char* entries, long* length) {
  HelperReply reply;
  Outcome o = ask(folderTag(folder), HelperRequest{HelperOp::List, fromStart ? 1 : 0}, fdOf(folder),
                  {}, entries, &reply, nullptr);
  if (!o.ok()) return o;
  if (reply.error != 0) {
    Outcome o = readFailed(reply.error);
    return o.status == Status::Failed ? guardedFailure(reply.error) : o;
  }
  *length = reply.length;
  return Outcome{};
}

// What is mounted at entry `name` of the plain folder `parent`, when that
// entry is a mount point: null with `known` false when it is none (a link
// that leaves the mount, say), or when the table does not know it.
const Mount* MountGuard::mountPointAt(int parent, std::string_view name, bool* known) const {
  *known = false;
  std::string entry(name);
  if (openat2_.load(std::memory_order_relaxed)) {
    // The entry itself, not followed: only a mount point is a crossing.
    int fd = openat2Call(parent, entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, RESOLVE_NO_XDEV);
    if (fd >= 0) {
      close(fd);
      return nullptr;
    }
    if (errno != EXDEV) return nullptr;
  }
  std::string path = pathOf(parent);
  if (path.empty()) return nullptr;
  const Mount* m = table_.mountedAt(below(path, name));
  *known = m != nullptr;
  return m;
}

bool MountGuard::mountedDevice(FolderHandle parent, std::string_view name, std::uint64_t* device) {
  if (folderTag(parent) != 0) return false;
  // Read again: a run without --one-file-system keeps no copy.
  std::call_once(tableParsed_, [&] {
    char small[16384];
    std::string large;
    table_ = MountTable::parse(readMountInfo(small, sizeof small, &large));
  });
  bool known = false;
  const Mount* m = mountPointAt(fdOf(parent), name, &known);
  if (!known) return false;
  *device = m->device;
  return true;
}

Outcome MountGuard::open(FolderHandle base, std::string_view rest, FolderHandle* folder) {
  if (base != NO_FOLDER && folderTag(base) != 0) {
    return openStepwise(fdOf(base), folderTag(base), rest, folder);
  }
  int at = base == NO_FOLDER ? AT_FDCWD : fdOf(base);
  if (at == AT_FDCWD && !rest.starts_with('/')) {
    // The current directory may itself be on such a mount.
    std::string cwd = pathOf(AT_FDCWD);
    std::uint32_t tag = tagOf(cwd.empty() ? nullptr : table_.holding(cwd));
    if (tag != 0) return openStepwise(AT_FDCWD, tag, rest, folder);
  }
  if (openat2_.load(std::memory_order_relaxed) && rest.size() < PATH_MAX) {
    int fd = openat2Call(at, std::string(rest).c_str(), DIR_FLAGS, RESOLVE_NO_XDEV);
    if (fd >= 0) {
      *folder = fd;
      return Outcome{};
    }
    if (errno == ENOSYS) {
      openat2_.store(false, std::memory_order_relaxed);
    } else if (errno != EXDEV) {
      return failed();
    }
  }
  return openStepwise(at, 0, rest, folder);
}

// A component at a time: each mount point met is looked up in the table,
// a link that leaves the mount is followed by the helper, and on a mount
// that can stop answering each component is a call of the helper's, with
// a deadline of its own, so that a slow mount is answered step by step.
Outcome MountGuard::openStepwise(int base, std::uint32_t baseTag, std::string_view rest,
                                 FolderHandle* folder) {
  int at = base;
  std::uint32_t tag = baseTag;
  int owned = -1;
  auto step = [&](FolderHandle next) {
    if (owned >= 0) close(owned);
    owned = at = fdOf(next);
    tag = folderTag(next);
  };
  if (rest.starts_with('/')) {
    const Mount* root = table_.mountedAt("/");
    if (root == nullptr || root->mayStopAnswering) {
      return helperOpen(AT_FDCWD, tagOf(root), "/", folder);
    }
    int fd = ::open("/", DIR_FLAGS);
    if (fd < 0) return failed();
    step(fd);
  }
  std::size_t from = 0;
  while (from <= rest.size()) {
    std::size_t end = rest.find('/', from);
    if (end == std::string_view::npos) end = rest.size();
    std::string name(rest.substr(from, end - from));
    from = end + 1;
    if (name.empty()) continue;
    FolderHandle next = NO_FOLDER;
    if (tag != 0) {
      Outcome o = helperOpen(at, tag, name, &next);
      if (!o.ok()) return closedWith(owned, o);
      step(next);
      continue;
    }
    if (openat2_.load(std::memory_order_relaxed)) {
      int fd = openat2Call(at, name.c_str(), DIR_FLAGS, RESOLVE_NO_XDEV);
      if (fd >= 0) {
        step(fd);
        continue;
      }
      if (errno != EXDEV) return closedWith(owned, failed());
    }
    bool known = false;
    const Mount* m = mountPointAt(at, name, &known);
    if (known && !m->mayStopAnswering) {
      int fd = openRelative(at, name);
      if (fd < 0) return closedWith(owned, failed());
      step(fd);
      continue;
    }
    if (!known && !openat2_.load(std::memory_order_relaxed)) {
      // Without openat2, no mount point by the table: a plain folder, or a
      // link, which the helper follows.
      int fd = openat(at, name.c_str(), DIR_FLAGS | O_NOFOLLOW);
      if (fd >= 0) {
        step(fd);
        continue;
      }
      if (errno != ELOOP && errno != ENOTDIR) return closedWith(owned, failed());
    }
    Outcome o = helperOpen(at, known ? tagOf(m) : 0, name, &next);
    if (!o.ok()) return closedWith(owned, o);
    step(next);
  }
  if (owned < 0) {
    // Nothing but separators: the folder itself.
    return tag != 0 ? helperOpen(at, tag, ".", folder) : [&] {
      int fd = openRelative(at, ".");
      if (fd < 0) return failed();
      *folder = fd;
      return Outcome{};
    }();
  }
  *folder = handleOf(owned, tag);
  return Outcome{};
}

Outcome MountGuard::stat(FolderHandle parent, std::string_view name, int flags, struct stat* st) {
  const int fd = fdOf(parent);
  if (folderTag(parent) != 0) return helperStat(fd, folderTag(parent), name, flags, st);
  std::string entry(name);
  if (name.empty()) {
    if (fstatat(fd, "", st, AT_EMPTY_PATH) != 0) return failed();
    return Outcome{};
  }
  if (openat2_.load(std::memory_order_relaxed)) {
    int follow = (flags & AT_SYMLINK_NOFOLLOW) != 0 ? O_NOFOLLOW : 0;
    int p = openat2Call(fd, entry.c_str(), O_PATH | O_CLOEXEC | follow, RESOLVE_NO_XDEV);
    if (p >= 0) {
      int got = fstatat(p, "", st, AT_EMPTY_PATH);
      Outcome o = got == 0 ? Outcome{} : failed();
      close(p);
      return o;
    }
    if (errno == ENOSYS) {
      openat2_.store(false, std::memory_order_relaxed);
    } else if (errno != EXDEV) {
      return failed();
    }
  }
  bool known = false;
  const Mount* m = mountPointAt(fd, name, &known);
  if (known && !m->mayStopAnswering) {
    if (fstatat(fd, entry.c_str(), st, flags) != 0) return failed();
    return Outcome{};
  }
  if (!known && !openat2_.load(std::memory_order_relaxed)) {
    // No mount point by the table: the entry itself is on this mount.
    if (fstatat(fd, entry.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return failed();
    if (!S_ISLNK(st->st_mode) || (flags & AT_SYMLINK_NOFOLLOW) != 0) return Outcome{};
  }
  return helperStat(fd, known ? tagOf(m) : 0, name, flags, st);
}

Outcome MountGuard::reachable(std::string_view path, std::uint64_t device, std::uint64_t inode) {
  const std::string full = path.empty() ? std::string("/") : std::string(path);
  // A mount that can stop answering on the way, or links that may lead to
  // one: the helper checks.
  const Mount* risky = table_.mayStopAnsweringOnTheWay(full);
  const std::uint32_t tag = risky != nullptr ? tagOf(risky) : 0;
  bool helped = tag != 0;
  if (!helped && full.size() < PATH_MAX && openat2_.load(std::memory_order_relaxed)) {
    // Without links the mounts on the way are those the table names; with
    // links, a route that stays on one mount is as safe.
    int p = openat2Call(AT_FDCWD, full.c_str(), O_PATH | O_CLOEXEC, RESOLVE_NO_SYMLINKS);
    if (p < 0 && errno == ELOOP) {
      p = openat2Call(AT_FDCWD, full.c_str(), O_PATH | O_CLOEXEC, RESOLVE_NO_XDEV);
      helped = p < 0 && errno == EXDEV;
    }
    if (p >= 0) close(p);
  }
  if (!helped) {
    int error = reachableError(path, device, inode);
    return error == 0 ? Outcome{} : failedWith(error);
  }
  // The folder above it a component at a time, each a call of its own,
  // then the last one checked by the helper.
  std::size_t cut = full.rfind('/');
  FolderHandle parent = NO_FOLDER;
  Outcome o = open(
      NO_FOLDER, cut == 0 ? std::string_view("/") : std::string_view(full).substr(0, cut), &parent);
  if (!o.ok()) return o;
  std::string last = cut + 1 < full.size() ? full.substr(cut + 1) : std::string(".");
  HelperReply reply;
  o = ask(folderTag(parent), HelperRequest{HelperOp::Check, 0, device, inode}, fdOf(parent), last,
          nullptr, &reply, nullptr);
  close(fdOf(parent));
  if (!o.ok()) return o;
  if (reply.error != 0) return guardedFailure(reply.error);
  return Outcome{};
}

namespace {

// Lists plain folders as the platform's reader does, and folders on a
// mount that can stop answering through the helper, a buffer at a time.
class GuardedReader final : public FolderReader {
 public:
  explicit GuardedReader(MountGuard& guard) : guard_(guard) {}

  Outcome begin(FolderHandle folder, bool again) override {
    guarded_ = folderTag(folder) != 0;
    if (!guarded_) return plain_.begin(folder, again);
    folder_ = folder;
    fromStart_ = again;
    length_ = at_ = 0;
    return Outcome{};
  }

  Outcome next(ListedBatch* batch) override {
    if (!guarded_) return plain_.next(batch);
    for (;;) {
      if (at_ == length_) {
        Outcome o = guard_.list(folder_, fromStart_, buffer_, &length_);
        fromStart_ = false;
        at_ = 0;
        if (!o.ok()) {
          length_ = 0;
          return o;
        }
        if (length_ == 0) return Outcome{Status::Nothing, 0};
      }
      batch->entries = entries_;
      batch->count = describeBuffer(buffer_, length_, &at_, entries_);
      if (batch->count != 0) return Outcome{};
    }
  }

  void end() override {
    if (!guarded_) plain_.end();
    guarded_ = false;
  }

 private:
  MountGuard& guard_;
  PosixFolderReader plain_;
  bool guarded_ = false;
  FolderHandle folder_ = NO_FOLDER;
  bool fromStart_ = false;
  alignas(8) char buffer_[HELPER_LIST_BYTES];
  long length_ = 0;
  long at_ = 0;
  ListedEntry entries_[BATCH_ENTRIES];
};

}  // namespace

std::unique_ptr<FolderReader> MountGuard::newReader() {
  return std::make_unique<GuardedReader>(*this);
}
