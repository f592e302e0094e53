// The operating-system services that the command front end and the search
// use, as one interface with one implementation per platform
// (platform_posix.cpp, platform_win32.cpp, chosen by the build) and a fake
// for the tests. Nothing outside src/platform knows which one it runs on.
//
// Paths handed in and out are "path strings": the components below the root
// of the current drive, each preceded by pathSeparator(); the root itself is
// the empty string. Names and paths are bytes (UTF-8 on Windows).
//
// Calls that can fail return a Status. On anything but Ok, lastErrorText()
// says why, until the next call that fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class Status {
  Ok,
  // The folder or entry is missing, not a folder, not permitted, a loop of
  // links or too long to name: it yields nothing, and nothing is reported.
  // For stdoutWrite: the reader has gone away.
  Nothing,
  // No descriptor or handle is free: close some and try again.
  OutOfHandles,
  // Anything else (an I/O error, no memory): the run reports it and fails.
  Failed,
};

// What identifies a folder however it is reached: device and inode, or
// volume serial and file index.
struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

// An open folder; each implementation numbers its own. Never NO_FOLDER once
// an open call has returned Ok.
using FolderHandle = std::int64_t;
constexpr FolderHandle NO_FOLDER = -1;

// How the listing describes an entry, before anything is asked of it.
enum class EntryKind { Directory, Link, Unknown, Other };

// One entry of a listing. `name` stays valid until the next listNext or
// listEnd call; `attributes` is whatever else the listing carried (Windows'
// attribute bits), 0 where it carries nothing.
struct ListedEntry {
  const char* name;
  std::size_t nameLength;
  EntryKind kind;
  unsigned attributes;
};

// What admit() decided about one entry.
struct Admission {
  bool candidate = false;
  bool viaLink = false;  // reached through a symbolic link or reparse point
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The separator between the components of a path string.
  virtual char pathSeparator() const = 0;

  // Stores the current directory as a path string without its leading
  // separator (and without drive), "" at the root.
  virtual Status currentDirectory(std::string* dir) = 0;

  // Opens the current directory itself, not by its name, for a search that
  // starts there.
  virtual Status openCurrent(FolderHandle* folder) = 0;

  // Opens the folder named by the path string `path` ("" is the root),
  // resolved from the root.
  virtual Status openPath(std::string_view path, FolderHandle* folder) = 0;

  // Opens `relative`, one or more components joined by the separator, below
  // the open folder `parent`, following links.
  virtual Status openBelow(FolderHandle parent, std::string_view relative,
                           FolderHandle* folder) = 0;

  // The identity of an open folder.
  virtual Status folderId(FolderHandle folder, FolderId* id) = 0;

  // The identity of the folder that entry `name` of the open `parent` leads
  // to, links followed.
  virtual Status entryId(FolderHandle parent, std::string_view name, FolderId* id) = 0;

  // Closes an open folder. Never fails.
  virtual void close(FolderHandle folder) = 0;

  // Starts reading the entries of an open folder, in the order the file
  // system returns them, from the first one also when the folder has been
  // listed before. Only one listing is open at a time.
  virtual Status listBegin(FolderHandle folder) = 0;

  // Reads the next entry: Ok with `entry` set, Nothing at the end. Entries
  // that are never candidates on this platform by their name or listed
  // attributes alone (".", "..", hidden names) may be left out here.
  virtual Status listNext(ListedEntry* entry) = 0;

  // Ends the listing that listBegin started, whatever listNext returned.
  virtual void listEnd() = 0;

  // Decides whether the entry of the listing in progress in `parent` is a
  // candidate: a folder, or a link to one, that this platform's rules admit.
  // May cost a system call, so callers ask only for names they want.
  virtual Status admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) = 0;

  // Resolves `path` afresh from the root, as the caller's own change of
  // directory will: Ok when it names the folder `id` and the caller may
  // change into it, Nothing when it does not.
  virtual Status checkReachable(std::string_view path, const FolderId& id) = 0;

  // Writes text to the user's console (the terminal), never to standard
  // output; falls back to standard error where there is no console. Failures
  // are ignored: there is nowhere left to report them.
  virtual void consoleWrite(std::string_view text) = 0;

  // Writes all bytes of text to standard output, waiting while it is full.
  // Nothing when the reader has gone away (a closed pipe).
  virtual Status stdoutWrite(std::string_view text) = 0;

  // Describes the cause of the last failed call.
  virtual std::string lastErrorText() const = 0;

  // Stores the value of the environment variable `name`; false when it is
  // not set.
  virtual bool environment(const char* name, std::string* value) {
    (void)name;
    (void)value;
    return false;
  }

  // Another instance for one worker thread of the walk, with its own
  // listing and error state; folders opened through either may be used by
  // both. Null where the walk stays on one thread.
  virtual std::unique_ptr<Platform> forWorker() { return nullptr; }

  // How many folders the process may hold open at once, all threads
  // together; SIZE_MAX where there is no fixed limit.
  virtual std::size_t handleLimit() { return SIZE_MAX; }
};

// The platform this program was built for. Prepares the process before
// anything else runs and may replace the argument vector (Windows re-splits
// its own command line and converts it to UTF-8); the vector it leaves stays
// valid until exit.
Platform& systemPlatform(int* argc, char*** argv);
