// The options that may come before the first fragment.
#pragma once

#include <string>
#include <vector>

struct Options {
  bool help = false;
  bool version = false;
  bool list = false;      // every path, one a line, without "cd "
  bool nulEnded = false;  // list, each path ended by NUL
  int firstFragment = 1;  // index in argv of the first fragment
  std::string unknown;    // the first option not known, if any
  // Where the search starts and what it may take.
  std::vector<std::string> from;     // -C/--from, in order: each relative one below the last
  std::vector<std::string> exclude;  // --exclude patterns
  bool oneFileSystem = false;
  std::string missingArgument;  // an option given without its argument, if any
  // --init SHELL: the shell code, c and ci named by --cmd NAME. The last
  // one given counts.
  std::vector<std::string> init;
  std::vector<std::string> cmd;
};

// Reads options from argv[1] on, up to the first argument that is not one:
// "--" ends them, and a lone "-" is a fragment. An option's argument comes
// after it ("--from DIR", "-C DIR") or joined to it ("--from=DIR", "-CDIR").
Options parseOptions(int argc, char** argv);
