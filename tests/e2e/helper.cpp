// Sets up what a shell cannot for the end-to-end scripts, then runs the
// program given:
//   helper stdout-full PROGRAM ARGS...  standard output is a pipe in
//       non-blocking mode, already full; it is drained after a second. Writes
//       what PROGRAM wrote to its own standard output, exits with its code.
//   helper no-argv PROGRAM              runs PROGRAM with an empty argument
//       vector (argc == 0 where the kernel allows it; Linux 5.18 and later
//       pass one empty argument instead).
//   helper no-argv HELPER              prints "argc 0" if that reached it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "helper: %s: %s\n", what, std::strerror(errno));
  return 125;
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::fprintf(stderr, "helper: child ended by signal %d\n", WTERMSIG(status));
  return 128 + WTERMSIG(status);
}

int stdoutFull(char** argv) {
  int fds[2];
  if (pipe(fds) != 0) return fail("pipe");
  if (fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK) != 0) return fail("fcntl");
  const std::string block(4096, '#');
  size_t filled = 0;
  for (;;) {
    const ssize_t n = write(fds[1], block.data(), block.size());
    if (n > 0) {
      filled += static_cast<size_t>(n);
    } else if (errno == EAGAIN) {
      break;
    } else {
      return fail("fill pipe");
    }
  }
  const pid_t pid = fork();
  if (pid < 0) return fail("fork");
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execv(argv[0], argv);
    _exit(fail("exec"));
  }
  close(fds[1]);
  sleep(1);  // long enough for the program to find the pipe full
  std::string got;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) return fail("read");
    got.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return fail("waitpid");
  if (got.size() < filled || got.find_first_not_of('#') < filled) {
    std::fprintf(stderr, "helper: the filling came back damaged\n");
    return 125;
  }
  std::fwrite(got.data() + filled, 1, got.size() - filled, stdout);
  return exitCodeOf(status);
}

int noArgv(char** argv) {
  char* empty[] = {nullptr};
  execve(argv[0], empty, environ);
  return fail("execve");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 0) return std::puts("argc 0") < 0;
  if (argc >= 3 && std::strcmp(argv[1], "stdout-full") == 0) return stdoutFull(argv + 2);
  if (argc == 3 && std::strcmp(argv[1], "no-argv") == 0) return noArgv(argv + 2);
  std::fprintf(stderr, "usage: helper stdout-full PROGRAM ARGS... | no-argv PROGRAM\n");
  return 125;
}
