// The least work a directory search can do on a tree, to time hopdir against:
// open and read each folder and, where a mode is needed, stat each entry.
//
//   floor read DIR          read DIR's listing
//   floor stat DIR          read DIR's listing and stat every entry
//   floor walk DIR DEPTH    read DIR, stat every entry, and do the same in
//                           each subfolder down to DEPTH levels below DIR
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

namespace {

constexpr std::size_t BUFFER_SIZE = 256 * 1024;

std::vector<std::vector<char>> buffers;  // one per depth
long entriesSeen = 0;

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads the folder open on fd; stats each entry when `stat` is set and
// descends into subfolders while depth > 0. Closes fd.
void readFolder(int fd, bool stat, int depth) {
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
      if (!stat) continue;
      struct stat st;
      if (fstatat(fd, d->d_name, &st, 0) != 0) continue;
      if (depth > 0 && S_ISDIR(st.st_mode)) {
        int child = openat(fd, d->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (child >= 0) readFolder(child, stat, depth - 1);
      }
    }
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor read|stat|walk DIR [DEPTH]\n");
    return 2;
  }
  bool stat = std::strcmp(argv[1], "read") != 0;
  int depth = std::strcmp(argv[1], "walk") == 0 && argc > 3 ? std::atoi(argv[3]) : 0;
  int fd = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  readFolder(fd, stat, depth);
  // Printing the count keeps the work observable; the caller can check it.
  if (std::getenv("FLOOR_COUNT") != nullptr) std::printf("%ld\n", entriesSeen);
  return 0;
}
