// The POSIX terminal: the console on /dev/tty, standard output, the
// environment and the current directory. Made once, before anything else is
// opened.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/platform_posix.h"
#include "platform/status_posix.h"

namespace {

// A full non-blocking output is waited for, not given up on. On failure
// returns the error.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal() {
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

  Outcome currentDirectory(std::string* dir) override {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return failed();
    if (cwd[0] != '/') {
      std::free(cwd);
      return failedWith(ENOENT);
    }
    dir->assign(cwd + 1);
    std::free(cwd);
    return Outcome{};
  }

  void consoleWrite(std::string_view text) override {
    if (consoleFd_ < 0) {
      consoleFd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (consoleFd_ < 0) consoleFd_ = 2;
    }
    writeAll(consoleFd_, text);
  }

  Outcome stdoutWrite(std::string_view text) override {
    if (stdoutWasClosed_) return failedWith(EBADF);
    int error = writeAll(1, text);
    if (error == 0) return Outcome{};
    return Outcome{error == EPIPE ? Status::Nothing : Status::Failed, error};
  }

  // hopdir's own settings are looked up several times a run: the
  // environment is read through once for them, not once for each.
  bool environment(const char* name, std::string* value) override {
    const char* v = nullptr;
    const std::size_t length = std::strlen(name);
    if (std::string_view(name, length).starts_with(OWN_PREFIX)) {
      if (!ownRead_) readOwn();
      for (const char* entry : own_) {
        if (std::strncmp(entry, name, length) == 0 && entry[length] == '=') {
          v = entry + length + 1;
          break;
        }
      }
    } else {
      v = std::getenv(name);
    }
    if (v == nullptr) return false;
    value->assign(v);
    return true;
  }

  std::string describe(int error) const override { return std::strerror(error); }

  // Every write is already out: nothing is buffered. A worker may be
  // waiting for a helper's answer on a slow mount; it is not waited for.
  void endProcess(int code) override {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();  // as a normal exit would
#endif
#if defined(__SANITIZE_THREAD__) && defined(SYS_exit_group)
    // ThreadSanitizer's own _exit waits a second where threads still run;
    // its reports are written as it finds them.
    syscall(SYS_exit_group, code);
#endif
    _exit(code);
  }

 private:
  static constexpr std::string_view OWN_PREFIX = "HOPDIR_";

  // The entries of the environment named with OWN_PREFIX; the process never
  // changes its environment, so they stay valid.
  void readOwn() {
    ownRead_ = true;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      if ((*e)[0] == OWN_PREFIX[0] && std::strncmp(*e, OWN_PREFIX.data(), OWN_PREFIX.size()) == 0) {
        own_.push_back(*e);
      }
    }
  }

  bool stdoutWasClosed_ = false;
  bool ownRead_ = false;
  std::vector<const char*> own_;
  int consoleFd_ = -1;
};

}  // namespace

Terminal& posixTerminal() {
  static PosixTerminal terminal;
  return terminal;
}
