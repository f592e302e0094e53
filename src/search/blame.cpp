/*
 * Keeps one record for the deepest fragment looked for. A deeper fragment starts it afresh, an
 * equal one adds to it, and a shallower one changes nothing. Merging follows the same rule and
 * keeps this record's folder on a tie, so the argument must come later in trial order.
 */
#include "search/blame.h"

#include <utility>

// Short of memory it changes nothing: a walk then goes on as it was.
void Blame::lookedFor(std::size_t fragment, std::string_view folder, const FolderId* linkedId) {
  if (!any_ || fragment > fragment_) {
    // What may allocate is built first, so a throw leaves the old record whole.
    std::string first(folder);
    std::unordered_set<FolderId, FolderIdHash> linked;
    if (linkedId != nullptr) linked.insert(*linkedId);
    any_ = true;
    fragment_ = fragment;
    folder_.swap(first);
    plain_ = linkedId != nullptr ? 0 : 1;
    linked_.swap(linked);
    matched_ = false;
    excluded_ = false;
    return;
  }
  if (fragment < fragment_) return;
  if (linkedId != nullptr) {
    linked_.insert(*linkedId);
  } else {
    ++plain_;
  }
}

void Blame::matched(std::size_t fragment) {
  if (any_ && fragment == fragment_) matched_ = true;
}

void Blame::excluded(std::size_t fragment) {
  if (any_ && fragment == fragment_) excluded_ = true;
}

void Blame::merge(Blame&& later) {
  if (!later.any_) return;
  if (!any_ || later.fragment_ > fragment_) {
    *this = std::move(later);
    return;
  }
  if (later.fragment_ < fragment_) return;
  // Room first: short of memory, it changes nothing.
  linked_.reserve(linked_.size() + later.linked_.size());
  plain_ += later.plain_;
  // Ids held by both stay behind in `later`, so they count once.
  linked_.merge(later.linked_);
  matched_ = matched_ || later.matched_;
  excluded_ = excluded_ || later.excluded_;
}

SearchBlame Blame::result() const {
  SearchBlame b;
  b.any = any_;
  b.fragment = fragment_;
  b.folder = folder_;
  std::size_t folders = plain_ + linked_.size();
  // The first folder is in the count too: 2 plain and 3 linked give 4 others.
  b.otherFolders = folders > 0 ? folders - 1 : 0;
  b.matched = matched_;
  b.excluded = excluded_;
  return b;
}
