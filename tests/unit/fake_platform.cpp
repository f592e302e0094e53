#include "fake_platform.h"

#include <algorithm>

#include "cli/command.h"

FakePlatform fake;

namespace {

std::uint64_t nextId = 1;

// Test paths are written with '/'; the fake may use another separator.
std::string native(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', fake.separator);
  return p;
}

}  // namespace

void fakeReset() {
  fake = FakePlatform{};
  fake.dirs[""].id = nextId++;
}

void fakeAdd(const std::string& path, FakeKind kind, const std::string& target) {
  std::string p = native(path);
  std::size_t cut = p.rfind(fake.separator);
  std::string parent = p.substr(0, cut);
  if (fake.dirs.count(parent) == 0) fakeAdd(path.substr(0, path.rfind('/')));
  fake.dirs[parent].entries.push_back(p.substr(cut + 1));
  fake.nodes[p] = FakeNode{kind, native(target)};
  if (kind == FakeKind::Dir) fake.dirs[p].id = nextId++;
}

void fakeTree(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    if (fake.dirs.count(native(p)) == 0) fakeAdd(p);
  }
}

FakeDir& fakeDir(const std::string& path) { return fake.dirs.at(native(path)); }

void fakeRename(const std::string& fromPath, const std::string& toPath) {
  std::string from = native(fromPath), to = native(toPath);
  auto moved = [&](const std::string& p) {
    return p == from || (p.starts_with(from) && p[from.size()] == fake.separator);
  };
  auto rekey = [&](auto& map) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : map) {
      if (moved(k)) keys.push_back(k);
    }
    for (const std::string& k : keys) {
      auto node = map.extract(k);
      node.key() = to + k.substr(from.size());
      map.insert(std::move(node));
    }
  };
  rekey(fake.dirs);
  rekey(fake.nodes);
  fake.followRename(from, to);
  auto cut = [](const std::string& p) { return p.rfind(fake.separator); };
  auto& oldSiblings = fake.dirs[from.substr(0, cut(from))].entries;
  oldSiblings.erase(std::find(oldSiblings.begin(), oldSiblings.end(), from.substr(cut(from) + 1)));
  fake.dirs[to.substr(0, cut(to))].entries.push_back(to.substr(cut(to) + 1));
}

