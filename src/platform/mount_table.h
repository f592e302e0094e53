// The mounts of this process's namespace as /proc/self/mountinfo lists
// them: which can stop answering (a network or user-space file system whose
// server may go away), and where each one is, by its ID, its device and its
// mount point. The parser is pure; reading the file is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Mount {
  std::uint64_t id = 0;      // the mount's ID, as /proc/self/fdinfo gives it
  std::uint64_t device = 0;  // st_dev of what it holds
  std::string point;         // where it is mounted, its escapes undone
  std::string type;          // the file system type, "fuse.sshfs" and the like
  bool mayStopAnswering = false;
};

// Network file systems, user-space ones and automounts: a call on them can
// wait for as long as their server or daemon does not answer.
bool mayStopAnswering(std::string_view type);

class MountTable {
 public:
  // The table that the text of a mountinfo file describes; lines it cannot
  // read are left out.
  static MountTable parse(std::string_view mountinfo);
  // Whether the text lists any mount that can stop answering: the same
  // answer as parse(...).anyMayStopAnswering(), at a fraction of the cost,
  // as every run asks it.
  static bool anyMayStopAnswering(std::string_view mountinfo);

  bool anyMayStopAnswering() const { return risky_ > 0; }
  const std::vector<Mount>& mounts() const { return mounts_; }

  // The mount with this ID; null when there is none.
  const Mount* withId(std::uint64_t id) const;
  // The mount on top at exactly `point`, an absolute path without a
  // trailing "/" (the root is "/"); null when nothing is mounted there.
  const Mount* mountedAt(std::string_view point) const;
  // The mount on top that holds `path`, absolute: the one whose point is
  // the longest leading part of it, whole components only.
  const Mount* holding(std::string_view path) const;
  // The deepest mount that can stop answering which a path resolved
  // without links passes through: one whose point is a leading part of
  // `path`. Null for none.
  const Mount* mayStopAnsweringOnTheWay(std::string_view path) const;

 private:
  std::vector<Mount> mounts_;  // in the file's order: later ones on top
  std::size_t risky_ = 0;
};
