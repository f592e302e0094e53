// Map: sending and receiving one message with at most one descriptor, the
// helper's loop (runMountHelper), and hopdir's side (MountHelper: start,
// call with a deadline, abandon).
#include "platform/mount_helper_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/platform_posix.h"

extern char** environ;

namespace {

// The longest name a request carries: a path from the root, or a run of
// components, is at most a few PATH_MAX pieces.
constexpr std::size_t MAX_NAME = 8 * PATH_MAX;

// Sends `head` and `body` as one message, with descriptor `fd` unless -1.
bool sendMessage(int socket, const void* head, std::size_t headBytes, const void* body,
                 std::size_t bodyBytes, int fd) {
  iovec parts[2] = {{const_cast<void*>(head), headBytes}, {const_cast<void*>(body), bodyBytes}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = bodyBytes > 0 ? 2 : 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  ssize_t sent;
  do {
    sent = sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(headBytes + bodyBytes);
}

// Receives one message into `head` and `body`: its length (at least
// `headBytes`), or -1; the descriptor it carried in `*fd`, else -1.
ssize_t receiveMessage(int socket, void* head, std::size_t headBytes, void* body,
                       std::size_t bodyBytes, int* fd) {
  iovec parts[2] = {{head, headBytes}, {body, bodyBytes}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 2;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  *fd = -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      std::memcpy(fd, CMSG_DATA(c), sizeof *fd);
    }
  }
  if (got < static_cast<ssize_t>(headBytes)) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
    return -1;
  }
  return got;
}

// The mount a descriptor is on, from /proc/self/fdinfo, which asks nothing
// of the file system; a number no mount has where it cannot be told.
std::uint64_t mountIdOf(int fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
  constexpr std::uint64_t UNKNOWN = ~std::uint64_t{0};
  int info = open(path, O_RDONLY | O_CLOEXEC);
  if (info < 0) return UNKNOWN;
  char text[1024];
  ssize_t n = read(info, text, sizeof text - 1);
  close(info);
  if (n <= 0) return UNKNOWN;
  text[n] = '\0';
  const char* at = std::strstr(text, "mnt_id:");
  return at == nullptr ? UNKNOWN : std::strtoull(at + 7, nullptr, 10);
}

int openOnSameMount(int base, const char* name) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_XDEV;
  if (std::strlen(name) < PATH_MAX) {
    return static_cast<int>(syscall(SYS_openat2, base, name, &how, sizeof how));
  }
#endif
  (void)base, (void)name;
  return -1;
}

long long nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

bool isHelperSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

void runMountHelper(int socket) {
  static char name[MAX_NAME + 1];
  static char entries[HELPER_LIST_BYTES];
  for (;;) {
    HelperRequest request;
    int folder = -1;
    ssize_t got = receiveMessage(socket, &request, sizeof request, name, MAX_NAME, &folder);
    if (got < 0) _exit(0);  // hopdir has gone, or closed its end
    name[got - static_cast<ssize_t>(sizeof request)] = '\0';
    const int base = folder >= 0 ? folder : AT_FDCWD;
    HelperReply reply;
    int opened = -1;
    struct stat st;
    switch (request.op) {
      case HelperOp::Open:
        // Most folders are on the mount of the folder they are opened
        // below, which openat2 tells without asking /proc.
        opened = folder >= 0 ? openOnSameMount(base, name) : -1;
        if (opened < 0) {
          opened = openRelative(base, name);
          if (opened < 0) {
            reply.error = errno;
          } else {
            reply.mountId = mountIdOf(opened);
          }
        }
        break;
      case HelperOp::Stat:
        if (fstatat(base, name, &st, request.flags) != 0) {
          reply.error = errno;
        } else {
          reply.mode = st.st_mode;
          reply.device = st.st_dev;
          reply.inode = st.st_ino;
        }
        break;
      case HelperOp::List: {
        if ((request.flags & 1) != 0 && lseek(base, 0, SEEK_SET) != 0) {
          reply.error = errno;
          break;
        }
        long n = syscall(SYS_getdents64, base, entries, sizeof entries);
        if (n < 0) {
          reply.error = errno;
        } else {
          reply.length = static_cast<std::uint32_t>(n);
        }
        break;
      }
      case HelperOp::Check:
        if (fstatat(base, name, &st, 0) != 0) {
          reply.error = errno;
        } else if (!S_ISDIR(st.st_mode) || st.st_dev != request.device ||
                   st.st_ino != request.inode) {
          reply.error = ENOENT;
        } else if (faccessat(base, name, X_OK, AT_EACCESS) != 0) {
          reply.error = errno;
        }
        break;
    }
    if (folder >= 0) close(folder);
    bool sent = sendMessage(socket, &reply, sizeof reply, entries, reply.length, opened);
    if (opened >= 0) close(opened);
    if (!sent) _exit(0);  // nobody waits for the answer any more
  }
}

MountHelper::~MountHelper() {
  if (socket_ >= 0) close(socket_);
}

bool MountHelper::start(int* error) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    *error = errno;
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], MOUNT_HELPER_SOCKET);
  posix_spawn_file_actions_addclosefrom_np(&actions, MOUNT_HELPER_SOCKET + 1);
  // A session of its own: no terminal, and neither Ctrl-C nor a hang-up
  // of hopdir's reaches it. Signals as a new program has them.
  sigset_t none, reset;
  sigemptyset(&none);
  sigemptyset(&reset);
  for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&reset, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &reset);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char program[] = "hopdir";
  std::string argument = MOUNT_HELPER_ARGUMENT;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid;
  int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    *error = spawned;
    return false;
  }
  socket_ = ends[0];
  return true;
}

void MountHelper::abandon() {
  close(socket_);
  socket_ = -1;
}

bool MountHelper::call(const HelperRequest& request, int fd, std::string_view name, int deadlineMs,
                       HelperReply* reply, char* data, int* received, int* error) {
  *received = -1;
  if (name.size() > MAX_NAME) {
    *error = ENAMETOOLONG;
    return false;
  }
  if (socket_ < 0 && !start(error)) return false;
  if (!sendMessage(socket_, &request, sizeof request, name.data(), name.size(), fd)) {
    *error = errno;
    abandon();
    return false;
  }
  const long long until = nowMs() + deadlineMs;
  for (;;) {
    pollfd p{socket_, POLLIN, 0};
    long long left = until - nowMs();
    int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready > 0) break;
    if (ready < 0 && errno == EINTR) continue;
    *error = ready == 0 ? ETIMEDOUT : errno;
    abandon();
    return false;
  }
  static thread_local char spare[HELPER_LIST_BYTES];
  if (receiveMessage(socket_, reply, sizeof *reply, data != nullptr ? data : spare,
                     HELPER_LIST_BYTES, received) < 0) {
    // The helper itself has gone: whatever it was asked goes unanswered.
    *error = ETIMEDOUT;
    abandon();
    return false;
  }
  return true;
}
