/*
 * Gives commandMain an in-memory tree and terminal in place of the real ones, with failures,
 * limits and silent folders that a test can switch on. Folders live in `dirs` and entries in
 * `nodes`, both keyed by full path with the root as the empty string. Opening a folder goes
 * through resolve(), which follows links to a real path, then openAt(), which applies failures and
 * limits and takes a slot in `open_`; readers list through that slot. The helpers resolve(),
 * openAt(), openOf(), addLocked() and fail() take no lock of the file system themselves and need
 * their caller to hold it. A test builds the tree first, then calls fakeRun().
 */
#include "fake_platform.h"

#include <algorithm>
#include <stdexcept>

#include "cli/command.h"

// One listing at a time of the fake's folders, for one thread. Like a
// descriptor, an open folder keeps how far it has been read.
class FakeFileSystem::Reader final : public FolderReader {
 public:
  explicit Reader(FakeFileSystem& files) : files_(files) {}

  // The checks run in a fixed order: a set listing failure hides a folder that does not answer,
  // which hides one that may not be listed. The reader takes the folder on only when all three
  // pass.
  Outcome begin(FolderHandle folder, bool again) override {
    Lock lock(files_.mutex_);
    Open& open = files_.openOf(folder);
    const FakeDir& dir = files_.dirs.at(open.real);
    if (!dir.listFailure.empty()) return files_.fail(Status::Failed, dir.listFailure);
    if (!dir.answers) return files_.fail(Status::Skipped, "no answer in 1 s");
    if (!dir.listable) return files_.fail(Status::Nothing, "Permission denied");
    // Listed again without saying so, it would go on from where it ended.
    if (again) open.listAt = 0;
    folder_ = folder;
    dir_ = &dir;
    return Outcome{};
  }

  // A few entries at a time, as a real listing gives a buffer's worth.
  Outcome next(ListedBatch* batch) override {
    // The position is kept in the open slot, not in the reader. Seven entries come as batches of
    // 3, 3 and 1, then Nothing with error 0; fail() numbers its causes from 1, so 0 marks a plain
    // end.
    Lock lock(files_.mutex_);
    Open& open = files_.openOf(folder_);
    if (open.listAt >= dir_->entries.size()) return Outcome{Status::Nothing, 0};
    std::size_t n = 0;
    for (; n < BATCH && open.listAt < dir_->entries.size(); ++n) {
      // A copy: the tree may change under another thread before the next call.
      names_[n] = dir_->entries[open.listAt++];
      // The entry points into `names_`, so a batch is good only until the next call overwrites
      // those strings.
      entries_[n] = ListedEntry{names_[n].c_str(), names_[n].size(), EntryKind::Unknown, 0};
    }
    *batch = ListedBatch{entries_, n};
    return Outcome{};
  }

  void end() override {
    folder_ = NO_FOLDER;
    dir_ = nullptr;
  }

 private:
  FakeFileSystem& files_;
  FolderHandle folder_ = NO_FOLDER;
  const FakeDir* dir_ = nullptr;  // map nodes stay put through renames
  static constexpr std::size_t BATCH = 3;
  std::string names_[BATCH];
  ListedEntry entries_[BATCH];
};

FakeFileSystem::FakeFileSystem() { reset(); }

void FakeFileSystem::reset() {
  Lock lock(mutex_);
  // This assignment replaces the FakeFiles part alone. What FakeFileSystem itself keeps about open
  // folders has to be cleared by hand below.
  static_cast<FakeFiles&>(*this) = FakeFiles{};
  open_.clear();
  keptByWorkers_.clear();
  workerOpen_.clear();
  commandOpen_ = 0;
  // The root must exist before anything is added, since addLocked() creates missing parents until
  // it meets a folder already in `dirs`.
  dirs[""].id = nextId_++;
}

// Test paths are written with '/'; the fake may use another separator.
std::string FakeFileSystem::native(const std::string& path) const {
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', separator);
  return p;
}

void FakeFileSystem::add(const std::string& path, FakeKind kind, const std::string& target) {
  Lock lock(mutex_);
  addLocked(path, kind, target);
}

