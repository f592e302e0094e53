// The least work a full walk of a tree can do on many threads, to time
// hopdir's `hopdir . '' ... '' zzzq` against: the same folders listed, by
// the same rules, and nothing more.
//
// - Names that begin with "." are left out. An entry is a folder by the
//   listing's type; a link, or an entry of unknown type, is stat'ed, links
//   followed. The deepest folders are listed and no entry of theirs judged,
//   as the last fragment matches no name.
// - Below a link a folder is entered once per depth, whichever thread
//   reaches it first (a table of every thread's); elsewhere a folder can be
//   reached by one route only.
// - Each thread has a descriptor table of its own (unshare), and a thread
//   that wants work gets the later half of the untried subfolders of the
//   shallowest level of a walk that has any, opened below the start.
//
// Map: the shared state (Shared: the queue of ranges, the idle count, the
// table of folders met below links), one thread's depth-first walk
// (Walker), the threads' loop and listTree.
#include "floor_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

struct Entry {
  std::uint32_t nameAt;
  std::uint16_t nameLength;
  bool viaLink;
};

// The subfolders of one folder, some of them still to be walked.
struct Range {
  std::string path;  // below the start, "" for the start itself
  int depth = 0;     // of the folder they are listed in
  int links = 0;     // on the route to it
  std::string names;
  std::vector<Entry> entries;
};

struct MetKey {
  dev_t dev;
  ino_t ino;
  int depth;
  bool operator==(const MetKey&) const = default;
};
struct MetHash {
  std::size_t operator()(const MetKey& k) const {
    return std::hash<std::uint64_t>()(k.ino * 31 + k.dev) ^ static_cast<std::size_t>(k.depth);
  }
};

class Shared {
 public:
  Shared(int start, int depth, int threads) : start_(start), depth_(depth), threads_(threads) {}

  int start() const { return start_; }
  int depth() const { return depth_; }
  // Some thread waits for work no queued range will give it.
  bool hungry() const { return hungry_.load(std::memory_order_relaxed) > 0; }

  void hand(Range range) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(range));
      update();
    }
    work_.notify_one();
  }
  // The next range to walk; false once every thread waits and none is left.
  bool take(Range* range) {
    std::unique_lock lock(mutex_);
    ++idle_;
    update();
    if (idle_ == threads_ && queue_.empty()) {
      done_ = true;
      work_.notify_all();
    }
    work_.wait(lock, [&] { return done_ || !queue_.empty(); });
    if (queue_.empty()) return false;
    --idle_;
    *range = std::move(queue_.front());
    queue_.pop_front();
    update();
    return true;
  }
  // True the first time a folder is met at a depth.
  bool firstMeeting(const struct stat& st, int depth) {
    std::lock_guard lock(metMutex_);
    return met_.insert({st.st_dev, st.st_ino, depth}).second;
  }
  void count(long listed) { listed_.fetch_add(listed, std::memory_order_relaxed); }
  long listed() const { return listed_.load(); }

 private:
  void update() {
    hungry_.store(idle_ - static_cast<int>(queue_.size()), std::memory_order_relaxed);
  }

  const int start_, depth_, threads_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Range> queue_;
  int idle_ = 0;
  bool done_ = false;
  std::atomic<int> hungry_{0};
  std::mutex metMutex_;
  std::unordered_set<MetKey, MetHash> met_;
  std::atomic<long> listed_{0};
};

// One thread's walk: a stack of levels, each a folder open and its
// subfolders, the next to enter at `next`.
class Walker {
 public:
  explicit Walker(Shared& shared) : s_(shared), buffer_(64 * 1024) {}
  ~Walker() { s_.count(listed_); }

