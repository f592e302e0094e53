// An in-memory platform for the tests: a tree of directories whose listing
// order and attribute bits each test sets, and a record of what the command
// asked of it and wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

struct FakeEntry {
  std::string name;
  unsigned attributes;
};

struct FakeDir {
  std::vector<FakeEntry> entries;  // in listing order
  bool enterable = true;
  bool listable = true;
};

struct FakeWorld {
  std::map<std::string, FakeDir> dirs;  // by path string; "" is the root
  char separator = '/';
  std::string cwd;  // path string of the working directory
  bool cwdQueryFails = false;
  bool stdoutFails = false;
  bool recordEntered = true;  // off where a test counts the run's memory
  // What the run did.
  std::vector<std::string> entered;  // every enterDirectory call, in order
  std::string console;
  std::string out;
};

extern FakeWorld fake;

struct FakeRun {
  int exitCode;
  std::string console;
  std::string out;
  std::vector<std::string> entered;
};

// Empties the tree down to a bare root.
void fakeReset();

// Adds an entry with the given attributes at `path` (written with '/'
// whatever the separator), creating missing parents as plain directories.
// Directories get their own node, so they can be entered.
void fakeAdd(const std::string& path, unsigned attributes = FILE_DIRECTORY);

// Adds every path as a directory, in order.
void fakeTree(const std::vector<std::string>& paths);

// The node of a directory, for setting its flags.
FakeDir& fakeDir(const std::string& path);

// Runs the command with args after the program name; the working directory
// starts at `cwd` (written with '/').
FakeRun fakeRun(const std::vector<std::string>& args, const std::string& cwd = "");