// Missing parents are made first: "/os2/apps/abc" in an empty tree adds "/os2", then "/os2/apps",
// then itself. The path must begin with '/', or the recursion never reaches the root. Adding the
// same path twice lists its name twice, which is why tree() checks before it calls.
void FakeFileSystem::addLocked(const std::string& path, FakeKind kind, const std::string& target) {
  std::string p = native(path);
  std::size_t cut = p.rfind(separator);
  std::string parent = p.substr(0, cut);
  // The parent is cut from `path`, still written with '/', because the call converts separators
  // itself.
  if (dirs.count(parent) == 0) addLocked(path.substr(0, path.rfind('/')), FakeKind::Dir, "");
  dirs[parent].entries.push_back(p.substr(cut + 1));
  nodes[p] = FakeNode{kind, native(target)};
  // Only folders get a record in `dirs`. A link has just its node, so resolve() has to follow it
  // to find a listing.
  if (kind == FakeKind::Dir) dirs[p].id = nextId_++;
}

void FakeFileSystem::tree(const std::vector<std::string>& paths) {
  Lock lock(mutex_);
  for (const std::string& p : paths) {
    if (dirs.count(native(p)) == 0) addLocked(p, FakeKind::Dir, "");
  }
}

void FakeFileSystem::rename(const std::string& fromPath, const std::string& toPath) {
  Lock lock(mutex_);
  std::string from = native(fromPath), to = native(toPath);
  // The character after the prefix must be a separator: renaming "/a" takes "/a/b" along but
  // leaves "/ab" alone.
  auto below = [&](const std::string& p) {
    return p.starts_with(from) && (p.size() == from.size() || p[from.size()] == separator);
  };
  // Keys are gathered before any is changed, as changing them during the loop would disturb the
  // iteration. Extracting a node and putting it back under a new key keeps the FakeDir at its
  // address, which a reader in mid-listing relies on.
  auto rekey = [&](auto& map) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : map) {
      if (below(k)) keys.push_back(k);
    }
    for (const std::string& k : keys) {
      auto node = map.extract(k);
      node.key() = to + k.substr(from.size());
      map.insert(std::move(node));
    }
  };
  rekey(dirs);
  rekey(nodes);
  // Open handles follow the folder to its new place, as descriptors do. `reached` keeps the path
  // by which the folder was opened.
  for (Open& o : open_) {
    if (o.used && below(o.real)) o.real = to + o.real.substr(from.size());
  }
  auto cut = [this](const std::string& p) { return p.rfind(separator); };
  auto& oldSiblings = dirs[from.substr(0, cut(from))].entries;
  // The old name must be listed in its parent, as erase() may not be given the end. The new name
  // goes last in the listing, even when the parent is the same.
  oldSiblings.erase(std::find(oldSiblings.begin(), oldSiblings.end(), from.substr(cut(from) + 1)));
  dirs[to.substr(0, cut(to))].entries.push_back(to.substr(cut(to) + 1));
}

// The error code for `cause`, which describe() turns back into it.
Outcome FakeFileSystem::fail(Status s, const std::string& cause) {
  // Each distinct cause is stored once, so the same text gives the same code. The first cause
  // stored gets 1, and describe(1) reads index 0.
  auto it = std::find(causes_.begin(), causes_.end(), cause);
  if (it == causes_.end()) it = causes_.insert(causes_.end(), cause);
  return Outcome{s, static_cast<int>(it - causes_.begin()) + 1};
}

std::string FakeFileSystem::describe(int error) const {
  Lock lock(mutex_);
  if (error < 1 || static_cast<std::size_t>(error) > causes_.size()) {
    return "error " + std::to_string(error);
  }
  return causes_[static_cast<std::size_t>(error) - 1];
}

// Throws on a handle that was never given out or is already closed, so misuse by the code under
// test shows up instead of passing quietly.
FakeFileSystem::Open& FakeFileSystem::openOf(FolderHandle folder) {
  Open& open = open_.at(static_cast<std::size_t>(folder));
  if (!open.used) throw std::logic_error("a closed folder used");
  return open;
}

