/*
 * Sorts by match position with one bucket per position, relinking `next` indices so that no
 * candidate moves.
 */
#include "search/ranking.h"

void rankLevel(Level& lv, int lastPos, std::vector<std::uint32_t>& heads,
               std::vector<std::uint32_t>& tails) {
  // Most folders deep in a tree hold one match or none: nothing to order.
  lv.remaining = static_cast<std::uint32_t>(lv.candidates.size());
  if (lv.candidates.size() <= 1) {
    lv.current = lv.candidates.empty() ? Candidate::NONE : 0;
    if (!lv.candidates.empty()) lv.candidates[0].next = Candidate::NONE;
    return;
  }
  heads.assign(static_cast<std::size_t>(lastPos) + 1, Candidate::NONE);
  // Old tails may stay: one is read only after this call has set its head.
  tails.resize(heads.size());
  for (std::uint32_t i = 0; i < lv.candidates.size(); ++i) {
    std::size_t pos = lv.candidates[i].matchPos;
    if (heads[pos] == Candidate::NONE) {
      heads[pos] = i;
    } else {
      lv.candidates[tails[pos]].next = i;
    }
    tails[pos] = i;
  }
  // Positions 3, 1, 3 give current = 1, then candidate 1 links to 0, 0 to 2, and 2 to NONE.
  std::uint32_t* link = &lv.current;
  for (std::size_t pos = 1; pos < heads.size(); ++pos) {
    if (heads[pos] == Candidate::NONE) continue;
    *link = heads[pos];
    link = &lv.candidates[tails[pos]].next;
  }
  *link = Candidate::NONE;
}
