// Map: which types can stop answering, reading one line of mountinfo, and
// the look-ups by ID, by mount point and by a path below one.
#include "platform/mount_table.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// "\040" and the like stand for a space, a tab, a line feed or a backslash.
std::string unescaped(std::string_view field) {
  if (field.find('\\') == std::string_view::npos) return std::string(field);
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      bool octal = true;
      for (std::size_t k = 1; k <= 3; ++k) {
        char c = field[i + k];
        if (c < '0' || c > '7') octal = false;
        value = value * 8 + (c - '0');
      }
      if (octal) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool number(std::string_view text, std::uint64_t* value) {
  if (text.empty()) return false;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *value = n;
  return true;
}

// As glibc's makedev builds st_dev from a major and a minor number.
std::uint64_t deviceOf(std::uint64_t major, std::uint64_t minor) {
  return ((major & 0xfffff000ull) << 32) | ((major & 0xfffull) << 8) |
         ((minor & 0xffffff00ull) << 12) | (minor & 0xffull);
}

// "36 35 98:0 /root /point opts [optional...] - type source superopts"
// Only the fields it keeps are looked at, one after the other.
bool parseLine(std::string_view line, Mount* mount) {
  std::string_view id, device, point, type;
  bool typeNext = false;
  std::size_t index = 0;
  for (std::size_t at = 0; at < line.size() && type.empty();) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) {
      std::string_view field = line.substr(at, end - at);
      if (typeNext) {
        type = field;
      } else if (index == 0) {
        id = field;
      } else if (index == 2) {
        device = field;
      } else if (index == 4) {
        point = field;
      } else if (index >= 6 && field == "-") {
        typeNext = true;
      }
      ++index;
    }
    at = end + 1;
  }
  if (type.empty()) return false;
  std::size_t colon = device.find(':');
  std::uint64_t major = 0, minor = 0;
  if (!number(id, &mount->id) || colon == std::string_view::npos ||
      !number(device.substr(0, colon), &major) || !number(device.substr(colon + 1), &minor)) {
    return false;
  }
  mount->device = deviceOf(major, minor);
  mount->point = unescaped(point);
  mount->type = unescaped(type);
  mount->mayStopAnswering = mayStopAnswering(mount->type);
  return true;
}

// Whether `path` is `point` or lies below it.
bool holds(std::string_view point, std::string_view path) {
  if (point == "/") return !path.empty() && path[0] == '/';
  return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

}  // namespace

// Every run asks this of each mount: one test of the first byte sorts out
// the most.
bool mayStopAnswering(std::string_view type) {
  if (type.empty()) return false;
  auto is = [&](std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
      if (type == n) return true;
    }
    return false;
  };
  switch (type[0]) {
    case '9':
      return is({"9p"});
    case 'a':
      return is({"afs", "autofs"});
    case 'b':
      return is({"beegfs"});
    case 'c':
      return is({"cifs", "ceph", "coda"});
    case 'd':
      return is({"davfs"});
    case 'f':
      return is({"fuse", "fuseblk"}) || type.starts_with("fuse.");
    case 'g':
      return is({"glusterfs", "gpfs"});
    case 'k':
      return is({"kafs"});
    case 'l':
      return is({"lustre"});
    case 'n':
      return is({"nfs", "nfs4", "ncpfs"});
    case 'o':
      return is({"orangefs"});
    case 'p':
      return is({"pvfs2"});
    case 's':
      return is({"smb3", "smbfs", "sshfs"});
    case 'v':
      return is({"virtiofs", "vboxsf"});
    default:
      return false;
  }
}

bool MountTable::anyMayStopAnswering(std::string_view mountinfo) {
  // The type follows the one " - " of each line: no other field holds a
  // bare "-" (a path begins with "/", options and tags are words, blanks in
  // names are escaped). Hyphens are rarer than blanks: they are looked for.
  const char* p = mountinfo.data();
  const char* const end = p + mountinfo.size();
  while (p < end) {
    const char* dash =
        static_cast<const char*>(std::memchr(p, '-', static_cast<std::size_t>(end - p)));
    if (dash == nullptr) return false;
    p = dash + 1;
    if (dash == mountinfo.data() || dash[-1] != ' ' || p >= end || *p != ' ') continue;
    const char* type = p + 1;
    const char* stop = type;
    while (stop < end && *stop != ' ' && *stop != '\n') ++stop;
    std::string_view name(type, static_cast<std::size_t>(stop - type));
    if (name.find('\\') != std::string_view::npos ? mayStopAnswering(unescaped(name))
                                                  : mayStopAnswering(name)) {
      return true;
    }
    p = stop;
  }
  return false;
}

MountTable MountTable::parse(std::string_view mountinfo) {
  MountTable table;
  table.mounts_.reserve(
      static_cast<std::size_t>(std::count(mountinfo.begin(), mountinfo.end(), '\n') + 1));
  std::size_t at = 0;
  while (at < mountinfo.size()) {
    std::size_t end = mountinfo.find('\n', at);
    if (end == std::string_view::npos) end = mountinfo.size();
    Mount mount;
    if (parseLine(mountinfo.substr(at, end - at), &mount)) {
      if (mount.mayStopAnswering) ++table.risky_;
      table.mounts_.push_back(std::move(mount));
    }
    at = end + 1;
  }
  return table;
}

const Mount* MountTable::withId(std::uint64_t id) const {
  for (const Mount& m : mounts_) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

const Mount* MountTable::mountedAt(std::string_view point) const {
  for (std::size_t i = mounts_.size(); i-- > 0;) {
    if (mounts_[i].point == point) return &mounts_[i];
  }
  return nullptr;
}

const Mount* MountTable::holding(std::string_view path) const {
  const Mount* best = nullptr;
  for (const Mount& m : mounts_) {
    if (holds(m.point, path) && (best == nullptr || m.point.size() >= best->point.size())) {
      best = &m;
    }
  }
  return best;
}

const Mount* MountTable::mayStopAnsweringOnTheWay(std::string_view path) const {
  const Mount* best = nullptr;
  for (const Mount& m : mounts_) {
    if (m.mayStopAnswering && holds(m.point, path) &&
        (best == nullptr || m.point.size() >= best->point.size())) {
      best = &m;
    }
  }
  return best;
}
