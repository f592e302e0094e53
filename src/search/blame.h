// Where a search that found nothing gave up: the deepest fragment looked for
// at all, the first folder in trial order where it was looked for, and how
// many others. A folder reached through links counts once however many
// routes lead to it, so the count is the same whether or not a failed
// subtree was skipped, and whichever thread walked it: the parts that
// walks saw, merged in trial order, say exactly what one walk would have.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/file_system.h"
#include "search/search.h"

class Blame {
 public:
  // The folder `folder` is listed for fragment `fragment`; `linkedId` is its
  // identity when it was reached through links, else null.
  void lookedFor(std::size_t fragment, std::string_view folder, const FolderId* linkedId);
  // That listing had candidates.
  void matched(std::size_t fragment);
  // That listing had a folder that matched but was excluded.
  void excluded(std::size_t fragment);
  // Adds what a walk saw after everything this one has.
  void merge(Blame&& later);
  SearchBlame result() const;

 private:
  bool any_ = false;
  std::size_t fragment_ = 0;
  std::string folder_;
  std::size_t plain_ = 0;  // folders reached without links, the first included
  std::unordered_set<FolderId, FolderIdHash> linked_;
  bool matched_ = false;
  bool excluded_ = false;
};