// Follows `relative` from the folder `from` as a kernel would: each
// component must be a folder that can be entered, or a link to one.
Outcome FakeFileSystem::resolve(std::string_view from, std::string_view relative, std::string* real,
                                int* links) {
  // `at` is always a real path with no links in it. With "/os2/l" a link to "/abc", resolving
  // "os2/l/x" from the root goes through "/os2", then "/abc", then "/abc/x".
  std::string at(from);
  while (!relative.empty()) {
    std::size_t cut = relative.find(separator);
    std::string name(relative.substr(0, cut));
    relative.remove_prefix(cut == std::string_view::npos ? relative.size() : cut + 1);
    auto dir = dirs.find(at);
    // Entry is checked before the name is looked up, so a closed folder gives "Permission denied"
    // even for names it does not have. The last folder reached is not checked here; callers that
    // need it test `enterable` themselves.
    if (dir == dirs.end() || !dir->second.enterable) {
      return fail(Status::Nothing, "Permission denied");
    }
    auto node = nodes.find(at + separator + name);
    if (node == nodes.end()) return fail(Status::Nothing, "No such file or directory");
    if (node->second.kind == FakeKind::File) return fail(Status::Nothing, "Not a directory");
    if (node->second.kind == FakeKind::Dir) {
      at += separator + name;
      continue;
    }
    // The count is shared with the recursive calls, so a link that leads to itself ends at the
    // 41st step instead of recursing forever.
    if (++*links > 40) return fail(Status::Nothing, "Too many levels of symbolic links");
    std::string target;
    // Targets are taken as absolute: the leading separator is dropped and the rest resolved from
    // the root. The min() keeps substr() from throwing on an empty target, which then means the
    // root.
    Outcome s = resolve("",
                        std::string_view(node->second.target)
                            .substr(std::min<std::size_t>(1, node->second.target.size())),
                        &target, links);
    if (!s.ok()) return s;
    at = target;
  }
  auto dir = dirs.find(at);
  if (dir == dirs.end()) return fail(Status::Nothing, "Not a directory");
  *real = at;
  return Outcome{};
}

Outcome FakeFileSystem::openAt(Lock& lock, std::string real, std::string reached,
                               FolderHandle* folder) {
  // Recorded before any check, so attempts that fail count as entered too.
  if (recordEntered) entered.push_back(reached);
  const FakeDir& dir = dirs.at(real);
  if (!dir.openFailure.empty()) return fail(Status::Failed, dir.openFailure);
  if (!dir.answers) return fail(Status::Skipped, "no answer in 1 s");
  if (!dir.enterable) return fail(Status::Nothing, "Permission denied");
  auto worker = workerOpen_.find(std::this_thread::get_id());
  std::size_t* workerCount = worker == workerOpen_.end() ? nullptr : &worker->second;
  // With separate tables the command's thread is held to its own count and workers only to the
  // limit below; with a shared table everyone's open folders count against `maxOpen`.
  if (ownTables ? workerCount == nullptr && commandOpen_ == maxOpen : openNow == maxOpen) {
    return fail(Status::OutOfHandles, "Too many open files");
  }
  if (workerCount != nullptr && *workerCount == workerMaxOpen) {
    return fail(Status::OutOfHandles, "Too many open files");
  }
  // The lowest free slot is taken, as a kernel does with descriptors, so a closed handle's number
  // soon comes back for another folder.
  std::size_t slot = 0;
  while (slot < open_.size() && open_[slot].used) ++slot;
  if (slot == open_.size()) open_.emplace_back();
  // The slot remembers the counter of the thread that opened it, so close() lowers the right one
  // whichever thread calls it.
  open_[slot] = Open{true, std::move(real), reached, 0, workerCount};
  if (workerCount != nullptr) ++*workerCount;
  if (workerCount == nullptr) ++commandOpen_;
  *folder = static_cast<FolderHandle>(slot);
  openPeak = std::max(openPeak, ++openNow);
  // The slot is complete before the callback runs, and the lock is released so that the callback
  // can change the tree, for example with rename(). Callers return straight after openAt(), since
  // the lock may no longer be held.
  if (onOpen) {
    auto callback = onOpen;
    lock.unlock();
    callback(reached);
  }
  return Outcome{};
}

