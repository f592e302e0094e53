// peak COMMAND [ARG...]: runs COMMAND, output discarded, and prints its peak
// resident set in KiB, read from /proc/PID/status (VmHWM) as it exits.
//
// The figure that wait4 reports (what /usr/bin/time -f %M prints) comes from
// counters that the kernel folds in batches of 32 pages per CPU, so it moves
// in steps of 128 KiB and cannot show a growth of a few pages. Here the
// process is stopped at its exit, mappings still in place, and the kernel's
// own summary is read.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long peakKib(pid_t pid) {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/status", static_cast<int>(pid));
  FILE* status = std::fopen(name, "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
  }
  std::fclose(status);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak COMMAND [ARG...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  long kib = -1;
  int status = 0;
  bool started = false;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int signal = 0;
    if (!started) {  // the stop at exec
      started = true;
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      kib = peakKib(pid);
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, signal);
  }
  if (kib < 0) {
    std::fprintf(stderr, "peak: no figure for %s\n", argv[1]);
    return 1;
  }
  std::printf("%ld\n", kib);
  return 0;
}