FakeRun fakeRun(const std::vector<std::string>& args, const std::string& cwd) {
  fake.cwd = native(cwd);
  fake.entered.clear();
  fake.console.clear();
  fake.out.clear();

  std::vector<std::string> storage{"hopdir"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  int code = commandMain(fake, static_cast<int>(storage.size()), argv.data());
  return {code, fake.console, fake.out, fake.entered};
}

void FakePlatform::followRename(const std::string& from, const std::string& to) {
  for (Open& o : open_) {
    if (o.used && o.real.starts_with(from) &&
        (o.real.size() == from.size() || o.real[from.size()] == separator)) {
      o.real = to + o.real.substr(from.size());
    }
  }
}

Status FakePlatform::fail(Status s, const char* cause) {
  lastError_ = cause;
  return s;
}

Status FakePlatform::currentDirectory(std::string* dir) {
  if (cwdQueryFails) return fail(Status::Failed, "No such file or directory");
  *dir = cwd.empty() ? "" : cwd.substr(1);
  return Status::Ok;
}

// Follows `relative` from the folder `from` as a kernel would: each
// component must be a folder that can be entered, or a link to one.
Status FakePlatform::resolve(std::string_view from, std::string_view relative, std::string* real,
                             int* links) {
  std::string at(from);
  while (!relative.empty()) {
    std::size_t cut = relative.find(separator);
    std::string name(relative.substr(0, cut));
    relative.remove_prefix(cut == std::string_view::npos ? relative.size() : cut + 1);
    auto dir = dirs.find(at);
    if (dir == dirs.end() || !dir->second.enterable)
      return fail(Status::Nothing, "Permission denied");
    auto node = nodes.find(at + separator + name);
    if (node == nodes.end()) return fail(Status::Nothing, "No such file or directory");
    if (node->second.kind == FakeKind::File) return fail(Status::Nothing, "Not a directory");
    if (node->second.kind == FakeKind::Dir) {
      at += separator + name;
      continue;
    }
    if (++*links > 40) return fail(Status::Nothing, "Too many levels of symbolic links");
    std::string target;
    Status s = resolve("",
                       std::string_view(node->second.target)
                           .substr(std::min<std::size_t>(1, node->second.target.size())),
                       &target, links);
    if (s != Status::Ok) return s;
    at = target;
  }
  auto dir = dirs.find(at);
  if (dir == dirs.end()) return fail(Status::Nothing, "Not a directory");
  *real = at;
  return Status::Ok;
}

Status FakePlatform::openAt(std::string real, std::string reached, FolderHandle* folder) {
  if (recordEntered) entered.push_back(reached);
  const FakeDir& dir = dirs.at(real);
  if (!dir.openFailure.empty()) return fail(Status::Failed, dir.openFailure.c_str());
  if (!dir.enterable) return fail(Status::Nothing, "Permission denied");
  if (openNow == maxOpen) return fail(Status::OutOfHandles, "Too many open files");
  std::size_t slot = 0;
  while (slot < open_.size() && open_[slot].used) ++slot;
  if (slot == open_.size()) open_.emplace_back();
  open_[slot] = Open{true, std::move(real), reached};
  *folder = static_cast<FolderHandle>(slot);
  openPeak = std::max(openPeak, ++openNow);
  if (onOpen) onOpen(reached);
  return Status::Ok;
}

Status FakePlatform::openCurrent(FolderHandle* folder) {
  if (dirs.count(cwd) == 0) return fail(Status::Nothing, "No such file or directory");
  return openAt(cwd, cwd, folder);
}

Status FakePlatform::openPath(std::string_view path, FolderHandle* folder) {
  std::string real;
  int links = 0;
  Status s = resolve("", path.substr(std::min<std::size_t>(1, path.size())), &real, &links);
  if (s != Status::Ok) return s;
  return openAt(real, std::string(path), folder);
}

Status FakePlatform::openBelow(FolderHandle parent, std::string_view relative,
                               FolderHandle* folder) {
  const Open& p = open_.at(static_cast<std::size_t>(parent));
  std::string reached = p.reached + separator + std::string(relative);
  std::string real;
  int links = 0;
  Status s = resolve(p.real, relative, &real, &links);
  if (s != Status::Ok) {
    if (recordEntered) entered.push_back(reached);
    return s;
  }
  return openAt(real, reached, folder);
}

Status FakePlatform::folderId(FolderHandle folder, FolderId* id) {
  const FakeDir& dir = dirs.at(open_.at(static_cast<std::size_t>(folder)).real);
  *id = FolderId{dir.volume, dir.id};
  return Status::Ok;
}

Status FakePlatform::entryId(FolderHandle parent, std::string_view name, FolderId* id) {
  std::string real;
  int links = 0;
  Status s = resolve(open_.at(static_cast<std::size_t>(parent)).real, name, &real, &links);
  if (s != Status::Ok) return s;
  *id = FolderId{dirs.at(real).volume, dirs.at(real).id};
  return Status::Ok;
}

void FakePlatform::close(FolderHandle folder) {
  open_.at(static_cast<std::size_t>(folder)).used = false;
  --openNow;
}

Status FakePlatform::listBegin(FolderHandle folder) {
  const FakeDir& dir = dirs.at(open_.at(static_cast<std::size_t>(folder)).real);
  if (!dir.listFailure.empty()) return fail(Status::Failed, dir.listFailure.c_str());
  if (!dir.listable) return fail(Status::Nothing, "Permission denied");
  listing_ = &dir;
  listNext_ = 0;
  return Status::Ok;
}

Status FakePlatform::listNext(ListedEntry* entry) {
  if (listNext_ == listing_->entries.size()) return Status::Nothing;
  const std::string& name = listing_->entries[listNext_++];
  *entry = ListedEntry{name.c_str(), name.size(), EntryKind::Unknown, 0};
  return Status::Ok;
}

void FakePlatform::listEnd() { listing_ = nullptr; }

// Folders, and links that lead to folders.
Status FakePlatform::admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) {
  const Open& p = open_.at(static_cast<std::size_t>(parent));
  const FakeNode& node = nodes.at(p.real + separator + entry.name);
  *admission = Admission{};
  if (node.kind == FakeKind::Dir) {
    admission->candidate = true;
  } else if (node.kind == FakeKind::Link) {
    std::string real;
    int links = 0;
    admission->viaLink = true;
    admission->candidate = resolve(p.real, entry.name, &real, &links) == Status::Ok;
  }
  return Status::Ok;
}

Status FakePlatform::checkReachable(std::string_view path, const FolderId& id) {
  std::string real;
  int links = 0;
  Status s = resolve("", path.substr(std::min<std::size_t>(1, path.size())), &real, &links);
  if (s != Status::Ok) return s;
  if (dirs.at(real).id != id.index || dirs.at(real).volume != id.volume) {
    return fail(Status::Nothing, "No such file or directory");
  }
  if (!dirs.at(real).enterable) return fail(Status::Nothing, "Permission denied");
  return Status::Ok;
}

Status FakePlatform::stdoutWrite(std::string_view text) {
  if (stdoutGone) return fail(Status::Nothing, "Broken pipe");
  if (!stdoutFailure.empty()) return fail(Status::Failed, stdoutFailure.c_str());
  out.append(text);
  return Status::Ok;
}

bool FakePlatform::environment(const char* name, std::string* value) {
  auto v = variables.find(name);
  if (v == variables.end()) return false;
  *value = v->second;
  return true;
}
