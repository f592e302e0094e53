// A FUSE file system for the tests: serves a plain folder, read only, and
// can misbehave the way a network mount whose server has gone away does.
//
//   testfs SOURCE MOUNTPOINT MODE
//
// MODE is "live" (every call answered at once), "slow:MS" (every call
// answered after MS milliseconds) or "dead:OPS", where OPS is a comma list
// of getattr, opendir, readdir or "all": the first such call is never
// answered, and as the file system answers one call at a time, nor is any
// call after it. Killing the process leaves the mount stale: every call on
// it then fails with "Transport endpoint is not connected".
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string source;
int delayMs = 0;
unsigned deadOps = 0;

enum Op : unsigned { GETATTR = 1, OPENDIR = 2, READDIR = 4 };

// What a call does before it is answered: waits its delay, or, where it
// is dead, never answers.
void arrive(Op op) {
  if (deadOps & op) {
    for (;;) pause();
  }
  if (delayMs > 0) usleep(static_cast<useconds_t>(delayMs) * 1000);
}

std::string real(const char* path) { return source + path; }

int getattrOp(const char* path, struct stat* st, fuse_file_info*) {
  arrive(GETATTR);
  return lstat(real(path).c_str(), st) == 0 ? 0 : -errno;
}

int readlinkOp(const char* path, char* buffer, size_t size) {
  ssize_t n = readlink(real(path).c_str(), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}

int opendirOp(const char* path, fuse_file_info*) {
  arrive(OPENDIR);
  DIR* dir = opendir(real(path).c_str());
  if (dir == nullptr) return -errno;
  closedir(dir);
  return 0;
}

int readdirOp(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags) {
  arrive(READDIR);
  DIR* dir = opendir(real(path).c_str());
  if (dir == nullptr) return -errno;
  while (const dirent* d = readdir(dir)) {
    struct stat st {};
    st.st_ino = d->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(d->d_type));
    fill(buffer, d->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  closedir(dir);
  return 0;
}

void* initOp(fuse_conn_info*, fuse_config* config) {
  // Every attribute asked again each time, so that a dead getattr is met.
  config->attr_timeout = 0;
  config->entry_timeout = 0;
  config->use_ino = 1;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: testfs SOURCE MOUNTPOINT live|slow:MS|dead:OPS\n");
    return 2;
  }
  char* resolved = realpath(argv[1], nullptr);
  if (resolved == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  source = resolved;
  std::free(resolved);
  std::string mode = argv[3];
  if (mode.rfind("slow:", 0) == 0) {
    delayMs = std::atoi(mode.c_str() + 5);
  } else if (mode.rfind("dead:", 0) == 0) {
    std::string ops = mode.substr(5) + ",";
    for (std::size_t at = 0, comma; (comma = ops.find(',', at)) != std::string::npos;
         at = comma + 1) {
      std::string op = ops.substr(at, comma - at);
      if (op == "getattr") deadOps |= GETATTR;
      if (op == "opendir") deadOps |= OPENDIR;
      if (op == "readdir") deadOps |= READDIR;
      if (op == "all") deadOps |= GETATTR | OPENDIR | READDIR;
    }
  } else if (mode != "live") {
    std::fprintf(stderr, "testfs: unknown mode %s\n", argv[3]);
    return 2;
  }
  fuse_operations ops{};
  ops.getattr = getattrOp;
  ops.readlink = readlinkOp;
  ops.opendir = opendirOp;
  ops.readdir = readdirOp;
  ops.init = initOp;
  // In the foreground, one call at a time, read only, as its own type.
  char prog[] = "testfs", fg[] = "-f", single[] = "-s", o[] = "-o",
       opts[] = "ro,fsname=hopdir-testfs,subtype=hopdirtest";
  char* args[] = {prog, fg, single, o, opts, argv[2], nullptr};
  return fuse_main(6, args, &ops, nullptr);
}
