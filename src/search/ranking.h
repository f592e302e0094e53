// A level's candidates in trial order: by where the fragment begins, ties
// in listing order.
#pragma once

#include <cstdint>
#include <vector>

#include "search/level_table.h"

// Links the level's candidates in rank order and points `current` at the
// best. `lastPos` is the highest matchPos among them. Linear in the names,
// however many: each candidate is chained onto the list of its position,
// then the lists are joined. `heads` and `tails` are scratch space kept
// between calls.
void rankLevel(Level& level, int lastPos, std::vector<std::uint32_t>& heads,
               std::vector<std::uint32_t>& tails);