Outcome FakeFileSystem::openCurrent(FolderHandle* folder) {
  Lock lock(mutex_);
  if (dirs.count(cwd) == 0) return fail(Status::Nothing, "No such file or directory");
  return openAt(lock, cwd, cwd, folder);
}

Outcome FakeFileSystem::openPath(std::string_view path, FolderHandle* folder) {
  Lock lock(mutex_);
  std::string real;
  int links = 0;
  Outcome s = resolve("", path.substr(std::min<std::size_t>(1, path.size())), &real, &links);
  if (!s.ok()) return s;
  return openAt(lock, real, std::string(path), folder);
}

Outcome FakeFileSystem::openBelow(FolderHandle parent, std::string_view relative,
                                  FolderHandle* folder) {
  Lock lock(mutex_);
  const Open& p = openOf(parent);
  // "." is the folder itself, even in a tree that lists an entry of that name.
  const bool itself = relative == ".";
  std::string reached = itself ? p.reached : p.reached + separator + std::string(relative);
  // Two paths are kept apart: `real` decides which folder is opened, while `reached` is the route
  // as walked, links included, and is what tests see in `entered`.
  std::string real = p.real;
  int links = 0;
  Outcome s = itself ? Outcome{} : resolve(p.real, relative, &real, &links);
  if (!s.ok()) {
    if (recordEntered) entered.push_back(reached);
    return s;
  }
  return openAt(lock, real, reached, folder);
}

Outcome FakeFileSystem::folderId(FolderHandle folder, FolderId* id) {
  Lock lock(mutex_);
  const FakeDir& dir = dirs.at(openOf(folder).real);
  *id = FolderId{dir.volume, dir.id};
  return Outcome{};
}

// The identity is that of the folder a link leads to, so two links to one folder give equal ids.
Outcome FakeFileSystem::entryId(FolderHandle parent, std::string_view name, FolderId* id) {
  Lock lock(mutex_);
  std::string real;
  int links = 0;
  Outcome s = resolve(openOf(parent).real, name, &real, &links);
  if (!s.ok()) return s;
  if (!dirs.at(real).answers) return fail(Status::Skipped, "no answer in 1 s");
  *id = FolderId{dirs.at(real).volume, dirs.at(real).id};
  return Outcome{};
}

void FakeFileSystem::close(FolderHandle folder) {
  Lock lock(mutex_);
  Open& open = openOf(folder);
  // Closed in the command's table only: the handle stays the workers'.
  open.used = keptByWorkers_.count(folder) != 0 && !workerOpen_.count(std::this_thread::get_id());
  if (open.workerCount != nullptr) --*open.workerCount;
  if (open.workerCount == nullptr) --commandOpen_;
  --openNow;
}

std::unique_ptr<FolderReader> FakeFileSystem::newReader() {
  return std::make_unique<Reader>(*this);
}

// Folders, and links that lead to folders.
Outcome FakeFileSystem::admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) {
  Lock lock(mutex_);
  const std::string real = openOf(parent).real;
  const FakeNode& node = nodes.at(real + separator + entry.name);
  *admission = Admission{};
  if (node.kind == FakeKind::Dir) {
    admission->candidate = true;
  } else if (node.kind == FakeKind::Link) {
    std::string target;
    int links = 0;
    // Set even for a link that leads nowhere, which is then no candidate. A plain file leaves both
    // flags unset.
    admission->viaLink = true;
    admission->candidate = resolve(real, entry.name, &target, &links).ok();
  }
  return Outcome{};
}

