#include "fake_platform.h"

#include <cerrno>
#include <cstring>

#include "cli/command.h"

FakeWorld fake;

namespace {

struct FakeExit {
  int code;
};

const FakeDir* listedDir = nullptr;
std::size_t listedNext = 0;
std::string lastError;

// Test paths are written with '/'; the fake may use another separator.
std::string native(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '/') c = fake.separator;
  }
  return p;
}

}  // namespace

void fakeReset() {
  fake = FakeWorld{};
  fake.dirs[""];
}

void fakeAdd(const std::string& path, unsigned attributes) {
  std::string p = native(path);
  std::size_t cut = p.rfind(fake.separator);
  std::string parent = p.substr(0, cut);
  if (fake.dirs.count(parent) == 0) fakeAdd(path.substr(0, cut));
  fake.dirs[parent].entries.push_back({p.substr(cut + 1), attributes});
  if (attributes & FILE_DIRECTORY) fake.dirs[p];
}

void fakeTree(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    if (fake.dirs.count(native(p)) == 0) fakeAdd(p);
  }
}

FakeDir& fakeDir(const std::string& path) { return fake.dirs.at(native(path)); }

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

  int code;
  try {
    code = commandMain(static_cast<int>(storage.size()), argv.data());
  } catch (const FakeExit& e) {
    code = e.code;
  }
  return {code, fake.console, fake.out, fake.entered};
}

void platformStart(int*, char***) {}

char pathSeparator() { return fake.separator; }

bool currentDirectory(std::string* dir) {
  if (fake.cwdQueryFails) {
    lastError = "No such file or directory";
    return false;
  }
  *dir = fake.cwd.empty() ? "" : fake.cwd.substr(1);
  return true;
}

bool enterDirectory(const char* path) {
  if (fake.recordEntered) fake.entered.push_back(path);
  auto it = fake.dirs.find(path);
  if (it == fake.dirs.end() || !it->second.enterable) {
    lastError = "Permission denied";
    return false;
  }
  fake.cwd = path;
  return true;
}

bool listingOpen() {
  const FakeDir& dir = fake.dirs.at(fake.cwd);
  if (!dir.listable) {
    lastError = "Permission denied";
    return false;
  }
  listedDir = &dir;
  listedNext = 0;
  return true;
}

bool listingNext(ListedEntry* entry) {
  if (listedNext == listedDir->entries.size()) return false;
  const std::string& name = listedDir->entries[listedNext++].name;
  entry->name = name.c_str();
  entry->nameLength = name.size();
  return true;
}

unsigned listingAttributes() { return listedDir->entries[listedNext - 1].attributes; }

void listingClose() { listedDir = nullptr; }

void consoleWrite(std::string_view text) { fake.console.append(text); }

bool stdoutWrite(std::string_view text) {
  if (fake.stdoutFails) {
    lastError = "No space left on device";
    return false;
  }
  fake.out.append(text);
  return true;
}

std::string lastErrorText() { return lastError; }

void processExit(int code) { throw FakeExit{code}; }
