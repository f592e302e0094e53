// An in-memory platform for the tests: a tree of folders, files and links
// whose listing order and failures each test sets, and a record of what the
// command asked of it and wrote. It is a second implementation of the same
// interface as the real ones.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/command.h"
#include "platform/platform.h"

enum class FakeKind { Dir, File, Link };

struct FakeNode {
  FakeKind kind;
  std::string target;  // of a link: a path string, resolved from the root
};

struct FakeDir {
  std::vector<std::string> entries;  // names, in listing order
  bool enterable = true;             // opening it, or changing into it, works
  bool listable = true;
  std::string openFailure;  // when set, opening it fails with this cause
  std::string listFailure;  // when set, listing it fails with this cause
  std::uint64_t id = 0;
  std::uint64_t volume = 0;  // the file system it is on
};

class FakePlatform final : public Platform {
 public:
  std::map<std::string, FakeDir> dirs;              // by path string; "" is the root
  std::unordered_map<std::string, FakeNode> nodes;  // every entry, by path string
  char separator = '/';
  std::string cwd;  // path string of the current directory
  bool cwdQueryFails = false;
  std::string stdoutFailure;  // when set, writes fail with this cause
  bool stdoutGone = false;    // the reader has gone away
  std::size_t maxOpen = SIZE_MAX;
  std::map<std::string, std::string> variables;  // the environment
  bool recordEntered = true;                     // off where a test counts the run's memory
  // Runs after each folder is opened, with its path as the search named it.
  std::function<void(const std::string&)> onOpen;
  // What the run did.
  std::vector<std::string> entered;  // every folder opened, in order
  std::string console;
  std::string out;
  std::size_t openNow = 0;
  std::size_t openPeak = 0;

  char pathSeparator() const override { return separator; }
  Status currentDirectory(std::string* dir) override;
  Status openCurrent(FolderHandle* folder) override;
  Status openPath(std::string_view path, FolderHandle* folder) override;
  Status openBelow(FolderHandle parent, std::string_view relative, FolderHandle* folder) override;
  Status folderId(FolderHandle folder, FolderId* id) override;
  Status entryId(FolderHandle parent, std::string_view name, FolderId* id) override;
  void close(FolderHandle folder) override;
  Status listBegin(FolderHandle folder) override;
  Status listNext(ListedEntry* entry) override;
  void listEnd() override;
  Status admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) override;
  Status checkReachable(std::string_view path, const FolderId& id) override;
  void consoleWrite(std::string_view text) override { console.append(text); }
  Status stdoutWrite(std::string_view text) override;
  std::string lastErrorText() const override { return lastError_; }
  bool environment(const char* name, std::string* value) override;

  // Open folders stay the same folders when they are renamed, as open
  // descriptors do.
  void followRename(const std::string& from, const std::string& to);

 private:
  struct Open {
    bool used = false;
    std::string real;     // the folder's own path string
    std::string reached;  // the path the search reached it by
  };
  Status fail(Status s, const char* cause);
  Status resolve(std::string_view from, std::string_view relative, std::string* real, int* links);
  Status openAt(std::string real, std::string reached, FolderHandle* folder);

  std::vector<Open> open_;
  const FakeDir* listing_ = nullptr;
  std::size_t listNext_ = 0;
  std::string lastError_;
};

extern FakePlatform fake;

struct FakeRun {
  int exitCode;
  std::string console;
  std::string out;
  std::vector<std::string> entered;
};

// Empties the tree down to a bare root.
void fakeReset();

// Adds an entry at `path` (written with '/' whatever the separator),
// creating missing parents as folders. A link's target is written with '/'
// too; it need not exist.
void fakeAdd(const std::string& path, FakeKind kind = FakeKind::Dir,
             const std::string& target = "");

// Adds every path as a folder, in order.
void fakeTree(const std::vector<std::string>& paths);

// The node of a folder, for setting its flags.
FakeDir& fakeDir(const std::string& path);

// Moves the folder `from` and everything below it to `to` (both written
// with '/'), keeping identities, as a rename does.
void fakeRename(const std::string& from, const std::string& to);

// Runs the command with args after the program name; the current directory
// is `cwd` (written with '/').
FakeRun fakeRun(const std::vector<std::string>& args, const std::string& cwd = "");
