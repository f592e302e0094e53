#include "search/blame.h"

#include <utility>

// Short of memory it changes nothing: a walk then goes on as it was.
void Blame::lookedFor(std::size_t fragment, std::string_view folder, const FolderId* linkedId) {
  if (!any_ || fragment > fragment_) {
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

void Blame::skipped(std::string folder, std::string cause) {
  skipped_.push_back({std::move(folder), std::move(cause)});
}

void Blame::merge(Blame&& later) {
  // Room first: short of memory, it changes nothing.
  skipped_.reserve(skipped_.size() + later.skipped_.size());
  const bool adds = later.any_ && any_ && later.fragment_ == fragment_;
  if (adds) linked_.reserve(linked_.size() + later.linked_.size());
  for (SearchSkip& s : later.skipped_) skipped_.push_back(std::move(s));
  later.skipped_.clear();
  if (!later.any_) return;
  if (!any_ || later.fragment_ > fragment_) {
    std::vector<SearchSkip> kept = std::move(skipped_);
    *this = std::move(later);
    skipped_ = std::move(kept);
    return;
  }
  if (!adds) return;
  plain_ += later.plain_;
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
  b.otherFolders = folders > 0 ? folders - 1 : 0;
  b.matched = matched_;
  b.excluded = excluded_;
  return b;
}