Outcome FakeFileSystem::checkReachable(std::string_view path, const FolderId& id) {
  Lock lock(mutex_);
  std::string real;
  int links = 0;
  Outcome s = resolve("", path.substr(std::min<std::size_t>(1, path.size())), &real, &links);
  if (!s.ok()) return s;
  // After a rename another folder may stand at the same path, so resolving is not enough: index
  // and volume must both match the expected identity.
  if (dirs.at(real).id != id.index || dirs.at(real).volume != id.volume) {
    return fail(Status::Nothing, "No such file or directory");
  }
  if (!dirs.at(real).enterable) return fail(Status::Nothing, "Permission denied");
  return Outcome{};
}

unsigned FakeFileSystem::walkThreads() {
  Lock lock(mutex_);
  return threads;
}

bool FakeFileSystem::spent(Spent* spent) {
  Lock lock(mutex_);
  if (!waitsOnDevice) return false;
  // Totals grow with each call: the third reports 3000 microseconds of wall time, no processor
  // time and 3 blocks, which looks like a walk that only waits for the disk.
  ++spentCalls_;
  spent->wallMicros = spentCalls_ * 1000;
  spent->cpuMicros = 0;
  spent->blocksRead = spentCalls_;
  return true;
}

void FakeFileSystem::prepareWorkers() {
  Lock lock(mutex_);
  ++workersPrepared;
}

// Must run on the worker's own thread: from then on openAt() finds that thread's id here and
// charges its opens to the worker's count.
void FakeFileSystem::enterWorker(FolderHandle keep) {
  Lock lock(mutex_);
  ++workersEntered;
  workerOpen_.emplace(std::this_thread::get_id(), 0);
  // Its table starts as a copy of the command's: the command's thread may
  // close what the worker keeps, which the worker still holds.
  if (ownTables && keep != NO_FOLDER) keptByWorkers_.insert(keep);
}

// The whole object is replaced, stored causes included, so error codes start from 1 again.
void FakeTerminal::reset() { *this = FakeTerminal{}; }

Outcome FakeTerminal::fail(Status s, const std::string& cause) {
  auto it = std::find(causes_.begin(), causes_.end(), cause);
  if (it == causes_.end()) it = causes_.insert(causes_.end(), cause);
  return Outcome{s, static_cast<int>(it - causes_.begin()) + 1};
}

std::string FakeTerminal::describe(int error) const {
  if (error < 1 || static_cast<std::size_t>(error) > causes_.size()) {
    return "error " + std::to_string(error);
  }
  return causes_[static_cast<std::size_t>(error) - 1];
}

Outcome FakeTerminal::currentDirectory(std::string* dir) {
  if (cwdQueryFails) return fail(Status::Failed, "No such file or directory");
  *dir = cwd.empty() ? "" : cwd.substr(1);
  return Outcome{};
}

Outcome FakeTerminal::stdoutWrite(std::string_view text) {
  // A reader that has gone away is reported as Nothing, other write failures as Failed; neither
  // adds to `out`.
  if (stdoutGone) return fail(Status::Nothing, "Broken pipe");
  if (!stdoutFailure.empty()) return fail(Status::Failed, stdoutFailure);
  out.append(text);
  return Outcome{};
}

bool FakeTerminal::environment(const char* name, std::string* value) {
  auto it = variables.find(name);
  if (it == variables.end()) return false;
  *value = it->second;
  return true;
}

void FakeWorld::fakeReset() {
  files.reset();
  terminal.reset();
}

// Throws for a path that is no folder, so a mistyped path in a test does not create one.
FakeDir& FakeWorld::fakeDir(const std::string& path) { return files.dirs.at(files.native(path)); }

// Only the outputs of the run before are cleared. The tree and the switches stay, so a test can
// set them first and run several times.
FakeRun FakeWorld::fakeRun(const std::vector<std::string>& args, const std::string& cwd) {
  // Both fakes get the same directory, as one opens it and the other names it.
  files.cwd = terminal.cwd = files.native(cwd);
  files.entered.clear();
  terminal.console.clear();
  terminal.out.clear();

  std::vector<std::string> storage{"hopdir"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into `storage`, which must not grow from here on. The closing null is not
  // counted in argc, so a run without arguments passes 1.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  int code = commandMain(files, terminal, static_cast<int>(storage.size()), argv.data());
  return {code, terminal.console, terminal.out, files.entered};
}
