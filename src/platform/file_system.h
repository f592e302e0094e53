// The file system as the search sees it: folders opened by handle, read one
// entry at a time, judged by this platform's rules and identified however
// they are reached. One implementation per platform (file_system_posix.cpp,
// file_system_win32.cpp, chosen by the build) and a fake for the tests.
//
// Map of this file: Status and Outcome (what every call returns), folder
// identity and handles, listed entries and admission, FolderReader (one
// listing at a time, owned by one thread), FileSystem (stateless calls,
// shared by every thread that walks).
//
// Paths handed in and out are "path strings": the components below the root
// of the current drive, each preceded by pathSeparator(); the root itself is
// the empty string. Names and paths are bytes (UTF-8 on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class Status {
  Ok,
  // The folder or entry is missing, not a folder, not permitted, a loop of
  // links, too long to name, or a process's folder whose process has gone:
  // it yields nothing, and nothing is reported. For a write to standard
  // output: the reader has gone away.
  Nothing,
  // No descriptor or handle is free: close some and try again.
  OutOfHandles,
  // A folder or entry on a mount that did not answer in time, or whose
  // server has gone (a stale mount): it yields nothing, as Nothing, but the
  // run names it, as what it leaves out may well be there.
  Skipped,
  // Anything else (an I/O error, no memory): the run reports it and fails.
  Failed,
};

// What a call came to. On anything but Ok, `error` is the system's own code
// for it, which describe() turns into words (0 where no call failed, as at
// the end of a listing); nothing is kept between calls, so threads can share
// one FileSystem.
struct Outcome {
  Status status = Status::Ok;
  int error = 0;
  bool ok() const { return status == Status::Ok; }
};

// What identifies a folder however it is reached: device and inode, or
// volume serial and file index.
struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

// For sets and maps of folders: index numbers run in sequence, so they are
// spread before the volume goes in.
struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return static_cast<std::size_t>(id.index * 0x9E3779B97F4A7C15ull ^ id.volume);
  }
};

// An open folder; each implementation numbers its own. Never NO_FOLDER once
// an open call has returned Ok. Owned through Folder (folder.h).
using FolderHandle = std::int64_t;
constexpr FolderHandle NO_FOLDER = -1;

// How the listing describes an entry, before anything is asked of it.
enum class EntryKind { Directory, Link, Unknown, Other };

// One entry of a listing. `name` stays valid until the reader's next call;
// `attributes` is whatever else the listing carried (Windows' attribute
// bits), 0 where it carries nothing.
struct ListedEntry {
  const char* name;
  std::size_t nameLength;
  EntryKind kind;
  unsigned attributes;
};

// Entries listed by one call of FolderReader::next, held by the reader until
// its next call.
struct ListedBatch {
  const ListedEntry* entries = nullptr;
  std::size_t count = 0;
};

// What admit() decided about one entry.
struct Admission {
  bool candidate = false;
  bool viaLink = false;  // reached through a symbolic link or reparse point
};

// Reads the entries of one open folder at a time, for one thread.
class FolderReader {
 public:
  virtual ~FolderReader() = default;

  // Starts reading `folder`, which stays the caller's, from its first entry.
  // `again` says the folder has been read through this handle before, so
  // that the platform seeks back to the start only when it must.
  // Short of memory for what the listing needs, it throws std::bad_alloc,
  // as an allocation of the caller's own would.
  virtual Outcome begin(FolderHandle folder, bool again) = 0;

  // Reads the next entries, as many as the platform gives at once: Ok with
  // `batch` holding at least one, Nothing at the end (also when the folder
  // vanished while it was read). Entries that are never candidates on this
  // platform by their name or listed attributes alone (".", "..", hidden
  // names) may be left out here.
  virtual Outcome next(ListedBatch* batch) = 0;

  // Ends the listing that begin started, whatever next returned.
  virtual void end() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The separator between the components of a path string.
  virtual char pathSeparator() const = 0;

  // Sets `rest` to `dir`, a folder as the user typed it, without the prefix
  // that names its volume (a drive "C:", a share "\\server\share"), and
  // returns true; false when that prefix names another volume than the
  // current one, which the walk's path strings, all below the current
  // volume's root, cannot reach. Systems with one tree have no such prefix.
  virtual bool onCurrentVolume(std::string_view dir, std::string* rest) const {
    rest->assign(dir);
    return true;
  }

