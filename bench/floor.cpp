// The least work a directory search can do on a tree, to time hopdir against:
// open and read each folder and, where a mode is needed, stat each entry.
//
//   floor read DIR          read DIR's listing
//   floor stat DIR          read DIR's listing and stat every entry
//   floor walk DIR DEPTH    read DIR, stat every entry, and do the same in
//                           each subfolder down to DEPTH levels below DIR
//   floor list DIR DEPTH    the same walk without stat: the listing's own
//                           entry type says which entries are folders; only
//                           links and entries of unknown type are stat'ed
//   floor tree DIR DEPTH [THREADS]
//                           every visible folder down to DEPTH levels below
//                           DIR, on THREADS threads (default: the CPUs this
//                           process may run on), as a full walk of hopdir's
//                           lists them (floor_tree.h)
//
// Raw getdents64 into one large buffer per depth, openat relative to the
// parent, no allocation per entry: nothing a real search could skip.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "floor_tree.h"

namespace {

constexpr std::size_t BUFFER_SIZE = 256 * 1024;

std::vector<std::vector<char>> buffers;  // one per depth
long entriesSeen = 0;

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

enum class Stat { never, always, untyped };

// Whether the entry is a folder, asking the kernel only as `mode` says.
bool isFolder(int fd, const dirent64* d, Stat mode) {
  if (mode == Stat::never) return false;
  if (mode == Stat::untyped && d->d_type != DT_UNKNOWN && d->d_type != DT_LNK) {
    return d->d_type == DT_DIR;
  }
  struct stat st;
  return fstatat(fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Reads the folder open on fd, stats entries as `mode` says and descends
// into subfolders while depth > 0. Closes fd.
void readFolder(int fd, Stat mode, int depth) {
  if (buffers.size() <= static_cast<std::size_t>(depth)) buffers.resize(depth + 1);
  std::vector<char>& buffer = buffers[depth];
  if (buffer.empty()) buffer.resize(BUFFER_SIZE);
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      auto* d = reinterpret_cast<dirent64*>(buffer.data() + at);
      at += d->d_reclen;
      if (isDotOrDotDot(d->d_name)) continue;
      ++entriesSeen;
      // Asked first: the stat modes stat every entry, at the last depth too.
      if (isFolder(fd, d, mode) && depth > 0) {
        int child = openat(fd, d->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (child >= 0) readFolder(child, mode, depth - 1);
      }
    }
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: floor read|stat|walk|list DIR [DEPTH] | tree DIR DEPTH [THREADS]\n");
    return 2;
  }
  const char* how = argv[1];
  if (std::strcmp(how, "tree") == 0) {
    long listed = 0;
    if (!listTree(argv[2], argc > 3 ? std::atoi(argv[3]) : 0, argc > 4 ? std::atoi(argv[4]) : 0,
                  &listed)) {
      std::perror(argv[2]);
      return 1;
    }
    if (std::getenv("FLOOR_COUNT") != nullptr) std::printf("%ld\n", listed);
    return 0;
  }
  Stat mode = std::strcmp(how, "read") == 0   ? Stat::never
              : std::strcmp(how, "list") == 0 ? Stat::untyped
                                              : Stat::always;
  bool walks = std::strcmp(how, "walk") == 0 || std::strcmp(how, "list") == 0;
  int depth = walks && argc > 3 ? std::atoi(argv[3]) : 0;
  int fd = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  readFolder(fd, mode, depth);
  // Printing the count keeps the work observable; the caller can check it.
  if (std::getenv("FLOOR_COUNT") != nullptr) std::printf("%ld\n", entriesSeen);
  return 0;
}
