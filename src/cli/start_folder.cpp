/*
 * Joins the folders into one path by text alone, without asking the file system. Both functions
 * share one test for an absolute folder, so the current folder is added exactly when
 * fromNeedsCurrent is true. The root comes out as an empty string.
 */
#include "cli/start_folder.h"

namespace {

bool isSeparator(char c, char separator) { return c == separator || c == '/'; }

bool absolute(std::string_view dir, char separator) {
  return !dir.empty() && isSeparator(dir[0], separator);
}

}  // namespace

bool fromNeedsCurrent(const std::vector<std::string>& dirs, char separator) {
  for (const std::string& d : dirs) {
    if (absolute(d, separator)) return false;
  }
  return true;
}

std::string startBelow(std::string_view current, const std::vector<std::string>& dirs,
                       char separator) {
  std::vector<std::string_view> parts;
  auto add = [&](std::string_view path) {
    while (!path.empty()) {
      std::size_t cut = 0;
      while (cut < path.size() && !isSeparator(path[cut], separator)) ++cut;
      std::string_view part = path.substr(0, cut);
      path.remove_prefix(cut < path.size() ? cut + 1 : cut);
      if (part.empty() || part == ".") continue;
      if (part != "..") {
        parts.push_back(part);
      } else if (!parts.empty()) {
        parts.pop_back();
      }
    }
  };
  // Folders before the last absolute one do not count: for {"a", "/b", "c"}, first stops at 2,
  // steps back to 1, and the path is "/b/c" where the separator is "/".
  std::size_t first = dirs.size();
  while (first > 0 && !absolute(dirs[first - 1], separator)) --first;
  if (first == 0) {
    add(current);
  } else {
    --first;
  }
  for (std::size_t i = first; i < dirs.size(); ++i) add(dirs[i]);
  std::string path;
  for (std::string_view part : parts) path.append(1, separator).append(part);
  return path;
}
