// What a fragment that found nothing probably meant: the closest names of a
// folder, offered after the not-found message. Only a hint: nothing is
// entered on the strength of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "search/search.h"

// The names close to `fragment`, best first, at most `most`; letters A to Z
// count as a to z. A name is close when
// - a word of it (the whole name, or what follows a byte that is no letter
//   or digit, or a capital after a small letter) begins with the fragment
//   give or take a few edits: a byte changed, added or left out, or two
//   neighbours swapped, each counting one; one edit for a fragment of 3 to
//   5 bytes, two from 6 on, none below 3;
// - or else the fragment's bytes occur in it in order, the first at the
//   start of a word, for a fragment of 2 bytes or more.
// Fewer edits rank first, then the fewest edits to the whole name (counted
// up to 16, beyond which names rank as equal), then listing order. A name
// that contains the fragment is never offered: it would have matched. The
// work for a name is about what the search's own test of it is: a fragment
// longer than the name by more than the edits allowed is given up unread.
std::vector<std::string> closestNames(const std::vector<std::string>& names,
                                      std::string_view fragment, std::size_t most = 3);

// Lists `folder` (a path string) again and returns the closest of the names
// the search could have taken there for `fragment`: folders admitted and not
// excluded, and, where `settings` keep the walk on one file system and the
// level is not the last, only those on the folder's own. Empty when the
// folder cannot be listed now.
std::vector<std::string> closestInFolder(FileSystem& fs, std::string_view folder,
                                         std::string_view fragment, const WalkSettings& settings,
                                         bool lastLevel);
