// The folder that --from names, as a path string: the folders given, each
// relative one below the one before it, the first relative one below the
// current folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether `dirs` need the current folder: none of them is absolute. Both the
// platform's separator and '/' separate.
bool fromNeedsCurrent(const std::vector<std::string>& dirs, char separator);

// `current` is the current folder's path string, used only where
// fromNeedsCurrent says so. Empty and "." components go. A ".." climbs out
// of the current folder's own path, which has no links in it, or stays at
// the root; any other ".." stays as given, as only the file system knows
// where it leads after a link.
std::string startBelow(std::string_view current, const std::vector<std::string>& dirs,
                       char separator);