  // Opens the current directory itself, not by its name, for a search that
  // starts there.
  virtual Outcome openCurrent(FolderHandle* folder) = 0;

  // Opens the folder named by the path string `path` ("" is the root),
  // resolved from the root.
  virtual Outcome openPath(std::string_view path, FolderHandle* folder) = 0;

  // Opens `relative`, one or more components joined by the separator (or
  // "." for the folder itself), below the open folder `parent`, following
  // links.
  virtual Outcome openBelow(FolderHandle parent, std::string_view relative,
                            FolderHandle* folder) = 0;

  // The identity of an open folder.
  virtual Outcome folderId(FolderHandle folder, FolderId* id) = 0;

  // The identity of the folder that entry `name` of the open `parent` leads
  // to, links followed.
  virtual Outcome entryId(FolderHandle parent, std::string_view name, FolderId* id) = 0;

  // Whether entry `name` of the open `parent` is a mount point, told
  // without touching what is mounted there; where it is, `*volume` is the
  // volume it holds. False where it is none, or cannot be told so: the
  // caller then opens it to learn its identity.
  virtual bool mountedVolume(FolderHandle parent, std::string_view name, std::uint64_t* volume) {
    (void)parent, (void)name, (void)volume;
    return false;
  }

  // Closes an open folder. Never fails.
  virtual void close(FolderHandle folder) = 0;

  // A reader for one thread's listings.
  virtual std::unique_ptr<FolderReader> newReader() = 0;

  // Decides whether `entry`, just listed in `parent`, is a candidate: a
  // folder, or a link to one, that this platform's rules admit. May cost a
  // system call, so callers ask only for names they want.
  virtual Outcome admit(FolderHandle parent, const ListedEntry& entry, Admission* admission) = 0;

  // Resolves `path` afresh from the root, as the caller's own change of
  // directory will: Ok when it names the folder `id` and the caller may
  // change into it, Nothing when it does not.
  virtual Outcome checkReachable(std::string_view path, const FolderId& id) = 0;

  // The words for an Outcome's error code.
  virtual std::string describe(int error) const = 0;

  // How long a call may wait on a mount that can stop answering before it
  // is given up (Skipped); 0 for as long as it takes. Once, before the
  // first call that opens a folder; where it is never called, or on
  // systems whose calls cannot be given up, calls take as long as they do.
  virtual void setAnswerDeadline(unsigned seconds) { (void)seconds; }

  // How many threads may walk at once with this file system: 1 where it
  // serves one thread only.
  virtual unsigned walkThreads() { return 1; }

  // What the whole process has spent so far: for the walk to tell whether
  // its threads wait on the device (then more threads than walkThreads()
  // keep more reads in flight). False where the platform does not say.
  struct Spent {
    std::uint64_t wallMicros = 0;  // since some fixed point
    std::uint64_t cpuMicros = 0;   // user and system, every thread
    std::uint64_t blocksRead = 0;  // from a device, not from the cache
  };
  // May be called on any thread.
  virtual bool spent(Spent* spent) {
    (void)spent;
    return false;
  }

  // How many folders the command's thread and its workers may hold open
  // together where they share one table of descriptors; SIZE_MAX where each
  // worker has a table of its own, or there is no limit. Asked on the
  // command's thread before any worker starts; on Linux it gives that
  // thread a descriptor table of its own to learn whether workers can have
  // theirs.
  virtual std::size_t sharedHandleLimit() { return SIZE_MAX; }

  // Called once on the command's thread before the first worker starts,
  // and at the start of each worker thread, so that the platform can make
  // room for them and give each what it needs of its own. The open folder
  // `keep` stays open, and the same handle, on the worker. They change the
  // whole process: on Linux prepareWorkers grows the descriptor table and
  // keeps the allocator to one arena (mallopt(M_ARENA_MAX, 1)) for the
  // rest of the run.
  virtual void prepareWorkers() {}
  virtual void enterWorker(FolderHandle keep) { (void)keep; }
};
