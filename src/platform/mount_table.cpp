// Map: which types can stop answering, reading one line of mountinfo, and
// the look-ups by ID, by mount point and by a path below one.
#include "platform/mount_table.h"

#include <array>

namespace {

// "\040" and the like stand for a space, a tab, a line feed or a backslash.
std::string unescaped(std::string_view field) {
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
bool parseLine(std::string_view line, Mount* mount) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  if (fields.size() < 7 || dash + 1 >= fields.size()) return false;
  std::string_view device = fields[2];
  std::size_t colon = device.find(':');
  std::uint64_t major = 0, minor = 0;
  if (!number(fields[0], &mount->id) || colon == std::string_view::npos ||
      !number(device.substr(0, colon), &major) || !number(device.substr(colon + 1), &minor)) {
    return false;
  }
  mount->device = deviceOf(major, minor);
  mount->point = unescaped(fields[4]);
  mount->type = unescaped(fields[dash + 1]);
  mount->mayStopAnswering = mayStopAnswering(mount->type);
  return true;
}

// Whether `path` is `point` or lies below it.
bool holds(std::string_view point, std::string_view path) {
  if (point == "/") return !path.empty() && path[0] == '/';
  return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

}  // namespace

bool mayStopAnswering(std::string_view type) {
  static constexpr std::array<std::string_view, 24> TYPES = {
      "nfs",   "nfs4",      "cifs",     "smb3",  "smbfs",   "9p",     "afs",    "kafs",
      "ceph",  "glusterfs", "lustre",   "fuse",  "fuseblk", "autofs", "coda",   "ncpfs",
      "davfs", "virtiofs",  "orangefs", "pvfs2", "beegfs",  "gpfs",   "vboxsf", "sshfs"};
  if (type.starts_with("fuse.")) return true;
  for (std::string_view t : TYPES) {
    if (type == t) return true;
  }
  return false;
}

MountTable MountTable::parse(std::string_view mountinfo) {
  MountTable table;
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
