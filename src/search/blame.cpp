#include "search/blame.h"

#include <utility>

void Blame::lookedFor(std::size_t fragment, std::string_view folder, const FolderId* linkedId) {
  if (!any_ || fragment > fragment_) {
    any_ = true;
    fragment_ = fragment;
    folder_.assign(folder);
    plain_ = 0;
    linked_.clear();
    matched_ = false;
  } else if (fragment < fragment_) {
    return;
  }
  if (linkedId != nullptr) {
    linked_.insert(*linkedId);
  } else {
    ++plain_;
  }
}

void Blame::matched(std::size_t fragment) {
  if (any_ && fragment == fragment_) matched_ = true;
}

void Blame::skipped(std::string folder, std::string cause) {
  skipped_.push_back({std::move(folder), std::move(cause)});
}

void Blame::merge(Blame&& later) {
  for (SearchSkip& s : later.skipped_) skipped_.push_back(std::move(s));
  later.skipped_.clear();
  if (!later.any_) return;
  if (!any_ || later.fragment_ > fragment_) {
    std::vector<SearchSkip> kept = std::move(skipped_);
    *this = std::move(later);
    skipped_ = std::move(kept);
    return;
  }
  if (later.fragment_ < fragment_) return;
  plain_ += later.plain_;
  linked_.merge(later.linked_);
  matched_ = matched_ || later.matched_;
}

SearchBlame Blame::result() const {
  SearchBlame b;
  b.any = any_;
  b.fragment = fragment_;
  b.folder = folder_;
  std::size_t folders = plain_ + linked_.size();
  b.otherFolders = folders > 0 ? folders - 1 : 0;
  b.matched = matched_;
  return b;
}