  // Lists the start folder into `range`.
  bool listStart(Range* range) {
    int fd = openat(s_.start(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    list(fd, 0, range->names, range->entries);
    close(fd);
    return true;
  }

  void walk(Range range) {
    int fd = range.path.empty()
                 ? dup(s_.start())
                 : openat(s_.start(), range.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    top_ = 0;
    Level& root = level(0);
    root.fd = fd;
    root.path = std::move(range.path);
    root.depth = range.depth;
    root.links = range.links;
    root.names = std::move(range.names);
    root.entries = std::move(range.entries);
    root.next = 0;
    for (;;) {
      Level& lv = level(top_);
      if (lv.next == lv.entries.size()) {
        close(lv.fd);
        if (top_ == 0) return;
        --top_;
        continue;
      }
      const Entry e = lv.entries[lv.next++];
      if (s_.hungry()) handOut();
      enter(top_, e);
    }
  }

 private:
  struct Level {
    int fd = -1;
    std::string path;
    int depth = 0, links = 0;
    std::string names;
    std::vector<Entry> entries;
    std::size_t next = 0;
  };

  Level& level(std::size_t i) {
    if (levels_.size() <= i) levels_.resize(i + 1);
    return levels_[i];
  }

  void enter(std::size_t at, const Entry& e) {
    Level& parent = levels_[at];
    const char* name = parent.names.data() + e.nameAt;
    int fd = openat(parent.fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const int links = parent.links + (e.viaLink ? 1 : 0);
    const int depth = parent.depth + 1;
    if (links > 0) {
      struct stat st;
      if (fstat(fd, &st) != 0 || !s_.firstMeeting(st, depth)) {
        close(fd);
        return;
      }
    }
    Level& child = level(at + 1);
    Level& p = levels_[at];  // level() may have moved it
    child.names.clear();
    child.entries.clear();
    list(fd, depth, child.names, child.entries);
    if (child.entries.empty()) {
      close(fd);
      return;
    }
    child.fd = fd;
    child.path = p.path;
    if (!child.path.empty()) child.path.push_back('/');
    child.path.append(p.names, e.nameAt, e.nameLength);
    child.depth = depth;
    child.links = links;
    child.next = 0;
    top_ = at + 1;
  }

  // Lists the folder open on fd, at `depth`: its subfolders, unless it is
  // as deep as the walk goes.
  void list(int fd, int depth, std::string& names, std::vector<Entry>& entries) {
    ++listed_;
    const bool judge = depth < s_.depth();
    for (;;) {
      long n = syscall(SYS_getdents64, fd, buffer_.data(), buffer_.size());
      if (n <= 0) return;
      for (long at = 0; at < n;) {
        auto* d = reinterpret_cast<dirent64*>(buffer_.data() + at);
        at += d->d_reclen;
        if (d->d_name[0] == '.' || !judge) continue;
        bool viaLink = false;
        if (d->d_type != DT_DIR) {
          if (d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) continue;
          struct stat st;
          if (d->d_type == DT_UNKNOWN) {
            if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
            viaLink = S_ISLNK(st.st_mode);
          } else {
            viaLink = true;
          }
          if (viaLink && (fstatat(fd, d->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))) continue;
        }
        std::size_t length = std::strlen(d->d_name);
        entries.push_back({static_cast<std::uint32_t>(names.size()),
                           static_cast<std::uint16_t>(length), viaLink});
        names.append(d->d_name, length + 1);  // NUL-terminated, for openat
      }
    }
  }

  // The later half of the untried subfolders of the shallowest level that
  // has any, at least one, to whichever thread wants it.
  void handOut() {
    for (std::size_t i = 0; i <= top_; ++i) {
      Level& lv = levels_[i];
      const std::size_t untried = lv.entries.size() - lv.next;
      if (untried == 0) continue;
      const std::size_t from = lv.entries.size() - (untried - untried / 2);
      Range range;
      range.path = lv.path;
      range.depth = lv.depth;
      range.links = lv.links;
      for (std::size_t j = from; j < lv.entries.size(); ++j) {
        Entry e = lv.entries[j];
        const char* name = lv.names.data() + e.nameAt;
        e.nameAt = static_cast<std::uint32_t>(range.names.size());
        range.names.append(name, e.nameLength + 1);
        range.entries.push_back(e);
      }
      lv.entries.resize(from);
      s_.hand(std::move(range));
      return;
    }
  }

  Shared& s_;
  std::vector<char> buffer_;
  std::vector<Level> levels_;
  std::size_t top_ = 0;
  long listed_ = 0;
};

unsigned cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return std::max(std::thread::hardware_concurrency(), 1u);
}

void work(Shared& shared) {
  // A table of its own: opening and closing on one thread then waits on no
  // other's.
  unshare(CLONE_FILES);
  Walker walker(shared);
  Range range;
  while (shared.take(&range)) walker.walk(std::move(range));
}

}  // namespace

bool listTree(const char* dir, int depth, int threads, long* listed) {
  int start = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) return false;
  const int count = threads > 0 ? threads : static_cast<int>(cpus());
  Shared shared(start, depth, count);
  {
    Range root;
    Walker first(shared);
    if (!first.listStart(&root)) return false;
    if (!root.entries.empty()) shared.hand(std::move(root));
  }
  std::vector<std::thread> others;
  for (int i = 1; i < count; ++i) others.emplace_back([&] { work(shared); });
  work(shared);
  for (std::thread& t : others) t.join();
  close(start);
  *listed = shared.listed();
  return true;
}
