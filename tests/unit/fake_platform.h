// An in-memory file system and terminal for the tests: a tree of folders,
// files and links whose listing order and failures each test sets, and a
// record of what the command asked of them and wrote. They are second
// implementations of the same interfaces as the real ones. Each test owns
// its own (FakeWorld, or FakeTest in fake_test.h); nothing is global.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cli/command.h"
#include "platform/file_system.h"
#include "platform/terminal.h"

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
  bool answers = true;      // false: opening, listing and looking it up are given up
  std::uint64_t id = 0;
  std::uint64_t volume = 0;  // the file system it is on
};

// What a test sets on the fake file system before a run and reads after it.
// Fields are read and written freely only while no search runs; during a
// run, from onOpen for instance, the tree changes through the methods of
// FakeFileSystem, which hold its lock.
struct FakeFiles {
  std::map<std::string, FakeDir> dirs;              // by path string; "" is the root
  std::unordered_map<std::string, FakeNode> nodes;  // every entry, by path string
  char separator = '/';
  std::string cwd;                 // path string of the current directory, for openCurrent
  std::size_t maxOpen = SIZE_MAX;  // folders open at once, all threads together
  // Folders open at once on each worker thread, counted apart as in a
  // descriptor table of its own.
  std::size_t workerMaxOpen = SIZE_MAX;
  // Each worker has a table of its own, as where the system lets a thread
  // unshare its descriptors: maxOpen then counts the command's thread
  // alone, and sharedHandleLimit() says there is no shared limit.
  bool ownTables = false;
  unsigned threads = 1;  // what walkThreads() answers
  // What spent() says: nothing, or, as where the walk waits on the disk,
  // a millisecond more at each call, a block more read and no CPU used.
  bool waitsOnDevice = false;
  bool recordEntered = true;  // off where a test counts the run's memory
  // Runs after each folder is opened, with its path as the search named it,
  // on the thread that opened it and with the lock released.
  std::function<void(const std::string&)> onOpen;
  // What the run did.
  std::vector<std::string> entered;  // every folder opened, in order
  std::size_t openNow = 0;
  std::size_t openPeak = 0;
  std::size_t workersPrepared = 0;  // calls of prepareWorkers()
  std::size_t workersEntered = 0;   // calls of enterWorker()
};

// Safe to use from several threads at once: every call holds one lock.
class FakeFileSystem final : public FileSystem, public FakeFiles {
 public:
  FakeFileSystem();

  // Back to a bare root, every setting and record as new.
  void reset();

  // `path` written with '/', in this file system's separator.
  std::string native(const std::string& path) const;

  // Adds an entry at `path` (written with '/' whatever the separator),
  // creating missing parents as folders. A link's target is written with '/'
  // too; it need not exist.
  void add(const std::string& path, FakeKind kind = FakeKind::Dir, const std::string& target = "");

  // Adds every path as a folder, in order, where it is not one already.
  void tree(const std::vector<std::string>& paths);

  // Moves the folder `from` and everything below it to `to` (both written
  // with '/'), keeping identities, as a rename does; open folders stay the
  // same folders, as open descriptors do.
  void rename(const std::string& from, const std::string& to);

  char pathSeparator() const override { return separator; }
  Outcome openCurrent(FolderHandle* folder) override;
  Outcome openPath(std::string_view path, FolderHandle* folder) override;
  Outcome openBelow(FolderHandle parent, std::string_view relative, FolderHandle* folder) override;
  Outcome folderId(FolderHandle folder, FolderId* id) override;
  Outcome entryId(FolderHandle parent, std::string_view name, FolderId* id) override;
  void close(FolderHandle folder) override;
  std::unique_ptr<FolderReader> newReader() override;
  Outcome admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) override;
  Outcome checkReachable(std::string_view path, const FolderId& id) override;
  std::string describe(int error) const override;
  unsigned walkThreads() override;
  bool spent(Spent* spent) override;
  // Its threads share one count of open folders, as one descriptor table,
  // unless each has its own.
  std::size_t sharedHandleLimit() override { return ownTables ? SIZE_MAX : maxOpen; }
  void prepareWorkers() override;
  void enterWorker(FolderHandle keep) override;

 private:
  class Reader;
  struct Open {
    bool used = false;
    std::string real;                    // the folder's own path string
    std::string reached;                 // the path the search reached it by
    std::size_t listAt = 0;              // where its listing has got to, as a descriptor's offset
    std::size_t* workerCount = nullptr;  // opened on a worker: its count
  };
  using Lock = std::unique_lock<std::mutex>;

  Outcome fail(Status s, const std::string& cause);
  void addLocked(const std::string& path, FakeKind kind, const std::string& target);
  Outcome resolve(std::string_view from, std::string_view relative, std::string* real, int* links);
  Outcome openAt(Lock& lock, std::string real, std::string reached, FolderHandle* folder);
  Open& openOf(FolderHandle folder);

  mutable std::mutex mutex_;
  std::vector<Open> open_;
  std::vector<std::string> causes_;  // error code k is causes_[k - 1]
  std::uint64_t nextId_ = 1;
  std::map<std::thread::id, std::size_t> workerOpen_;  // by worker thread
  std::uint64_t spentCalls_ = 0;
  std::size_t commandOpen_ = 0;  // on the command's thread
  // With ownTables: what workers kept when their tables were copied.
  std::set<FolderHandle> keptByWorkers_;
};

// Only the command's thread uses it, as for the real one.
class FakeTerminal final : public Terminal {
 public:
  std::string cwd;  // path string of the current directory
  bool cwdQueryFails = false;
  std::string stdoutFailure;                     // when set, writes fail with this cause
  bool stdoutGone = false;                       // the reader has gone away
  std::map<std::string, std::string> variables;  // the environment
  // What the run wrote.
  std::string console;
  std::string out;
  int endedWith = -1;  // the code endProcess was given, or -1

  // Every setting and record as new.
  void reset();

  Outcome currentDirectory(std::string* dir) override;
  void consoleWrite(std::string_view text) override { console.append(text); }
  Outcome stdoutWrite(std::string_view text) override;
  bool environment(const char* name, std::string* value) override;
  std::string describe(int error) const override;
  void endProcess(int code) override { endedWith = code; }

 private:
  Outcome fail(Status s, const std::string& cause);
  std::vector<std::string> causes_;
};

struct FakeRun {
  int exitCode;
  std::string console;
  std::string out;
  std::vector<std::string> entered;
};

// A fake file system and terminal together, with the helpers the tests
// build trees and run the command with.
class FakeWorld {
 public:
  FakeFileSystem files;
  FakeTerminal terminal;

  // Empties the tree down to a bare root and resets every setting.
  void fakeReset();

  void fakeAdd(const std::string& path, FakeKind kind = FakeKind::Dir,
               const std::string& target = "") {
    files.add(path, kind, target);
  }
  void fakeTree(const std::vector<std::string>& paths) { files.tree(paths); }

  // The node of a folder (written with '/'), for setting its flags.
  FakeDir& fakeDir(const std::string& path);

  void fakeRename(const std::string& from, const std::string& to) { files.rename(from, to); }

  // Runs the command with args after the program name; the current directory
  // is `cwd` (written with '/').
  FakeRun fakeRun(const std::vector<std::string>& args, const std::string& cwd = "");
};
