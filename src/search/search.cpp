// The search: a stack of sources, innermost last. A source is either a
// walk of the command's own thread or a range handed to the look-ahead,
// whose items are taken as they come; a handed range's place in trial
// order is where its walk says, so pushing it there keeps the order.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "search/blame.h"
#include "search/lookahead.h"
#include "search/search_state.h"
#include "search/walk.h"

struct Search::Source {
  std::unique_ptr<Walk> walk;      // a walk of this thread's, or
  std::shared_ptr<WalkTask> task;  // a range some thread walks
  std::size_t read = 0;            // of the range's items, taken so far
};

Search::Search(FileSystem& fs, std::vector<std::string> fragments, std::string startPath,
               bool fromCurrent, WalkSettings settings)
    : fs_(fs),
      shared_(std::make_unique<WalkShared>()),
      merged_(std::make_unique<Blame>()),
      startPath_(std::move(startPath)),
      fromCurrent_(fromCurrent),
      settings_(settings) {
  for (std::string& f : fragments) lowercaseInPlace(f);
  shared_->fragments = std::move(fragments);
  shared_->separator = fs.pathSeparator();
  shared_->exclude = settings_.exclude;
  shared_->oneFileSystem = settings_.oneFileSystem;
}

Search::~Search() {
  // The workers stop before the walks they might hand work to go.
  lookahead_.reset();
}

void Search::wantAll() { shared_->wantAll = true; }

std::optional<SearchResult> Search::start() {
  started_ = true;
  FolderHandle handle = NO_FOLDER;
  Outcome o = fromCurrent_ ? fs_.openCurrent(&handle) : fs_.openPath(startPath_, &handle);
  if (o.status == Status::Skipped) {
    merged_->skipped(shownPath(startPath_, shared_->separator), fs_.describe(o.error));
    o.status = Status::Nothing;
  }
  if (o.status == Status::Nothing) {
    done_ = true;
    return SearchResult::NotFound;
  }
  if (!o.ok()) {
    done_ = true;
    failure_.call = "open " + shownPath(startPath_, shared_->separator);
    failure_.cause = fs_.describe(o.error);
    return SearchResult::Failed;
  }
  Folder start(fs_, handle);
  FolderId id;
  bool known = fs_.folderId(handle, &id).ok();
  // Where the start's identity cannot be had, nothing is kept off.
  shared_->startVolumeKnown = known;
  shared_->startVolume = id.volume;
  reader_ = fs_.newReader();
  auto walk = std::make_unique<Walk>(fs_, *shared_, *reader_, listed_);
  walk->startAtRoot(std::move(start), startPath_, known ? &id : nullptr);
  walk->pauseWhenListed(settings_.parallelAfter);
  sources_.push_back({std::move(walk), nullptr, 0});
  return std::nullopt;
}

// Once the walk proves big, workers walk what it hands out.
void Search::maybeStartLookahead() {
  if (lookaheadTried_ || listed_ < settings_.parallelAfter) return;
  lookaheadTried_ = true;
  if (shared_->fragments.size() < 2) return;  // nothing below the first level is entered
  unsigned threads = fs_.walkThreads();
  if (threads <= 1) return;
  unsigned workers = settings_.workers == WalkSettings::AUTO_WORKERS
                         ? threads - 1
                         : std::min(settings_.workers, threads - 1);
  // Where the threads share one table of descriptors, only as many as
  // leave each a folder per level and a few to spare.
  const std::size_t limit = fs_.sharedHandleLimit();
  if (limit != SIZE_MAX) {
    const std::size_t perThread = shared_->fragments.size() + 2, spare = 16;
    std::size_t fit = limit < spare + 2 * perThread ? 0 : (limit - spare) / perThread - 1;
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, fit));
  }
  if (workers == 0) return;
  // A descriptor of the start of the workers' own, below which they open
  // the ranges they are handed, as the walk they came from went.
  FolderHandle start = NO_FOLDER;
  FolderHandle own = !sources_.empty() && sources_.front().walk != nullptr
                         ? sources_.front().walk->startFolder()
                         : NO_FOLDER;
  Outcome o = own != NO_FOLDER ? fs_.openBelow(own, ".", &start) : fs_.openPath(startPath_, &start);
  if (!o.ok()) return;
  lookaheadStart_ = Folder(fs_, start);
  shared_->startFolder = start;
  shared_->startPathLength = startPath_.size();
  lookahead_ = std::make_unique<Lookahead>(fs_, *shared_, workers);
  for (Source& s : sources_) {
    if (s.walk != nullptr) s.walk->setLookahead(lookahead_.get());
  }
}

SearchResult Search::next() {
  if (shared_->fragments.empty() || done_) return SearchResult::NotFound;
  if (!started_) {
    if (std::optional<SearchResult> r = start()) return *r;
  }
  for (;;) {
    if (sources_.empty()) {
      blame_ = merged_->result();
      done_ = true;
      return SearchResult::NotFound;
    }
    std::optional<SearchResult> r = sources_.back().walk != nullptr ? stepWalk() : stepTask();
    if (!r) continue;
    // Without wantAll only the first path is ever looked for.
    if (*r != SearchResult::Found || !shared_->wantAll) done_ = true;
    return *r;
  }
}

std::vector<SearchSkip> Search::takeSkipped() { return merged_->takeSkipped(); }

std::optional<SearchResult> Search::stepWalk() {
  Walk& walk = *sources_.back().walk;
  switch (walk.searchStep()) {
    case WalkStep::Paused:
      maybeStartLookahead();
      return std::nullopt;
    case WalkStep::Found:
      merged_->merge(walk.takeBlame());
      path_ = walk.path();
      return SearchResult::Found;
    case WalkStep::Failed:
      merged_->merge(walk.takeBlame());
      failure_ = walk.failure();
      return SearchResult::Failed;
    case WalkStep::Exhausted:
      merged_->merge(walk.takeBlame());
      sources_.pop_back();
      return std::nullopt;
    case WalkStep::Handed: {
      merged_->merge(walk.takeBlame());
      std::shared_ptr<WalkTask> task = walk.handed();
      sources_.push_back({nullptr, std::move(task), 0});
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<SearchResult> Search::stepTask() {
  Source& top = sources_.back();
  std::shared_ptr<WalkTask> task = top.task;
  WalkTask::Item item{};
  Blame end;
  switch (lookahead_->take(*task, &top.read, &item, &end)) {
    case Lookahead::Take::Claimed: {
      // Nobody had started it: this thread walks it, as its own.
      auto walk = std::make_unique<Walk>(fs_, *shared_, *reader_, listed_);
      walk->setLookahead(lookahead_.get());
      walk->startTask(*task);
      top = Source{std::move(walk), nullptr, 0};
      return std::nullopt;
    }
    case Lookahead::Take::Item:
      switch (item.kind) {
        case WalkTask::Item::Kind::Path:
          merged_->merge(std::move(item.before));
          path_ = std::move(item.path);
          return SearchResult::Found;
        case WalkTask::Item::Kind::Handed:
          merged_->merge(std::move(item.before));
          sources_.push_back({nullptr, std::move(item.task), 0});
          return std::nullopt;
        case WalkTask::Item::Kind::Failure:
          merged_->merge(std::move(item.before));
          failure_ = std::move(item.failure);
          return SearchResult::Failed;
      }
      return std::nullopt;
    case Lookahead::Take::Done:
      merged_->merge(std::move(end));
      sources_.pop_back();
      return std::nullopt;
    case Lookahead::Take::Waiting:
      lookahead_->helpOrWait(*task, top.read, *reader_, listed_);
      return std::nullopt;
  }
  return std::nullopt;
}
