// The options that may come before the first fragment.
#pragma once

#include <string>

struct Options {
  bool help = false;
  bool version = false;
  bool list = false;      // every path, one a line, without "cd "
  bool nulEnded = false;  // list, each path ended by NUL
  int firstFragment = 1;  // index in argv of the first fragment
  std::string unknown;    // the first option not known, if any
};

// Reads options from argv[1] on, up to the first argument that is not one:
// "--" ends them, and a lone "-" is a fragment.
Options parseOptions(int argc, char** argv);
