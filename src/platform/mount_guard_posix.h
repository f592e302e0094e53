// The POSIX file system's calls where some mount can stop answering: a
// call that may reach such a mount goes to a helper process with a
// deadline (mount_helper_posix.h), and every other call is made here as
// usual. Crossing into another mount is seen without touching it: openat2
// with RESOLVE_NO_XDEV stops there with EXDEV, links included, and the
// mount table says what is mounted at that point. Where the kernel has no
// openat2, the mount table alone tells, by path.
//
// A folder's handle is its descriptor; for a folder on a mount that can
// stop answering, that mount's number in the table, plus 1, sits above it
// (folderTag), so that every call on it goes to the helper.
//
// Map: handles, MountGuard (set up once, then open, stat, reachable and
// the reader of guarded folders).
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/mount_helper_posix.h"
#include "platform/mount_table.h"

inline int fdOf(FolderHandle folder) { return static_cast<int>(folder & 0xffffffff); }
inline std::uint32_t folderTag(FolderHandle folder) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(folder) >> 32);
}
inline FolderHandle handleOf(int fd, std::uint32_t tag) {
  return static_cast<FolderHandle>((static_cast<std::uint64_t>(tag) << 32) |
                                   static_cast<std::uint32_t>(fd));
}

// The error of a call given up at its deadline: never an errno.
constexpr int NO_ANSWER = -1;

class MountGuard {
 public:
  // Reads the mount table, once; the guard is on only where some mount can
  // stop answering and `deadlineSeconds` is above 0.
  void setUp(unsigned deadlineSeconds);
  // What is mounted at entry `name` of the plain folder `parent`, when the
  // table knows it: its device. The table is read here if setUp was not.
  bool mountedDevice(FolderHandle parent, std::string_view name, std::uint64_t* device);
  bool on() const { return on_; }
  unsigned deadlineSeconds() const { return deadlineSeconds_; }

  // Opens `rest` as a folder below `base`, or from the current directory
  // (a relative `rest`) or the root (an absolute one) where `base` is
  // NO_FOLDER. Skipped when it did not answer in time, or its mount has
  // gone stale.
  Outcome open(FolderHandle base, std::string_view rest, FolderHandle* folder);
  // fstatat(parent, name, flags); AT_EMPTY_PATH with "" for the folder
  // itself.
  Outcome stat(FolderHandle parent, std::string_view name, int flags, struct stat* st);
  // Whether `path`, resolved from the root, is the folder dev:ino and may
  // be changed into.
  Outcome reachable(std::string_view path, std::uint64_t device, std::uint64_t inode);
  // A reader that lists plain folders as usual and guarded ones through
  // the helper.
  std::unique_ptr<FolderReader> newReader();

  // The outcome of a call that failed with `error` on a guarded folder: EIO
  // there means a FUSE daemon that died.
  static Outcome guardedFailure(int error);

  // The helper's answer to a listing; used by the reader.
  Outcome list(FolderHandle folder, bool fromStart, char* entries, long* length);

 private:
  int deadlineMs() const { return static_cast<int>(deadlineSeconds_) * 1000; }
  std::uint32_t tagOf(const Mount* mount) const;
  std::uint32_t tagOfId(std::uint64_t mountId) const;
  bool dead(std::uint32_t tag) const;
  Outcome gaveUp(std::uint32_t tag, int error);
  Outcome ask(std::uint32_t tag, const HelperRequest& request, int fd, std::string_view name,
              char* data, HelperReply* reply, int* received);
  Outcome helperOpen(int base, std::uint32_t tag, std::string_view rest, FolderHandle* folder);
  Outcome helperStat(int base, std::uint32_t tag, std::string_view name, int flags,
                     struct stat* st);
  Outcome openStepwise(int base, std::uint32_t baseTag, std::string_view rest,
                       FolderHandle* folder);
  const Mount* mountPointAt(int parent, std::string_view name, bool* known) const;

  bool on_ = false;
  std::atomic<bool> openat2_{true};  // false once the kernel says it has none
  unsigned deadlineSeconds_ = 0;
  // Parsed only where needed: where the guard is on, or for mountedDevice.
  std::once_flag tableParsed_;
  MountTable table_;
  // One flag per mount of the table, and one for mounts it does not know:
  // a mount that did not answer is not asked again.
  std::unique_ptr<std::atomic<bool>[]> dead_;
};
