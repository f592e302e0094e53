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
// fromNeedsCurrent says so. Empty and "." components go, and a ".." takes
// away the component before it (at the root it stays at the root), by text,
// as the shell's own cd does: the path printed is the caller's to change
// into, and a ".." left in it would lead the caller, after a link, somewhere
// other than where the search went.
std::string startBelow(std::string_view current, const std::vector<std::string>& dirs,
                       char separator);
