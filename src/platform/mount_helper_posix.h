// Calls that may wait for ever on a mount that can stop answering (a
// network or FUSE mount whose server has gone away) are made by a helper
// process, never by hopdir itself: hopdir waits for each answer until a
// deadline and then leaves the helper behind, so that no thread of its own
// is ever stuck in the kernel and the process can always end.
//
// The helper is this same program, started again in a hidden mode
// (runMountHelper, which platform_posix.cpp recognises before anything
// else). Its only descriptor besides /dev/null on 0, 1 and 2 is one end of
// a socket pair on 3; it runs in a session of its own, so the terminal's
// signals never reach it. Folders travel both ways as descriptors. It ends
// when hopdir closes its end, or, when a call kept it waiting, as soon as
// that call returns and it finds nobody to answer.
//
// Map: the messages, the helper's side (runMountHelper), hopdir's side
// (MountHelper, one for each thread that calls it).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The argument that starts the hidden mode.
constexpr const char* MOUNT_HELPER_ARGUMENT = "--internal-mount-helper";
constexpr int MOUNT_HELPER_SOCKET = 3;

enum class HelperOp : std::uint32_t {
  Open,   // opens `name` below the folder sent (or from the root) as a folder
  Stat,   // fstatat(folder, name, flags)
  List,   // the next entries of the folder sent, raw; flags 1: from the start
  Check,  // `name` below the folder sent is the folder dev:ino, and searchable
};

struct HelperRequest {
  HelperOp op;
  std::int32_t flags = 0;
  std::uint64_t device = 0;  // Check
  std::uint64_t inode = 0;   // Check
};

struct HelperReply {
  std::int32_t error = 0;  // 0, or the errno of the call
  std::uint32_t mode = 0;  // Stat
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t mountId = 0;  // Open: the mount of the folder opened, 0 for the sent one's
  std::uint32_t length = 0;   // List: bytes of entries that follow
};

// The most bytes of entries one List answer carries.
constexpr std::size_t HELPER_LIST_BYTES = 32768;

// The helper's loop, on the socket `socket`; never returns.
[[noreturn]] void runMountHelper(int socket);

// Whether descriptor `fd` is a socket of the kind the helper is given.
bool isHelperSocket(int fd);

class MountHelper {
 public:
  MountHelper() = default;
  ~MountHelper();
  MountHelper(const MountHelper&) = delete;
  MountHelper& operator=(const MountHelper&) = delete;

  // Sends the request, with the folder `fd` (-1 for none) and `name`, and
  // waits for the answer at most `deadlineMs` milliseconds. True with
  // `reply` set (its entries in `data`, a descriptor it opened in
  // `*received`, else -1); false when no answer came in time or no helper
  // could be started, with `error` set: ETIMEDOUT, or the cause. A helper
  // that did not answer is left behind, and the next call starts another.
  bool call(const HelperRequest& request, int fd, std::string_view name, int deadlineMs,
            HelperReply* reply, char* data, int* received, int* error);

 private:
  bool start(int* error);
  void abandon();

  int socket_ = -1;
};
